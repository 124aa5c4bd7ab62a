// Handles: what a handle that is not valid gives, and that a release makes
// every earlier handle invalid for good.
#include <kit/kit.h>
#include <sound/sound_table.h>

#include "sound_fixture.h"

namespace sound_test {
namespace {

// Fixture that writes recordings under dir while LoadSoundIntoMemory is given only the bare file
// name.
class Handles : public SoundTest {
 protected:
  // Rewrites 1.wav on every call, so each load reads the newest pattern. Returns the handle, or -1
  // on failure.
  int load_pattern(long long frames, int channels) {
    write_sound(dir + "/1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 8000,
                pattern16(frames, channels));
    return LoadSoundIntoMemory("1.wav");
  }
};

void expect_not_valid(int handle) {
  // Sentinel values reveal any write to an out-parameter when the call fails.
  int channels = 111, bits = 222, rate = 333, is_float = 444;
  EXPECT_EQ(QuerySoundFormat(handle, &channels, &bits, &rate, &is_float), -1);
  EXPECT_EQ(channels, 111);
  EXPECT_EQ(bits, 222);
  EXPECT_EQ(rate, 333);
  EXPECT_EQ(is_float, 444);
  EXPECT_EQ(GetSoundFrameCount(handle), -1);
  EXPECT_EQ(GetSoundSampleBuffer(handle), nullptr);
}

TEST_F(Handles, NeverIssuedAreNotValid) {
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
  // literal.
  for (int handle : {-1, 0, 1, 12345, -2147483647 - 1}) expect_not_valid(handle);
  // The operations open the log even when nothing was loaded.
  EXPECT_TRUE(read_bytes(dir + "/Log.txt").empty());
}

TEST_F(Handles, NullPlacesAreSkipped) {
  const int handle = load_pattern(100, 2);
  ASSERT_GE(handle, 0);
  // Null out-pointers are skipped and the call still reports 0.
  EXPECT_EQ(QuerySoundFormat(handle, nullptr, nullptr, nullptr, nullptr), 0);
  int rate = 0;
  EXPECT_EQ(QuerySoundFormat(handle, nullptr, nullptr, &rate, nullptr), 0);
  EXPECT_EQ(rate, 8000);
}

TEST_F(Handles, TwoLoadsAreTwoRecordings) {
  const int first = load_pattern(100, 1);
  const int second = load_pattern(200, 2);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(GetSoundFrameCount(first), 100);
  EXPECT_EQ(GetSoundFrameCount(second), 200);
  // The first recording keeps its own frames even though 1.wav was rewritten for the second load.
  EXPECT_TRUE(frames_of(first) == pattern16(100, 1));
}

TEST_F(Handles, ReleaseInvalidatesEveryEarlierHandle) {
  const int before = load_pattern(100, 1);
  ASSERT_GE(before, 0);
  kit::sound_release_all();
  expect_not_valid(before);
  const int after = load_pattern(50, 1);
  ASSERT_GE(after, 0);
  // The new handle differs from the released one, so a stale handle cannot reach the new
  // recording.
  EXPECT_NE(after, before);
  expect_not_valid(before);
  EXPECT_EQ(GetSoundFrameCount(after), 50);
}

TEST_F(Handles, FailedLoadIssuesNoHandle) {
  const int first = load_pattern(10, 1);
  EXPECT_EQ(LoadSoundIntoMemory("missing.wav"), -1);
  EXPECT_EQ(LoadSoundIntoMemory(nullptr), -1);
  const int next = load_pattern(10, 1);
  // Failed loads use up no handle number: the next success is first + 1, and next + 1 is not yet
  // valid.
  EXPECT_EQ(next, first + 1);
  expect_not_valid(next + 1);
}

}  // namespace
}  // namespace sound_test
