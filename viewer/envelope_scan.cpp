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
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ENVELOPE_AVX2_PATH 1
#endif

namespace {

// Samples per chunk: even, so that every chunk starts on a whole frame, and a
// multiple of 32, so that every chunk starts as far from a 32-byte boundary as
// the frames do.
constexpr long CHUNK = 8192;

// Samples of channel c in a vector of eight interleaved samples: their bits in
// the byte mask of _mm_movemask_epi8 (two bits per 16-bit lane).
constexpr unsigned LANE_BITS[2][2] = {{0xFFFFu, 0u}, {0x3333u, 0xCCCCu}};

// Samples [from, to) of interleaved channels into the extremes so far.
inline void take_one_by_one(const std::int16_t* s, long from, long to, int channels, int* lo,
                            int* hi) {
  for (long i = from; i < to; ++i) {
    const int ch = static_cast<int>(i % channels);
    lo[ch] = std::min<int>(lo[ch], s[i]);
    hi[ch] = std::max<int>(hi[ch], s[i]);
  }
}

// The extremes of eight vector lanes, the first holding samples of channel
// first % channels, into the extremes so far.
inline void take_lanes(const std::int16_t* lane_min, const std::int16_t* lane_max, long first,
                       int channels, int* lo, int* hi) {
  for (int l = 0; l < 8; ++l) {
    const int ch = static_cast<int>((first + l) % channels);
    lo[ch] = std::min<int>(lo[ch], lane_min[l]);
    hi[ch] = std::max<int>(hi[ch], lane_max[l]);
  }
}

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
  take_lanes(lane_min, lane_max, 0, channels, lo, hi);
#endif
  take_one_by_one(s, i, n, channels, lo, hi);
}

#if defined(ENVELOPE_AVX2_PATH)
// The same extremes with 256-bit vectors, which read from the 32-byte
// boundary on: the frames of a long column come from memory, and a load
// across two cache lines costs two. The samples before it are taken one by
// one, so lane l holds samples of channel (head + l) % channels.
__attribute__((target("avx2"))) void chunk_extremes_avx2(const std::int16_t* s, long n,
                                                         int channels, int* lo, int* hi) {
  for (int ch = 0; ch < channels; ++ch) lo[ch] = hi[ch] = 0;
  const auto address = reinterpret_cast<std::uintptr_t>(s);
  long head = address % 2 == 0 ? static_cast<long>((32 - address % 32) % 32 / 2) : 0;
  head = std::min(head, n);
  take_one_by_one(s, 0, head, channels, lo, hi);
  long i = head;
  __m256i mn0 = _mm256_setzero_si256(), mx0 = mn0, mn1 = mn0, mx1 = mn0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    mn0 = _mm256_min_epi16(mn0, a);
    mx0 = _mm256_max_epi16(mx0, a);
    mn1 = _mm256_min_epi16(mn1, b);
    mx1 = _mm256_max_epi16(mx1, b);
  }
  // Lanes l and l + 8 hold the same channel: fold the halves together.
  mn0 = _mm256_min_epi16(mn0, mn1);
  mx0 = _mm256_max_epi16(mx0, mx1);
  const __m128i mn = _mm_min_epi16(_mm256_castsi256_si128(mn0), _mm256_extracti128_si256(mn0, 1));
  const __m128i mx = _mm_max_epi16(_mm256_castsi256_si128(mx0), _mm256_extracti128_si256(mx0, 1));
  alignas(16) std::int16_t lane_min[8], lane_max[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane_min), mn);
  _mm_store_si128(reinterpret_cast<__m128i*>(lane_max), mx);
  take_lanes(lane_min, lane_max, head, channels, lo, hi);
  take_one_by_one(s, i, n, channels, lo, hi);
}
#endif

using ChunkExtremes = void (*)(const std::int16_t*, long, int, int*, int*);

ChunkExtremes chunk_pass(ScanPath path) {
#if defined(ENVELOPE_AVX2_PATH)
  if (path == ScanPath::avx2) return chunk_extremes_avx2;
#else
  (void)path;
#endif
  return chunk_extremes;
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

bool scan_path_runs(ScanPath path) {
#if defined(ENVELOPE_AVX2_PATH)
  if (path == ScanPath::avx2) return __builtin_cpu_supports("avx2");
#endif
  return path == ScanPath::portable;
}

void scan_extremes(const std::int16_t* frames, int frame_count, int channels, Extremes* out) {
  const ScanPath path = scan_path_runs(ScanPath::avx2) ? ScanPath::avx2 : ScanPath::portable;
  scan_extremes_on(path, frames, frame_count, channels, out);
}

void scan_extremes_on(ScanPath path, const std::int16_t* frames, int frame_count, int channels,
                      Extremes* out) {
  const ChunkExtremes chunk_extremes_of = chunk_pass(path);
  const long n = static_cast<long>(frame_count) * channels;
  int lo[2] = {0, 0}, hi[2] = {0, 0};
  long lo_chunk[2] = {0, 0}, hi_chunk[2] = {0, 0};
  for (long start = 0; start < n; start += CHUNK) {
    int clo[2], chi[2];
    chunk_extremes_of(frames + start, std::min(CHUNK, n - start), channels, clo, chi);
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
