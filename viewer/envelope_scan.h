// The extremes of one column's frames for the waveform envelope.
#pragma once

#include <cstdint>

struct Extremes {
  int col_min;  // <= 0: the extremes start at 0, not at the first sample
  int col_max;  // >= 0
  int min_at;   // index of the first frame that reached col_min (0 if none)
  int max_at;
};

// Per channel (1 or 2, interleaved) over `frames` frames, with the strict
// first-reached rule: a value equal to an extreme keeps the earlier index.
// Takes the widest vector path the processor runs.
void scan_extremes(const std::int16_t* frames, int frame_count, int channels, Extremes* out);

// The paths by name, so that each can be checked against the rule: portable
// (SSE2 where the compiler targets it) and 256-bit AVX2 (x86-64 only).
enum class ScanPath { portable, avx2 };
bool scan_path_runs(ScanPath path);
void scan_extremes_on(ScanPath path, const std::int16_t* frames, int frame_count, int channels,
                      Extremes* out);
