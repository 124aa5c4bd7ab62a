// The public operations on the headless backend: start-up and shutdown,
// screen changes, drawing through the operations, presents, the key and
// close script, the trace and Log.txt.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"
#include "log.h"
#include "state.h"
#include "trace_compare.h"
#include "wave_file.h"

namespace {

namespace fs = std::filesystem;
namespace hl = kit_headless;

class Operations : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closes any log left open by an earlier test, so the log this test reads is created in the
    // new directory.
    kit::log_close();
    hl::reset();
    old_dir_ = fs::current_path();
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/kit_display_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Switching the working directory is what makes "Log.txt" and "1.wav" resolve inside dir_.
    fs::current_path(dir_);
    // Copies width * height pixels out of each presented frame, so tests can inspect earlier
    // frames after later presents.
    hl::set_frame_sink([this](const hl::Frame& f) {
      frames_.push_back({std::vector<std::uint32_t>(f.pixels, f.pixels + f.width * f.height),
                         f.width, f.height, f.index});
    });
  }
  // Shuts the kit down even when the test already did so. The old directory is restored before
  // dir_ is deleted, so the process never sits in a removed directory.
  void TearDown() override {
    PlatformShutdown();
    hl::reset();
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  // Records windowed mode and a w x h, 32-bit, 60 Hz screen, then starts the kit. It returns
  // PlatformStartup's result, 0 or -1.
  int start(int w = 64, int h = 48) {
    ChangeWindowMode(1);
    ConfigureScreen(w, h, 32, 60);
    return PlatformStartup();
  }

  // Reads the whole Log.txt again on each call. A missing file yields an empty vector.
  std::vector<std::string> log_lines() {
    std::ifstream in(dir_ / "Log.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Matches a substring in any line, so it also finds text written by earlier steps of the same
  // test.
  bool logged(const std::string& part) {
    for (const std::string& l : log_lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // A copy of one presented frame, with the index the backend gave it.
  struct Shown {
    std::vector<std::uint32_t> pixels;
    int width, height;
    long index;
  };
  std::vector<Shown> frames_;
  fs::path old_dir_, dir_;
};

// Each of the three rounds expects frame indices 0 and 1 and a present count of 2, so both
// counters restart with each start-up.
TEST_F(Operations, StartupAndShutdownRepeatInOneProcess) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    frames_.clear();
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(DrawLineSegment(0, 0, 10, 0, ColorFromRgb(255, 0, 0), 1), 0);
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(PresentFrame(), 0);
    ASSERT_EQ(frames_.size(), 2u);
    EXPECT_EQ(frames_[0].index, 0);
    EXPECT_EQ(frames_[1].index, 1);
    EXPECT_EQ(hl::present_count(), 2);
    EXPECT_EQ(PlatformShutdown(), 0);
  }
}

// A mono 16-bit PCM WAVE of a few frames.
void write_tiny_wave(const char* path) {
  // A mono 8000 Hz file whose four samples include both signs and the largest positive 16-bit
  // value.
  test_support::WaveFields f;
  f.channels = 1;
  f.sample_rate = 8000;
  ASSERT_TRUE(test_support::write_file(
      path, test_support::hand_wave(f, 8, test_support::le_samples({0, 1000, -1000, 32767}))));
}

// After shutdown the handle no longer resolves, and QuerySoundFormat returns -1 for it.
TEST_F(Operations, ShutdownReleasesDecodedRecordings) {
  write_tiny_wave("1.wav");
  ASSERT_EQ(start(), 0);
  const int handle = LoadSoundIntoMemory("1.wav");
  ASSERT_GE(handle, 0);
  int channels = 0;
  EXPECT_EQ(QuerySoundFormat(handle, &channels, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(channels, 1);
  PlatformShutdown();
  EXPECT_EQ(QuerySoundFormat(handle, &channels, nullptr, nullptr, nullptr), -1);
}

// Before start-up, drawing, clearing, presenting and waiting return -1 and IsKeyHeld returns 0.
// ConfigureScreen still returns 0, and its 100 x 30 size is what the surface takes at start-up.
TEST_F(Operations, BeforeStartupOnlyTheSettingsAreRecorded) {
  EXPECT_EQ(DrawLineSegment(0, 0, 5, 5, ColorFromRgb(1, 2, 3), 1), -1);
  EXPECT_EQ(DrawRectangle(0, 0, 5, 5, ColorFromRgb(1, 2, 3), 1, 1), -1);
  EXPECT_EQ(DrawTextFormatted(0, 0, ColorFromRgb(1, 2, 3), "x"), -1);
  EXPECT_EQ(ClearTarget(nullptr), -1);
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_EQ(IsKeyHeld(KIT_KEY_ESCAPE), 0);
  EXPECT_EQ(WaitWithMessages(10), -1);
  EXPECT_EQ(ConfigureScreen(100, 30, 32, 60), 0);
  ASSERT_EQ(PlatformStartup(), 0);
  EXPECT_EQ(kit::state.surface.width, 100);
  EXPECT_EQ(kit::state.surface.height, 30);
  EXPECT_TRUE(logged("DrawLineSegment: the kit is not started"));
}

// The simulated failure returns -1 and logs its reason. The kit stays unstarted, so PresentFrame
// also fails, and once the flag is cleared the same recorded settings start.
TEST_F(Operations, FailedStartupIsLoggedAndCanBeRetried) {
  hl::set_fail_startup(true);
  EXPECT_EQ(start(), -1);
  EXPECT_TRUE(logged("PlatformStartup failed: no display: start-up failure simulated"));
  EXPECT_EQ(PresentFrame(), -1);
  hl::set_fail_startup(false);
  EXPECT_EQ(PlatformStartup(), 0);
}

// Covers 16 and 24 bits per pixel, zero width, negative height, and a size of INT_MAX by INT_MAX.
// Each is rejected with -1 and leaves the 64-pixel width in place.
TEST_F(Operations, ScreenSettingsOutsideTheSupportedAreRejected) {
  const struct { int w, h, bits; const char* logged; } cases[] = {
      {64, 48, 16, "16 bits per pixel is not supported"},
      {64, 48, 24, "24 bits per pixel is not supported"},
      {0, 48, 32, "outside"},
      {64, -1, 32, "outside"},
      {INT_MAX, INT_MAX, 32, "outside"},
  };
  ASSERT_EQ(start(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(ConfigureScreen(c.w, c.h, c.bits, 60), -1);
    EXPECT_TRUE(logged(c.logged));
    EXPECT_EQ(kit::state.surface.width, 64);  // unchanged
  }
}

// The surface is filled white and then resized. The next frame has the new 80 x 90 size and is all
// opaque black, so the old content is not carried over.
TEST_F(Operations, ResizeAfterStartupRecreatesTheSurfaceBlack) {
  ASSERT_EQ(start(64, 48), 0);
  DrawRectangle(0, 0, 64, 48, ColorFromRgb(255, 255, 255), 1, 1);
  ASSERT_EQ(ConfigureScreen(80, 90, 32, 60), 0);
  PresentFrame();
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].width, 80);
  EXPECT_EQ(frames_[0].height, 90);
  for (std::uint32_t p : frames_[0].pixels) ASSERT_EQ(p, ColorFromRgb(0, 0, 0));
  EXPECT_TRUE(logged("screen changed: 80x90, 32 bits per pixel, 60 Hz, windowed"));
}

// Only KIT_BACK_BUFFER is accepted as a target; 0 returns -1. The second frame still holds the
// first line's pixel (10, 20, 30 at column 3, row 4, index 4 * 64 + 3). The first frame lacks the
// second line, so each present shows the surface as it was at that moment.
TEST_F(Operations, TheBackBufferKeepsItsContentAcrossPresents) {
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(SelectDrawTarget(KIT_BACK_BUFFER), 0);
  EXPECT_EQ(SelectDrawTarget(0), -1);
  ClearTarget(nullptr);
  DrawLineSegment(3, 4, 4, 4, ColorFromRgb(10, 20, 30), 1);
  PresentFrame();
  DrawLineSegment(5, 6, 6, 6, ColorFromRgb(40, 50, 60), 1);
  PresentFrame();
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_EQ(frames_[1].pixels[4 * 64 + 3], 0xFF0A141Eu);
  EXPECT_EQ(frames_[1].pixels[6 * 64 + 5], 0xFF28323Cu);
  EXPECT_EQ(frames_[0].pixels[6 * 64 + 5], 0xFF000000u);
}

// The area reads left, top, right, bottom, with right and bottom excluded. {2, 3, 6, 5} clears
// columns 2 to 5 of rows 3 and 4, which is 8 pixels, to opaque black.
TEST_F(Operations, ClearTargetWithAnAreaClearsThatRectangleOnly) {
  ASSERT_EQ(start(), 0);
  DrawRectangle(0, 0, 64, 48, ColorFromRgb(9, 9, 9), 1, 1);
  const int area[4] = {2, 3, 6, 5};
  EXPECT_EQ(ClearTarget(area), 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool cleared = x >= 2 && x < 6 && y >= 3 && y < 5;
      ASSERT_EQ(kit::state.surface.pixels[y * 64 + x], cleared ? 0xFF000000u : 0xFF090909u);
    }
}

// Each level is clamped to 0..255, so (-5, 300, 128) gives 0xFF00FF80, and the top byte is always
// FF.
TEST_F(Operations, ColourFromRgbIsOpaqueAndClampsEachLevel) {
  const struct { int r, g, b; KitColor want; } cases[] = {
      {0, 0, 0, 0xFF000000u},     {255, 255, 0, 0xFFFFFF00u}, {91, 91, 91, 0xFF5B5B5Bu},
      {1, 2, 3, 0xFF010203u},     {-5, 300, 128, 0xFF00FF80u},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorFromRgb(c.r, c.g, c.b), c.want);
}

// script_key(code, from, to) holds the key while the present count is at least from and below to.
// SPACE therefore reads held after 1 and 2 presents, and ENTER after 2 and 3.
TEST_F(Operations, KeysFollowTheScriptByPresentCount) {
  hl::script_key(KIT_KEY_SPACE, 1, 3);
  hl::script_key(KIT_KEY_ENTER, 2, 4);
  ASSERT_EQ(start(), 0);
  const int want[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  for (int present = 0; present < 5; ++present) {
    SCOPED_TRACE(present);
    EXPECT_EQ(IsKeyHeld(KIT_KEY_SPACE), want[present][0]);
    EXPECT_EQ(IsKeyHeld(KIT_KEY_ENTER), want[present][1]);
    EXPECT_EQ(IsKeyHeld(KIT_KEY_ESCAPE), want[present][2]);
    EXPECT_EQ(IsKeyHeld(30), 0);  // a code the kit does not map
    PresentFrame();
  }
}

// A pause presents nothing, so a key counted in polls is what ends one.
TEST_F(Operations, KeysScriptedByPollsChangeWithoutAPresent) {
  // Counted in IsKeyHeld calls from 0, ENTER is held on polls 3 and 4 only.
  hl::script_key_polls(KIT_KEY_ENTER, 3, 5);
  ASSERT_EQ(start(), 0);
  const int want[7] = {0, 0, 0, 1, 1, 0, 0};
  for (int poll = 0; poll < 7; ++poll) EXPECT_EQ(IsKeyHeld(KIT_KEY_ENTER), want[poll]) << poll;
}

// After the second present the window counts as closed. ESC then reads held, and other keys read
// released even though SPACE is scripted up to 100. A third present returns 0 without a frame, the
// 3000 ms wait returns 0, and drawing still succeeds.
TEST_F(Operations, AfterACloseEscapeReadsHeldAndNothingWaitsOrShows) {
  hl::script_key(KIT_KEY_SPACE, 0, 100);
  hl::script_close(2);
  ASSERT_EQ(start(), 0);
  PresentFrame();
  PresentFrame();
  EXPECT_EQ(IsKeyHeld(KIT_KEY_ESCAPE), 1);
  EXPECT_EQ(IsKeyHeld(KIT_KEY_SPACE), 0);
  EXPECT_EQ(IsKeyHeld(KIT_KEY_ENTER), 0);
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(frames_.size(), 2u);  // the third present showed nothing
  EXPECT_EQ(WaitWithMessages(3000), 0);
  EXPECT_EQ(DrawLineSegment(0, 0, 5, 0, ColorFromRgb(1, 1, 1), 1), 0);
}

// The trace records each call with its arguments as given. Colours appear as 0xff-prefixed hex, a
// null area as "null", and KIT_KEY_SPACE as 57. Formatted text is expanded: "%4d" with 1024 gives
// "1024samples" and "%2dk" with 2 gives " 2k". Coordinates past the surface, such as x = 1364, are
// kept unchanged. PlatformStartup does not appear.
TEST_F(Operations, TraceListsEveryDrawingScreenPresentKeyAndWaitCall) {
  hl::set_trace(true);
  ChangeWindowMode(1);
  ConfigureScreen(1364, 483, 32, 60);
  ASSERT_EQ(PlatformStartup(), 0);
  SelectDrawTarget(-2);
  ClearTarget(nullptr);
  DrawLineSegment(40, 41, 1364, 41, ColorFromRgb(128, 128, 128), 1);
  DrawRectangle(40, 83, 1364, 443, ColorFromRgb(0, 0, 0), 1, 1);
  DrawTextFormatted(1224, 403, ColorFromRgb(192, 192, 192), "FFT interval:");
  DrawTextFormatted(1224, 423, ColorFromRgb(192, 192, 192), "%4dsamples", 1024);
  DrawTextFormatted(45, 451, ColorFromRgb(192, 192, 192), "%2dk", 2);
  ConfigureScreen(1364, 967, 32, 60);
  PresentFrame();
  IsKeyHeld(KIT_KEY_SPACE);
  WaitWithMessages(3000);
  const std::vector<std::string> want = {
      "ChangeWindowMode(1)",
      "ConfigureScreen(1364,483,32,60)",
      "SelectDrawTarget(-2)",
      "ClearTarget(null)",
      "DrawLineSegment(40,41,1364,41,0xff808080,1)",
      "DrawRectangle(40,83,1364,443,0xff000000,1,1)",
      "DrawTextFormatted(1224,403,0xffc0c0c0,\"FFT interval:\")",
      "DrawTextFormatted(1224,423,0xffc0c0c0,\"1024samples\")",
      "DrawTextFormatted(45,451,0xffc0c0c0,\" 2k\")",
      "ConfigureScreen(1364,967,32,60)",
      "PresentFrame()",
      "IsKeyHeld(57)",
      "WaitWithMessages(3000)",
  };
  EXPECT_TRUE(test_support::same_trace(hl::trace(), want));
  // Once the trace is cleared and switched off, a present adds nothing to it.
  hl::clear_trace();
  hl::set_trace(false);
  PresentFrame();
  EXPECT_TRUE(hl::trace().empty());
}

// Text 5000 characters long is cut, not rejected: the call returns 0. A null format string returns
// -1.
TEST_F(Operations, LongTextIsCutNeverOverrun) {
  ASSERT_EQ(start(), 0);
  hl::set_trace(true);
  const std::string long_text(5000, 'W');
  EXPECT_EQ(DrawTextFormatted(0, 0, ColorFromRgb(255, 255, 255), "%s", long_text.c_str()), 0);
  ASSERT_EQ(hl::trace().size(), 1u);
  const std::string& entry = hl::trace()[0];
  // The closing quote right after 1023 W's shows the text was cut to exactly 1023 characters.
  EXPECT_NE(entry.find("\"" + std::string(1023, 'W') + "\""), std::string::npos);
  EXPECT_EQ(DrawTextFormatted(0, 0, ColorFromRgb(255, 255, 255), nullptr), -1);
}

// Settings given before start-up are logged as "recorded". The 8-bit request is refused outright,
// whereas a 0 Hz rate is replaced by 60 Hz and the change still goes through, which gives exactly
// seven lines.
TEST_F(Operations, LogHasStartupScreenChangesFailuresAndShutdown) {
  ASSERT_EQ(start(64, 48), 0);
  ConfigureScreen(64, 48, 8, 60);
  ConfigureScreen(100, 50, 32, 0);
  PlatformShutdown();
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "screen recorded: 64x48, 32 bits per pixel, 60 Hz, windowed");
  EXPECT_EQ(lines[1].rfind("startup: display driver headless, font /", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("DejaVuSans.ttf (DejaVu Sans 16 px)"), std::string::npos);
  EXPECT_EQ(lines[2], "screen: 64x48, 32 bits per pixel, 60 Hz, windowed");
  EXPECT_EQ(lines[3], "ConfigureScreen: 8 bits per pixel is not supported (only 32)");
  EXPECT_EQ(lines[4], "ConfigureScreen: refresh rate 0 Hz is not usable, 60 Hz taken");
  EXPECT_EQ(lines[5], "screen changed: 100x50, 32 bits per pixel, 60 Hz, windowed");
  EXPECT_EQ(lines[6], "shutdown");
}

// Whatever already holds the name Log.txt is left as it is: a folder, a
// link (to a file outside the folder, or to nothing), a pipe that nobody
// reads. The kit runs without a log and says so once.
TEST_F(Operations, WithoutALogFileTheKitGoesOnAndSaysSoOnce) {
  // The file sits beside dir_, not inside it, so that links can point outside the folder. It is
  // removed by hand at the end because TearDown would not reach it.
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
  struct Case {
    const char* name;
    void (*make)(const fs::path& log, const fs::path& outside);
    const char* said;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }, "Is a directory"},
      {"link to a file outside",
       [](const fs::path& log, const fs::path& target) { fs::create_symlink(target, log); },
       "it is a symbolic link"},
      {"link to nothing",
       [](const fs::path& log, const fs::path& target) { fs::create_symlink(target.string() + ".none", log); },
       "it is a symbolic link"},
      {"pipe", [](const fs::path& log, const fs::path&) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(outside) << "keep me\n"; }
    // remove_all is needed because the previous case may have left a directory under the name.
    fs::remove_all(dir_ / "Log.txt");
    c.make(dir_ / "Log.txt", outside);
    // Closing the log makes the next start-up try to create Log.txt again.
    kit::log_close();
    testing::internal::CaptureStderr();
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(DrawLineSegment(0, 0, 5, 0, ColorFromRgb(1, 1, 1), 1), 0);
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(PlatformShutdown(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot create Log.txt"), std::string::npos) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    // The first and last occurrences coincide, so across start-up, drawing, present and shutdown
    // the failure is reported once.
    EXPECT_EQ(err.find("cannot create Log.txt"), err.rfind("cannot create Log.txt"));
    std::ifstream kept(outside);
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me\n");
    // The dangling link's target must not be created by following the link.
    EXPECT_FALSE(fs::exists(outside.string() + ".none"));
  }
  fs::remove(outside);
  fs::remove_all(dir_ / "Log.txt");
}

}  // namespace
