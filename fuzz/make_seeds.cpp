// Writes one short recording per decoding path into a folder: the seeds
// that give the fuzzer valid structure to mutate.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  struct Seed {
    const char* name;
    int format;
    int channels;
    int rate;
    int frames;
  };
  const Seed seeds[] = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 64},
      {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000, 64},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 64},
      {"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 3, 8000, 64},
      {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 8000, 64},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000, 600},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, 64},
      {"flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 8000, 600},
      {"aiff.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000, 64},
      {"w64.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, 8000, 64},
      {"caf.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 8000, 64},
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, 2000},
      {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 8000, 2000},
  };
  for (const Seed& s : seeds) {
    SF_INFO info{};
    info.channels = s.channels;
    info.samplerate = s.rate;
    info.format = s.format;
    const std::string path = std::string(argv[1]) + "/" + s.name;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
      continue;
    }
    std::vector<short> samples(static_cast<std::size_t>(s.frames * s.channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<short>(12000 * std::sin(0.05 * static_cast<double>(i)));
    sf_writef_short(out, samples.data(), s.frames);
    sf_close(out);
  }
  return 0;
}
