// Anonymous resident memory of a loaded recording: loads FILE (mapped when
// the kit can, or decoded with "decode"), reads every sample once, and
// prints RssAnon, RssFile and the peak resident size from /proc/self/status.
//   load_memory FILE [decode]
//   load_memory --make FILE MINUTES    (writes 44.1 kHz stereo 16-bit WAV)
#include <kit/kit.h>
#include <sndfile.h>
#include <sound/sound_table.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string status_line(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return line;
  return std::string(key) + " ?";
}

void report(const char* when) {
  std::printf("%-22s %-24s %-24s %s\n", when, status_line("RssAnon:").c_str(),
              status_line("RssFile:").c_str(), status_line("VmHWM:").c_str());
}

int make(const char* path, double minutes) {
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = 44100;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(path, SFM_WRITE, &info);
  if (!out) return 1;
  std::vector<short> block(2 * 44100);
  const long long seconds = static_cast<long long>(minutes * 60);
  for (long long s = 0; s < seconds; ++s) {
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<short>((s * 7 + i * 13) & 0x3fff);
    sf_writef_short(out, block.data(), 44100);
  }
  sf_close(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) return make(argv[2], std::atof(argv[3]));
  if (argc < 2) {
    std::fprintf(stderr, "usage: load_memory FILE [decode] | --make FILE MINUTES\n");
    return 2;
  }
  kit::sound_limits().allow_mapping = !(argc > 2 && std::strcmp(argv[2], "decode") == 0);
  report("before the load");
  const int handle = LoadSoundIntoMemory(argv[1]);
  if (handle < 0) return 1;
  report("after the load");
  int channels = 0;
  QuerySoundFormat(handle, &channels, nullptr, nullptr, nullptr);
  const long long frames = GetSoundFrameCount(handle);
  const auto* p = static_cast<const std::int16_t*>(GetSoundSampleBuffer(handle));
  std::int64_t sum = 0;
  for (long long i = 0; i < frames * channels; ++i) sum += p[i];
  report("after reading it all");
  std::printf("%lld frames, %d channels, sum %lld\n", frames, channels, static_cast<long long>(sum));
  kit::sound_release_all();
  return 0;
}
