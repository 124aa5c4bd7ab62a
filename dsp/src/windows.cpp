// Window shapes. The coefficients are single-precision constants and the
// order of evaluation is fixed, so every weight is reproducible to the bit.
#include <cmath>

#include "dsp/window.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double FOUR_PI = 12.566370614359172;

double window_hamming(int i, float gain, int N) {
  const int D = N - 1;
  const double a = (i * TWO_PI) / D;
  const double w = 0.54f - 0.46f * std::cos(a);
  return gain * w;
}

double window_hann(int i, float gain, int N) {
  const int D = N - 1;
  const double a = (i * TWO_PI) / D;
  const double w = 0.5 - 0.5 * std::cos(a);
  return gain * w;
}

double window_blackman(int i, float gain, int N) {
  const int D = N - 1;
  const double a = (i * TWO_PI) / D;
  const double b = 0.42f - 0.5 * std::cos(a);
  const double a2 = (i * FOUR_PI) / D;
  const double w = b + 0.08f * std::cos(a2);
  return gain * w;
}

double window_hamming_sinc(int i, float gain, int N) {
  const int D = N - 1;
  const float t = static_cast<float>((i - 0.5 * D) * FOUR_PI / D);
  const double g = 0.54f + 0.46f * std::cos(0.5 * t);
  // Centre of an odd N: sin(t)/t tends to 1, leaving g = 0.54f + 0.46f,
  // which rounds to the gain itself.
  if (t == 0.0f) return gain * g;
  const double w = std::sin(static_cast<double>(t)) * g / t;
  return gain * w;
}

double window_triangle(int i, float gain, int N) {
  const int h = N / 2;
  double w;
  if (i <= h)
    w = static_cast<double>(i) / h;
  else
    w = 1 - static_cast<double>(i - h) / h;
  return gain * w;
}

double window_rectangle(int, float gain, int) { return gain; }

}  // namespace

float window_value(int type, int i, float gain, int N) {
  if (type < WINDOW_HAMMING || type > WINDOW_RECTANGLE) return 0.0f;
  // Below two samples every shape would divide by zero.
  if (N < 2) return gain;
  double w = 0;
  if (type == WINDOW_HAMMING)
    w = window_hamming(i, gain, N);
  else if (type == WINDOW_HANN)
    w = window_hann(i, gain, N);
  else if (type == WINDOW_BLACKMAN)
    w = window_blackman(i, gain, N);
  else if (type == WINDOW_HAMMING_SINC)
    w = window_hamming_sinc(i, gain, N);
  else if (type == WINDOW_TRIANGLE)
    w = window_triangle(i, gain, N);
  else
    w = window_rectangle(i, gain, N);
  return static_cast<float>(w);
}
