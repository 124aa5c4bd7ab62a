// The benchmark's recordings: 16-bit WAVE files of a cheap synthetic signal.
#pragma once

#include <string>

// Writes `seconds` of `channels` at `rate` as 16-bit PCM; RF64 when the data
// would not fit a RIFF file. Returns false (with a message) on failure.
bool write_bench_recording(const std::string& path, long long seconds, int channels, int rate);
