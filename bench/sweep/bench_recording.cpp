#include "bench_recording.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int TABLE = 4096;  // one period of the carrier, a power of two

}  // namespace

bool write_bench_recording(const std::string& path, long long seconds, int channels, int rate) {
  const long long frames = seconds * rate;
  const unsigned long long data_bytes = static_cast<unsigned long long>(frames) * channels * 2;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  // RIFF sizes are 32 bits; the header takes a few dozen bytes of them.
  const bool rf64 = data_bytes > 0xFFFFFFFFull - 1024;
  info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) {
    std::fprintf(stderr, "sweep_bench: %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  // A carrier whose pitch and loudness change slowly, plus a little noise:
  // cheap enough for gigabytes, varied enough for the envelope and spectra.
  std::vector<int> carrier(TABLE);
  for (int i = 0; i < TABLE; ++i) {
    carrier[i] = static_cast<int>(std::lround(20000.0 * std::sin(2 * M_PI * i / TABLE)));
  }
  std::uint32_t noise = 12345;
  std::uint32_t phase[2] = {0, 0};
  const long long block = 1 << 16;
  std::vector<short> buf(static_cast<std::size_t>(block) * channels);
  for (long long start = 0; start < frames; start += block) {
    const long long n = std::min(block, frames - start);
    const long long second = start / rate;
    // Step per frame in 1/65536 of a table entry: 100 Hz .. 5 kHz over a minute.
    const std::uint32_t step = static_cast<std::uint32_t>(
        (100.0 + 4900.0 * (second % 60) / 60.0) * TABLE / rate * 65536.0);
    const int gain = 16 + static_cast<int>((second * 7) % 17);  // in 1/32
    for (long long i = 0; i < n; ++i) {
      for (int ch = 0; ch < channels; ++ch) {
        phase[ch] += step + static_cast<std::uint32_t>(ch) * 997u;
        noise = noise * 1664525u + 1013904223u;
        const int v = carrier[(phase[ch] >> 16) & (TABLE - 1)] * gain / 32 +
                      static_cast<int>(noise >> 23) - 256;
        buf[static_cast<std::size_t>(i) * channels + ch] = static_cast<short>(v);
      }
    }
    if (sf_writef_short(f, buf.data(), n) != n) {
      std::fprintf(stderr, "sweep_bench: writing %s: %s\n", path.c_str(), sf_strerror(f));
      sf_close(f);
      return false;
    }
  }
  if (sf_close(f) != 0) return false;
  // Gigabytes of dirty page cache would otherwise be written back while the
  // first timed run sweeps, and its columns would pay for it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && fdatasync(fd) == 0;
  if (fd >= 0) close(fd);
  if (!synced) std::fprintf(stderr, "sweep_bench: %s could not be written to disc\n", path.c_str());
  return synced;
}
