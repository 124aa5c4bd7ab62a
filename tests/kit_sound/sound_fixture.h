// Fixtures for the sound tests: a temporary working directory per test (the
// kit's Log.txt lands there), recordings written with libsndfile or by hand,
// and reading back what the kit delivered.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wave_file.h"

namespace sound_test {

using test_support::Bytes;
using test_support::hand_wave;
using test_support::le_samples;
using test_support::WaveFields;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The last line of Log.txt.
  std::string last_log_line() const;
  std::string dir;

 private:
  std::string previous_dir;
};

// Writes interleaved samples with libsndfile; `format` is an SF_FORMAT_* value.
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<short>& samples);
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<int>& samples);
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<float>& samples);
void write_sound(const std::string& path, int format, int channels, int rate,
                 const std::vector<double>& samples);
void write_bytes(const std::string& path, const Bytes& bytes);
// Fails the test when the file cannot be opened.
Bytes read_bytes(const std::string& path);

// A pseudo-random pattern over the whole 16-bit range, both extremes included.
std::vector<short> pattern16(long long frames, int channels);
// A tone per channel (1000 Hz, 2500 Hz, ...) at half of full scale.
std::vector<short> tones(long long frames, int channels, int rate);
double tone_frequency(int channel);

// An RF64 WAVE with one unpadded odd-sized chunk before the data, as
// libsndfile reads RF64: the data starts at an odd offset.
Bytes rf64_with_odd_data_offset(const std::vector<short>& mono_samples, std::uint32_t rate);

// The frames of a loaded handle, copied out.
std::vector<short> frames_of(int handle);

}  // namespace sound_test
