// Decode speed of each loading path on a generated recording (10 minutes of
// 44.1 kHz stereo by default; Opus is written at 48 kHz, the only rate near
// it that the encoder takes). Prints MB/s of delivered 16-bit output, best
// of three warm runs.
//   decode_speed [MINUTES]
#include <kit/kit.h>
#include <log.h>
#include <sndfile.h>
#include <sound/sound_table.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A sweep from 100 Hz to 8 kHz over the whole length plus a little noise,
// so that the lossy encoders have real work.
std::vector<short> test_signal(long long frames, int rate) {
  std::vector<short> out(static_cast<std::size_t>(frames) * 2);
  std::uint32_t noise = 1;
  double phase = 0;
  for (long long i = 0; i < frames; ++i) {
    const double f = 100.0 + 7900.0 * static_cast<double>(i) / static_cast<double>(frames);
    phase += 2.0 * M_PI * f / rate;
    noise = noise * 1664525u + 1013904223u;
    const double n = (static_cast<double>(noise >> 16) - 32768.0) / 32768.0;
    const double x = 0.45 * std::sin(phase) + 0.05 * n;
    out[static_cast<std::size_t>(i) * 2] = static_cast<short>(std::lrint(x * 32767));
    out[static_cast<std::size_t>(i) * 2 + 1] = static_cast<short>(std::lrint(-x * 32767));
  }
  return out;
}

bool write_file(const std::string& path, int format, int rate, const std::vector<short>& s) {
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  // In one-second blocks: the Ogg encoders fail on one call of ten minutes.
  const std::size_t block = static_cast<std::size_t>(rate) * 2;
  for (std::size_t at = 0; at < s.size(); at += block) {
    const std::size_t n = std::min(block, s.size() - at);
    sf_writef_short(out, s.data() + at, static_cast<sf_count_t>(n / 2));
  }
  sf_close(out);
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three loads; `touch` also reads every sample once, as the sweep will.
void measure(const char* label, const std::string& path, bool mapping, bool touch) {
  kit::sound_limits().allow_mapping = mapping;
  double best = 1e9;
  long long frames = 0;
  int channels = 0, rate = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const int handle = LoadSoundIntoMemory(path.c_str());
    if (handle < 0) {
      std::printf("%-28s failed (see Log.txt)\n", label);
      return;
    }
    frames = GetSoundFrameCount(handle);
    QuerySoundFormat(handle, &channels, nullptr, &rate, nullptr);
    if (touch) {
      const auto* p = static_cast<const std::int16_t*>(GetSoundSampleBuffer(handle));
      std::int64_t sum = 0;
      for (long long i = 0; i < frames * channels; ++i) sum += p[i];
      if (sum == 42) std::printf(" ");
    }
    const double t = seconds_since(start);
    if (t < best) best = t;
    kit::sound_release_all();
  }
  const double mb = static_cast<double>(frames) * channels * 2 / 1e6;
  const double size_mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  std::printf("%-28s %8.1f MB file %8.1f MB out %9.4f s %10.0f MB/s %9.0f x realtime\n", label,
              size_mb, mb, best, mb / best, static_cast<double>(frames) / rate / best);
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  char dir[] = "/tmp/decode_speed_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  const std::string d = dir;
  const long long frames = std::llround(minutes * 60 * 44100);
  std::printf("generating %.1f minutes of 44.1 kHz stereo in %s ...\n", minutes, dir);
  {
    const std::vector<short> s = test_signal(frames, 44100);
    write_file(d + "/pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, s);
    write_file(d + "/pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, s);
    write_file(d + "/float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, s);
    write_file(d + "/pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, s);
    write_file(d + "/vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, s);
  }
  write_file(d + "/opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000,
             test_signal(std::llround(minutes * 60 * 48000), 48000));

  measure("WAV 16-bit, mapped", d + "/pcm16.wav", true, false);
  measure("WAV 16-bit, mapped + read", d + "/pcm16.wav", true, true);
  measure("WAV 16-bit, decoded", d + "/pcm16.wav", false, false);
  measure("WAV 24-bit", d + "/pcm24.wav", true, false);
  measure("WAV float", d + "/float.wav", true, false);
  measure("FLAC", d + "/pcm16.flac", true, false);
  measure("Ogg Vorbis (vorbisfile)", d + "/vorbis.ogg", true, false);
  measure("Ogg Opus (opusfile, 48 kHz)", d + "/opus.opus", true, false);

  kit::log_close();
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(d);
  return 0;
}
