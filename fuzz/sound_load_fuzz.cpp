// Arbitrary bytes as a recording file: the load must never crash, hang, read
// out of bounds or leak, and a delivered recording must be readable in full.
#include <kit/kit.h>
#include <log.h>
#include <sound/sound_table.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const INPUT = "input.bin";

// The input file and Log.txt are written to the working directory, which
// scripts/fuzz makes a scratch folder of the fuzz build.
void set_limits() {
  // Decompression can turn a few bytes into gigabytes of frames; a lower
  // bound keeps the fuzzer inside its memory limit and takes the same
  // "out of memory" path as a failed allocation.
  kit::sound_limits().max_bytes = 64u << 20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_limits(), true);
  (void)ready;
  std::FILE* f = std::fopen(INPUT, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  const int handle = LoadSoundIntoMemory(INPUT);
  if (handle >= 0) {
    int channels = 0, bits = 0, rate = 0;
    if (QuerySoundFormat(handle, &channels, &bits, &rate, nullptr) != 0) std::abort();
    const long long frames = GetSoundFrameCount(handle);
    const auto* samples = static_cast<const std::int16_t*>(GetSoundSampleBuffer(handle));
    if (channels < 1 || bits != 16 || rate < 1 || frames < 0 || !samples) std::abort();
    // Touch every sample so that a short buffer shows as an overflow.
    volatile std::int32_t sum = 0;
    for (long long i = 0; i < frames * channels; ++i) sum = sum + samples[i];
  }
  kit::sound_release_all();
  kit::log_close();  // the next run starts a fresh Log.txt
  return 0;
}
