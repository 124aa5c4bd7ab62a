// A long recording of a compressed format is decoded in parts at once into
// a temporary file: the frames are exactly those of a plain decode in one
// pass into memory, for every format, the boundaries between parts
// included; anything a plain decode would report makes it decode in one
// pass, so that failures read as they always did.
#include <kit/kit.h>
#include <sound/decode_stop.h>
#include <sound/sound_table.h>

#include <algorithm>
#include <cstdlib>

#include "sound_fixture.h"

namespace sound_test {
namespace {

struct PartsCase {
  const char* name;
  int format;
  int rate;      // of the written file
  int seconds;   // long enough for four parts and their leads
  const char* how;
};

const PartsCase FORMATS[] = {
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 8, "decoded by libsndfile (FLAC"},
    {"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 8, "decoded by vorbisfile"},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 34, "decoded by opusfile"},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 18, "MPEG Layer III"},
};

// Tones with noise on them and a level that changes each second, so that
// the encoders' bit reservoirs and the decoders' state have work.
std::vector<short> music(long long frames, int rate) {
  std::vector<short> s = tones(frames, 2, rate);
  const std::vector<short> noise = pattern16(frames, 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const long long second = static_cast<long long>(i / 2) / rate;
    s[i] = static_cast<short>((s[i] * (1 + second % 3)) / 4 + noise[i] / 16);
  }
  return s;
}

class Parts : public SoundTest, public ::testing::WithParamInterface<PartsCase> {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const PartsCase& c = GetParam();
    write_sound(dir + "/1.wav", c.format, 2, c.rate, music(static_cast<long long>(c.seconds) * c.rate, c.rate));
  }
  // Loads 1.wav with the given limits; the frames, and the log line.
  std::vector<short> load(std::size_t spill_bytes, int parts, std::string& log) {
    kit::sound_limits().spill_bytes = spill_bytes;
    kit::sound_limits().decode_parts = parts;
    kit::sound_limits().child_release_bytes = 0;  // every temporary file freed by a child
    const int handle = LoadSoundIntoMemory("1.wav");
    log = last_log_line();
    EXPECT_GE(handle, 0) << log;
    std::vector<short> frames = handle >= 0 ? frames_of(handle) : std::vector<short>{};
    kit::sound_release_all();
    return frames;
  }
};

TEST_P(Parts, DeliverExactlyThePlainDecode) {
  std::string plain_log, parts_log, spilled_log;
  const std::vector<short> plain = load(SIZE_MAX, 1, plain_log);
  EXPECT_NE(plain_log.find(GetParam().how), std::string::npos) << plain_log;
  EXPECT_EQ(plain_log.find("temporary"), std::string::npos) << plain_log;
  ASSERT_GT(plain.size(), static_cast<std::size_t>(GetParam().rate));

  // The temporary files mapped, or read through large pages (a block then
  // spans all four parts' files).
  for (std::size_t large_from : {SIZE_MAX, std::size_t{0}}) {
    SCOPED_TRACE(large_from == 0 ? "through large pages" : "mapped");
    kit::sound_limits().large_page_bytes = large_from;
    const char* const through_large_pages = ", read through 2 MiB pages";
    const std::vector<short> parts = load(65536, 4, parts_log);
    EXPECT_NE(parts_log.find("in 4 parts at once; frames kept in an unlinked temporary file in"),
              std::string::npos)
        << parts_log;
    EXPECT_EQ(parts_log.find(through_large_pages) != std::string::npos, large_from == 0) << parts_log;
    ASSERT_EQ(parts.size(), plain.size());
    EXPECT_TRUE(parts == plain);

    // One pass that moves from memory to the file part-way.
    const std::vector<short> spilled = load(65536, 1, spilled_log);
    EXPECT_NE(spilled_log.find("frames kept in an unlinked temporary file in"), std::string::npos)
        << spilled_log;
    EXPECT_EQ(spilled_log.find(through_large_pages) != std::string::npos, large_from == 0) << spilled_log;
    EXPECT_EQ(spilled_log.find("parts"), std::string::npos) << spilled_log;
    EXPECT_TRUE(spilled == plain);
  }
}

TEST_P(Parts, WithoutATemporaryFileStayInMemoryAndSaySo) {
  std::string plain_log, log;
  const std::vector<short> plain = load(SIZE_MAX, 1, plain_log);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  setenv("TMPDIR", (dir + "/missing").c_str(), 1);
  const std::vector<short> frames = load(65536, 4, log);
  if (before) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_NE(log.find("frames kept in memory: no temporary file can be made in " + dir + "/missing"),
            std::string::npos)
      << log;
  EXPECT_TRUE(frames == plain);
}

TEST_P(Parts, StopWhenAsked) {
  kit::sound_limits().spill_bytes = 65536;
  kit::sound_limits().decode_parts = 4;
  kit::sound_limits().child_release_bytes = 0;
  kit::request_decode_stop();
  EXPECT_LT(LoadSoundIntoMemory("1.wav"), 0);
  kit::clear_decode_stop();
  EXPECT_NE(last_log_line().find("not loaded: decoding was stopped"), std::string::npos)
      << last_log_line();
}

INSTANTIATE_TEST_SUITE_P(Formats, Parts, ::testing::ValuesIn(FORMATS),
                         [](const auto& info) { return std::string(info.param.name); });

// Damage in the middle of a long file, or a file cut short, reads as it does
// without parts: the same frames and every note of the plain decode.
TEST_F(SoundTest, DamageInAPartIsReportedAsInOnePass) {
  for (const PartsCase& c : FORMATS) {
    for (bool cut : {false, true}) {
      const bool mp3 = c.format == (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
      if (mp3 && !cut) continue;  // mpg123 resyncs over damage
      write_sound(dir + "/1.wav", c.format, 2, c.rate, music(static_cast<long long>(c.seconds) * c.rate, c.rate));
      Bytes bytes = read_bytes(dir + "/1.wav");
      if (cut) {
        bytes.resize(bytes.size() * 7 / 10);
      } else {
        for (std::size_t i = bytes.size() * 5 / 8; i < bytes.size() * 5 / 8 + 4000; ++i) bytes[i] ^= 0x5a;
      }
      write_bytes(dir + "/1.wav", bytes);
      std::string lines[2];
      std::vector<short> frames[2];
      for (int k : {0, 1}) {
        kit::sound_limits().spill_bytes = k == 0 ? SIZE_MAX : 65536;
        kit::sound_limits().decode_parts = k == 0 ? 1 : 4;
        const int handle = LoadSoundIntoMemory("1.wav");
        lines[k] = last_log_line();
        if (handle >= 0) frames[k] = frames_of(handle);
        kit::sound_release_all();
      }
      if (!cut) {
        EXPECT_NE(lines[1].find("decoded in one pass: "), std::string::npos) << lines[1];
      }
      const std::string& plain = lines[0];
      for (std::size_t at = plain.find("Sound"), end = 0; at < plain.size(); at = end + 2) {
        end = std::min(plain.find("; ", at), plain.size());
        EXPECT_NE(lines[1].find(plain.substr(at, end - at)), std::string::npos)
              << c.name << (cut ? " cut" : "") << ": " << plain.substr(at, end - at) << " not in "
            << lines[1];
      }
      EXPECT_TRUE(frames[0] == frames[1]) << c.name << (cut ? " cut" : "");
    }
  }
}

}  // namespace
}  // namespace sound_test
