// The envelope scan reads every frame of a column, which for a long recording
// is millions of samples per displayed frame, so it is one vector pass over
// the frames and a short search afterwards.
//
// Frame by frame the rule is: if v < col_min take it as the minimum, else if
// v > col_max take it as the maximum. Since col_min <= 0 <= col_max at all
// times, a new minimum is never a new maximum, so the two running extremes are
// independent: col_min ends as min(0, every v) and min_at as the first frame
// holding that value (0 when it is 0), and likewise for the maximum. The pass
// takes the extremes chunk by chunk and notes the first chunk that reached
// each (strictly better than all before it); the search for the first frame
// holding the extreme then only reads that chunk.
#include "envelope_scan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Samples per chunk: even, so that every chunk starts on a whole frame, and a
// multiple of the vector loop's 16.
constexpr long CHUNK = 8192;

// Samples of channel c in a vector of eight interleaved samples: their bits in
// the byte mask of _mm_movemask_epi8 (two bits per 16-bit lane).
constexpr unsigned LANE_BITS[2][2] = {{0xFFFFu, 0u}, {0x3333u, 0xCCCCu}};

// min(0, ...) and max(0, ...) per channel of n interleaved samples.
void chunk_extremes(const std::int16_t* s, long n, int channels, int* lo, int* hi) {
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
    lo[ch] = std::min<int>(lo[ch], lane_min[l]);
    hi[ch] = std::max<int>(hi[ch], lane_max[l]);
  }
#endif
  for (; i < n; ++i) {
    const int ch = static_cast<int>(i % channels);
    lo[ch] = std::min<int>(lo[ch], s[i]);
    hi[ch] = std::max<int>(hi[ch], s[i]);
  }
}

// Frame of the first sample of channel ch from sample `from` on (a frame
// start) equal to value; the caller knows there is one.
int first_frame_holding(const std::int16_t* s, long from, long n, int channels, int ch, int value) {
  long i = from;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi16(static_cast<short>(value));
  const unsigned mine = LANE_BITS[channels - 1][ch];
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, want))) & mine;
    if (hits != 0) return static_cast<int>((i + __builtin_ctz(hits) / 2) / channels);
  }
#endif
  for (i += ch; i < n; i += channels) {
    if (s[i] == value) return static_cast<int>(i / channels);
  }
  return 0;
}

}  // namespace

void scan_extremes(const std::int16_t* frames, int frame_count, int channels, Extremes* out) {
  const long n = static_cast<long>(frame_count) * channels;
  int lo[2] = {0, 0}, hi[2] = {0, 0};
  long lo_chunk[2] = {0, 0}, hi_chunk[2] = {0, 0};
  for (long start = 0; start < n; start += CHUNK) {
    int clo[2], chi[2];
    chunk_extremes(frames + start, std::min(CHUNK, n - start), channels, clo, chi);
    for (int ch = 0; ch < channels; ++ch) {
      if (clo[ch] < lo[ch]) {
        lo[ch] = clo[ch];
        lo_chunk[ch] = start;
      }
      if (chi[ch] > hi[ch]) {
        hi[ch] = chi[ch];
        hi_chunk[ch] = start;
      }
    }
  }
  for (int ch = 0; ch < channels; ++ch) {
    // An extreme of 0 was never taken: its index stays 0.
    out[ch] = Extremes{lo[ch], hi[ch], 0, 0};
    if (lo[ch] < 0) out[ch].min_at = first_frame_holding(frames, lo_chunk[ch], n, channels, ch, lo[ch]);
    if (hi[ch] > 0) out[ch].max_at = first_frame_holding(frames, hi_chunk[ch], n, channels, ch, hi[ch]);
  }
}
