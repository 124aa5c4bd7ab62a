// The analysis block: Hann window, 2048-point transform and log magnitudes of
// bins 0 to 1024 for every channel, then the layout draws the areas.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/fft.h"
#include "layout.h"
#include "picture.h"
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

// Half-width of the ranges around the height bounds, relative: far above the
// error of the bounds (long double) and of log10 (a few units in the last
// place), and so narrow that a magnitude almost never falls in one.
constexpr long double STEP_MARGIN = 1e-9L;

inline int height_of(double magnitude, const HeightTable& table) {
  const double m = magnitude >= 1.0 ? magnitude : 1.0;  // also catches a NaN
  std::uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  // Exponent and the top 6 bits of the fraction.
  const std::uint64_t bucket = (bits >> 46) - (std::uint64_t{1023} << 6);
  if (bucket < HEIGHT_BUCKETS) {
    const int h = table.bucket_height[bucket];
    if (h != NO_BUCKET_HEIGHT) {
      const double below = table.step[h + 1][0];
      const double above = table.step[h + 1][1];
      if (!(m >= below && m < above)) return h + (m >= above);
    }
  }
  return pixel_height(std::log10(m));
}

// Log magnitudes of bins 0 to 1024 into the spectrum. A block that is not
// drawn only hands its heights to the history, so there each value need only
// round to the same pixel height as the logarithm: it is that height in units
// of 1 / LOG_SCALE, found by comparisons with the height steps.
void log_magnitudes(Buffers& b, int ch, bool exact) {
  const double* a = b.fft_buf[ch];
  double* s = b.spectrum[ch];
  int k = 0;
#if defined(__SSE2__)
  // Two bins at a time, each with the same roundings as one by one.
  for (; k + 2 <= SPECTRUM_BINS; k += 2) {
    const __m128d first = _mm_loadu_pd(a + 2 * k);  // re, im of bin k
    const __m128d second = _mm_loadu_pd(a + 2 * k + 2);
    const __m128d squares0 = _mm_mul_pd(first, first);
    const __m128d squares1 = _mm_mul_pd(second, second);
    const __m128d sums =
        _mm_add_pd(_mm_unpacklo_pd(squares0, squares1), _mm_unpackhi_pd(squares0, squares1));
    _mm_storeu_pd(s + k, _mm_sqrt_pd(sums));
  }
#endif
  for (; k < SPECTRUM_BINS; ++k) {
    const double re = a[2 * k];
    const double im = a[2 * k + 1];
    s[k] = std::sqrt(re * re + im * im);
  }
  s[0] *= 0.5;
  s[SPECTRUM_BINS - 1] *= 0.5;
  if (!exact) {
    // pixel_height(h * (1 / LOG_SCALE)) is h: the product is off by far less
    // than 0.5 / LOG_SCALE.
    const double per_height = 1.0 / static_cast<double>(LOG_SCALE);
    for (int k = 0; k < SPECTRUM_BINS; ++k) s[k] = height_of(s[k], *b.heights) * per_height;
    return;
  }
  for (int k = 0; k < SPECTRUM_BINS; ++k) {
    if (!(s[k] >= 1.0)) s[k] = 1.0;  // also catches a NaN
    s[k] = std::log10(s[k]);
  }
}

}  // namespace

void fill_height_table(HeightTable& table) {
  table.step[0][0] = table.step[0][1] = 0.0;
  for (int k = 1; k < HEIGHT_STEPS; ++k) {
    // pixel_height(x) reaches k at x = (k - 0.5) / LOG_SCALE.
    const long double bound = std::pow(10.0L, (k - 0.5L) / static_cast<long double>(LOG_SCALE));
    table.step[k][0] = static_cast<double>(bound * (1.0L - STEP_MARGIN));
    table.step[k][1] = static_cast<double>(bound * (1.0L + STEP_MARGIN));
  }
  for (int i = 0; i < HEIGHT_BUCKETS; ++i) {
    const double lowest = std::ldexp(1.0 + (i % 64) / 64.0, i / 64);
    const double beyond = std::ldexp(1.0 + (i % 64 + 1) / 64.0, i / 64);
    int h = 0;
    while (h + 1 < HEIGHT_STEPS && table.step[h + 1][1] <= lowest) ++h;
    const bool one_step = h + 2 < HEIGHT_STEPS && table.step[h + 2][0] >= beyond;
    table.bucket_height[i] = one_step ? static_cast<std::uint16_t>(h) : NO_BUCKET_HEIGHT;
  }
}

int magnitude_height(double magnitude, const HeightTable& table) {
  return height_of(magnitude, table);
}

void analysis_block(Buffers& buffers, const Picture& picture, bool drawn) {
  const int channels = picture.channel_count;
  for (int ch = 0; ch < channels; ++ch) window_and_transform(buffers, ch);
  for (int ch = 0; ch < channels; ++ch) log_magnitudes(buffers, ch, drawn);
  if (drawn) {
    draw_spectrum_areas(picture, buffers);
  } else {
    advance_spectrum_history(picture, buffers);
  }
}
