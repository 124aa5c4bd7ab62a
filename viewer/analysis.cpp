// The analysis block: Hann window, 2048-point transform and log magnitudes of
// bins 0 to 1024 for every channel, then the layout draws the areas.
#include <cmath>

#include "dsp/fft.h"
#include "layout.h"
#include "viewer.h"

namespace {

// The transform does not scale; 1/2048 is exact in single precision.
constexpr float FFT_SCALE = 1.0f / FFT_POINTS;

void window_and_transform(Buffers& b, int ch) {
  double* a = b.fft_buf[ch];
  for (int i = 0; i < FFT_POINTS; ++i) {
    // int times float formed exactly in double.
    a[2 * i] = static_cast<double>(b.samples[ch][i]) * static_cast<double>(b.window_table[i]);
    a[2 * i + 1] = 0.0;
  }
  // Element 0 reset: the transform builds its tables afresh.
  b.bitrev_work[0] = 0;
  complex_fft(FFT_DOUBLES, -1, a, b.bitrev_work, b.twiddle);
  for (int i = 0; i < FFT_DOUBLES; ++i) a[i] *= FFT_SCALE;
}

void log_magnitudes(Buffers& b, int ch) {
  const double* a = b.fft_buf[ch];
  double* s = b.spectrum[ch];
  for (int k = 0; k < SPECTRUM_BINS; ++k) {
    const double re = a[2 * k];
    const double im = a[2 * k + 1];
    s[k] = std::sqrt(re * re + im * im);
  }
  s[0] *= 0.5;
  s[SPECTRUM_BINS - 1] *= 0.5;
  for (int k = 0; k < SPECTRUM_BINS; ++k) {
    if (!(s[k] >= 1.0)) s[k] = 1.0;  // also catches a NaN
    s[k] = std::log10(s[k]);
  }
}

}  // namespace

void analysis_block(Buffers& buffers, const Picture& picture, bool drawn) {
  const int channels = picture.channel_count;
  for (int ch = 0; ch < channels; ++ch) window_and_transform(buffers, ch);
  for (int ch = 0; ch < channels; ++ch) log_magnitudes(buffers, ch);
  if (drawn) {
    draw_spectrum_areas(picture, buffers);
  } else {
    advance_spectrum_history(picture, buffers);
  }
}
