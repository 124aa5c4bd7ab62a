// Writes the demo recording: a stereo (or mono) 16-bit WAVE file with a slow
// logarithmic sine sweep, a few steady tones and a little noise.
//
//   make_demo_recording OUT.wav [seconds=20] [channels=2] [sample_rate=44100]
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// Steady tones of each channel (Hz), left then right.
constexpr double TONES[2][3] = {{440.0, 2500.0, 9000.0}, {660.0, 4000.0, 13000.0}};

int usage() {
  std::fprintf(stderr, "usage: make_demo_recording OUT.wav [seconds] [channels 1|2] [sample_rate]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) return usage();
  const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
  const int channels = argc > 3 ? std::atoi(argv[3]) : 2;
  const int rate = argc > 4 ? std::atoi(argv[4]) : 44100;
  if (!(seconds > 0) || seconds > 86400 || (channels != 1 && channels != 2) || rate < 1000) {
    return usage();
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(argv[1], SFM_WRITE, &info);
  if (f == nullptr) {
    std::fprintf(stderr, "make_demo_recording: %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const long long frames = static_cast<long long>(seconds * rate);
  // The sweep rises from 60 Hz to 0.45 of the sample rate over the recording.
  const double f0 = 60.0;
  const double f1 = 0.45 * rate;
  const double k = std::log(f1 / f0) / seconds;
  unsigned noise = 12345;
  const long long block = 65536;
  std::vector<short> buf(static_cast<std::size_t>(block) * channels);
  for (long long start = 0; start < frames; start += block) {
    const long long n = std::min(block, frames - start);
    for (long long i = 0; i < n; ++i) {
      const double t = static_cast<double>(start + i) / rate;
      const double sweep = std::sin(2 * PI * f0 * (std::exp(k * t) - 1) / k);
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0.45 * sweep;
        for (double tone : TONES[ch]) v += 0.08 * std::sin(2 * PI * tone * t);
        noise = noise * 1664525u + 1013904223u;
        v += 0.01 * ((noise >> 8) / 8388608.0 - 1.0);
        buf[static_cast<std::size_t>(i) * channels + ch] = static_cast<short>(std::lround(v * 32767));
      }
    }
    sf_writef_short(f, buf.data(), n);
  }
  sf_close(f);
  return 0;
}
