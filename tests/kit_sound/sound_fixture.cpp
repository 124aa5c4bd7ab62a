/*
 * Each test runs in a fresh temporary directory made current, so the kit's Log.txt lands there.
 * The kit's limits are reset to their defaults on the way in and out, so one test's settings never
 * reach the next. Recordings are written through libsndfile by one template shared by all four
 * sample types, or assembled byte by byte. pattern16 and tones make the samples, and frames_of
 * copies back what the kit loaded.
 */
#include "sound_fixture.h"

#include <sound/sound_table.h>
#include <log.h>
#include <kit/kit.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sound_test {

void SoundTest::SetUp() {
  // Saved so TearDown can leave the directory before deleting it.
  previous_dir = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "kit_sound_XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern becomes the new directory's path; on failure
  // ASSERT returns from SetUp before dir is set.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir = pattern;
  std::filesystem::current_path(dir);
  kit::log_close();  // the next kit call creates Log.txt here
  kit::sound_limits() = kit::SoundLimits{};
}

void SoundTest::TearDown() {
  // Releasing first lets the kit let go of any mapped files inside dir before the log is closed
  // and the directory removed.
  kit::sound_release_all();
  kit::log_close();
  kit::sound_limits() = kit::SoundLimits{};
  std::filesystem::current_path(previous_dir);
  std::filesystem::remove_all(dir);
}

// Rereads the whole log on each call; gives an empty string when Log.txt is missing or empty.
std::string SoundTest::last_log_line() const {
  std::ifstream in(dir + "/Log.txt");
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last;
}

namespace {

template <typename Sample, typename Writer>
void write_with(const std::string& path, int format, int channels, int rate,
                const std::vector<Sample>& samples, Writer writer) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  // A trailing partial frame is dropped: 5 samples in stereo give 2 frames.
  sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
  // The writer returns the frames it wrote; a short write fails the test, but the file is still
  // closed.
  EXPECT_EQ(writer(sound, samples.data(), frames), frames);
  sf_close(sound);
}

using test_support::put16;
using test_support::put32;
using test_support::put_id;

}  // namespace

void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<short>& samples) {
  write_with(path, format, channels, rate, samples, sf_writef_short);
}
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<int>& samples) {
  write_with(path, format, channels, rate, samples, sf_writef_int);
}
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<float>& samples) {
  write_with(path, format, channels, rate, samples, sf_writef_float);
}
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<double>& samples) {
  write_with(path, format, channels, rate, samples, sf_writef_double);
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file is a failure, never an empty one.
  EXPECT_TRUE(in.is_open()) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<short> pattern16(long long frames, int channels) {
  std::vector<short> out(static_cast<std::size_t>(frames * channels));
  // A fixed seed makes every call with the same sizes return the same samples; the upper 16 bits
  // of each state are kept because a power-of-two linear congruential generator's low bits repeat
  // quickly.
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < out.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    out[i] = static_cast<short>(state >> 16);
  }
  // The first two samples are forced to the extremes so both limits are always present; a single
  // mono frame has no room for this.
  if (out.size() >= 2) {
    out[0] = -32768;
    out[1] = 32767;
  }
  return out;
}

double tone_frequency(int channel) { return 1000.0 + 1500.0 * channel; }

std::vector<short> tones(long long frames, int channels, int rate) {
  std::vector<short> out(static_cast<std::size_t>(frames * channels));
  for (long long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(i * channels + c)] = static_cast<short>(
          std::lrint(16384.0 * std::sin(2.0 * M_PI * tone_frequency(c) * static_cast<double>(i) / rate)));
  return out;
}

Bytes rf64_with_odd_data_offset(const std::vector<short>& mono_samples, std::uint32_t rate) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(mono_samples.size() * 2);
  Bytes b;
  put_id(b, "RF64");
  put32(b, 0xFFFFFFFFu);
  put_id(b, "WAVE");
  put_id(b, "ds64");
  put32(b, 28);
  // 4 for "WAVE", 36 for ds64 (8 + 28), 24 for fmt, 11 for junk (8 + 3) and 8 for the data header;
  // the data then starts at 12 + 36 + 24 + 11 + 8 = 91.
  const std::uint32_t riff_size = 4 + 36 + 24 + 11 + 8 + data_bytes;
  // ds64 holds each 64-bit size as low, then high, 32 bits: RIFF size, data size, then sample
  // count, which is the frame count in mono.
  put32(b, riff_size), put32(b, 0);
  put32(b, data_bytes), put32(b, 0);
  put32(b, static_cast<std::uint32_t>(mono_samples.size())), put32(b, 0);
  put32(b, 0);  // no table entries
  put_id(b, "fmt ");
  put32(b, 16);
  // PCM tag 1, one channel, byte rate rate·2, block align 2, 16 bits.
  put16(b, 1), put16(b, 1), put32(b, rate), put32(b, rate * 2), put16(b, 2), put16(b, 16);
  put_id(b, "junk");
  put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c'});  // odd size, no pad byte
  put_id(b, "data");
  // Size left as 0xFFFFFFFF so the data size comes from ds64.
  put32(b, 0xFFFFFFFFu);
  Bytes samples = le_samples(mono_samples);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

std::vector<short> frames_of(int handle) {
  int channels = 0;
  // Empty on a failed format query, a null buffer or a negative frame count; otherwise
  // frames·channels samples are copied.
  if (QuerySoundFormat(handle, &channels, nullptr, nullptr, nullptr) != 0) return {};
  const long long frames = GetSoundFrameCount(handle);
  const short* p = static_cast<const short*>(GetSoundSampleBuffer(handle));
  if (!p || frames < 0) return {};
  return std::vector<short>(p, p + frames * channels);
}

}  // namespace sound_test
