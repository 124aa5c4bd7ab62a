// The envelope scan reads every frame of a column, which for a long recording
// is millions of samples per displayed frame, so it runs as two vector passes.
//
// Frame by frame the rule is: if v < col_min take it as the minimum, else if
// v > col_max take it as the maximum. Since col_min <= 0 <= col_max at all
// times, a new minimum is never a new maximum, so the two running extremes are
// independent: col_min ends as min(0, every v) and min_at as the first frame
// holding that value (0 when it is 0), and likewise for the maximum. The first
// pass finds the values, the second the first frame of each.
#include "envelope_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Samples of channel c in a vector of eight interleaved samples: their bits in
// the byte mask of _mm_movemask_epi8 (two bits per 16-bit lane).
constexpr unsigned LANE_BITS[2][2] = {{0xFFFFu, 0u}, {0x3333u, 0xCCCCu}};

struct Search {
  int target[2];     // per channel, the extreme looked for
  unsigned pending;  // lane bits of the channels still looking
  int* found[2];     // where each channel's frame index goes
};

void take(Search& s, int ch, long element, int channels) {
  *s.found[ch] = static_cast<int>(element / channels);
  s.pending &= ~LANE_BITS[channels - 1][ch];
}

// hits: lane bits of the samples equal to the target in the vector at base.
void note_hits(Search& s, unsigned hits, long base, int channels) {
  for (int ch = 0; ch < channels; ++ch) {
    const unsigned mine = hits & LANE_BITS[channels - 1][ch];
    if (mine != 0) take(s, ch, base + __builtin_ctz(mine) / 2, channels);
  }
}

// First pass: min(0, ...) and max(0, ...) per channel.
void extreme_values(const std::int16_t* s, long n, int channels, int* lo, int* hi) {
  for (int ch = 0; ch < channels; ++ch) lo[ch] = hi[ch] = 0;
  long i = 0;
#if defined(__SSE2__)
  __m128i mn0 = _mm_setzero_si128(), mx0 = mn0, mn1 = mn0, mx1 = mn0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    mn0 = _mm_min_epi16(mn0, a);
    mx0 = _mm_max_epi16(mx0, a);
    mn1 = _mm_min_epi16(mn1, b);
    mx1 = _mm_max_epi16(mx1, b);
  }
  alignas(16) std::int16_t lane_min[8], lane_max[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane_min), _mm_min_epi16(mn0, mn1));
  _mm_store_si128(reinterpret_cast<__m128i*>(lane_max), _mm_max_epi16(mx0, mx1));
  // Eight lanes hold whole frames in both layouts: lane l is channel l % channels.
  for (int l = 0; l < 8; ++l) {
    const int ch = l % channels;
    if (lane_min[l] < lo[ch]) lo[ch] = lane_min[l];
    if (lane_max[l] > hi[ch]) hi[ch] = lane_max[l];
  }
#endif
  for (; i < n; ++i) {
    const int ch = static_cast<int>(i % channels);
    if (s[i] < lo[ch]) lo[ch] = s[i];
    if (s[i] > hi[ch]) hi[ch] = s[i];
  }
}

// Second pass: the first frame holding each non-zero extreme.
void first_frames(const std::int16_t* s, long n, int channels, Search& low, Search& high) {
  long i = 0;
#if defined(__SSE2__)
  const int pair = channels == 2 ? 1 : 0;
  const __m128i want_lo = _mm_setr_epi16(
      static_cast<short>(low.target[0]), static_cast<short>(low.target[pair]),
      static_cast<short>(low.target[0]), static_cast<short>(low.target[pair]),
      static_cast<short>(low.target[0]), static_cast<short>(low.target[pair]),
      static_cast<short>(low.target[0]), static_cast<short>(low.target[pair]));
  const __m128i want_hi = _mm_setr_epi16(
      static_cast<short>(high.target[0]), static_cast<short>(high.target[pair]),
      static_cast<short>(high.target[0]), static_cast<short>(high.target[pair]),
      static_cast<short>(high.target[0]), static_cast<short>(high.target[pair]),
      static_cast<short>(high.target[0]), static_cast<short>(high.target[pair]));
  for (; i + 8 <= n && (low.pending | high.pending) != 0; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned lo_hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, want_lo))) & low.pending;
    const unsigned hi_hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, want_hi))) & high.pending;
    if (lo_hits != 0) note_hits(low, lo_hits, i, channels);
    if (hi_hits != 0) note_hits(high, hi_hits, i, channels);
  }
#endif
  for (; i < n && (low.pending | high.pending) != 0; ++i) {
    const int ch = static_cast<int>(i % channels);
    const unsigned bits = LANE_BITS[channels - 1][ch];
    if ((low.pending & bits) != 0 && s[i] == low.target[ch]) take(low, ch, i, channels);
    if ((high.pending & bits) != 0 && s[i] == high.target[ch]) take(high, ch, i, channels);
  }
}

}  // namespace

void scan_extremes(const std::int16_t* frames, int frame_count, int channels, Extremes* out) {
  const long n = static_cast<long>(frame_count) * channels;
  int lo[2], hi[2];
  extreme_values(frames, n, channels, lo, hi);
  Search low{{0, 0}, 0, {nullptr, nullptr}};
  Search high = low;
  for (int ch = 0; ch < channels; ++ch) {
    out[ch] = Extremes{lo[ch], hi[ch], 0, 0};
    low.target[ch] = lo[ch];
    high.target[ch] = hi[ch];
    low.found[ch] = &out[ch].min_at;
    high.found[ch] = &out[ch].max_at;
    // An extreme of 0 was never taken: its index stays 0.
    if (lo[ch] < 0) low.pending |= LANE_BITS[channels - 1][ch];
    if (hi[ch] > 0) high.pending |= LANE_BITS[channels - 1][ch];
  }
  first_frames(frames, n, channels, low, high);
}
