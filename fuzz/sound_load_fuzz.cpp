// Arbitrary bytes as a recording file: the load must never crash, hang, read
// out of bounds or leak, and a delivered recording must be readable in full.
#include <kit/kit.h>
#include <log.h>
#include <sound/sound_table.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Each input lies in a memory file of its own, named through /proc, so that
// parallel workers never share one. Log.txt goes to the working directory,
// which scripts/fuzz makes a scratch folder of the fuzz build.
void set_limits() {
  // Decompression can turn a few bytes into gigabytes of frames; a lower
  // bound keeps the fuzzer inside its memory limit and takes the same
  // "out of memory" path as a failed allocation.
  kit::sound_limits().max_bytes = 64u << 20;
  kit::set_tell_user(false);  // millions of "not loaded" lines say nothing
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_limits(), true);
  (void)ready;
  const int fd = memfd_create("input", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) std::abort();
    done += static_cast<std::size_t>(wrote);
  }
  const std::string input = "/proc/self/fd/" + std::to_string(fd);

  const int handle = LoadSoundIntoMemory(input.c_str());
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
  close(fd);
  kit::log_close();  // the next run starts a fresh Log.txt
  return 0;
}
