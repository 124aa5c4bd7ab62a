// A tiny program on the SDL backend for the window test under Xvfb. It opens
// a small screen, grows it to 1364x967, draws a known picture, presents it
// 120 times and reports the rate, writes its surface as "surface.ppm" and
// then creates "ready". After that it depends on KIT_PROBE_MODE:
//   keys  (default) presents and reads the keys until Escape; prints each
//         key the first time it is seen held.
//   pause waits as a paused sweep does (Enter or Escape ends it), then the
//         final three-second wait; a close must end both at once.
//   hold  presents and polls Escape as a sweep does, writing the number of
//         presents to "count" after each; a hidden window holds it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "state.h"

namespace {

double seconds_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void draw_picture() {
  SelectDrawTarget(KIT_BACK_BUFFER);
  ClearTarget(nullptr);
  for (int x = 0; x < 256; ++x) DrawLineSegment(40 + x, 10, 40 + x, 60, ColorFromRgb(x, 255 - x, x / 2), 1);
  DrawLineSegment(39, 0, 39, 967, ColorFromRgb(255, 255, 255), 1);
  DrawLineSegment(40, 41, 1364, 41, ColorFromRgb(128, 128, 128), 1);
  for (int k = 0; k < 12; ++k)
    DrawLineSegment(92 * k + 400, 165, 92 * k + 40, 525, ColorFromRgb(91, 91, 91), 1);
  DrawLineSegment(700, 700, 1500, 600, ColorFromRgb(1, 2, 3), 1);
  DrawLineSegment(600, 900, 500, 600, ColorFromRgb(254, 253, 252), 1);
  DrawRectangle(100, 600, 300, 800, ColorFromRgb(0, 0, 255), 1, 1);
  DrawRectangle(120, 620, 280, 780, ColorFromRgb(255, 0, 0), 0, 1);
  DrawRectangle(1300, 900, 1400, 1000, ColorFromRgb(0, 255, 0), 1, 1);
  DrawTextFormatted(1224, 887, ColorFromRgb(192, 192, 192), "FFT interval:");
  DrawTextFormatted(1224, 907, ColorFromRgb(192, 192, 192), "%4dsamples", 1024);
  DrawTextFormatted(1084, 950, ColorFromRgb(192, 192, 192), "[Hz]");
  DrawTextFormatted(1350, 300, ColorFromRgb(255, 255, 0), "%2dk", 22);
}

bool write_ppm(const char* path) {
  const kit::Surface& s = kit::state.surface;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
  std::vector<unsigned char> row(static_cast<std::size_t>(s.width) * 3);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * s.width + x];
      row[3 * x] = p >> 16;
      row[3 * x + 1] = p >> 8;
      row[3 * x + 2] = p;
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

int read_keys() {
  const struct { int code; const char* name; } keys[] = {
      {KIT_KEY_SPACE, "space"}, {KIT_KEY_ENTER, "enter"}, {KIT_KEY_ESCAPE, "escape"}};
  bool seen[3] = {};
  const double give_up = seconds_now() + 30;
  while (!seen[2] && seconds_now() < give_up) {
    PresentFrame();
    for (int k = 0; k < 3; ++k) {
      if (!seen[k] && IsKeyHeld(keys[k].code)) {
        seen[k] = true;
        std::printf("key %s\n", keys[k].name);
        std::fflush(stdout);
      }
    }
  }
  return seen[0] && seen[1] && seen[2] ? 0 : 3;
}

int pause_like_a_sweep() {
  while (!IsKeyHeld(KIT_KEY_ENTER) && !IsKeyHeld(KIT_KEY_ESCAPE)) {
  }
  // The test watches this file while the program runs: flush at once.
  std::printf("pause ended\n");
  std::fflush(stdout);
  WaitWithMessages(3000);
  std::printf("final wait ended\n");
  std::fflush(stdout);
  return 0;
}

int sweep_counting_presents() {
  long count = 0;
  while (!IsKeyHeld(KIT_KEY_ESCAPE)) {
    PresentFrame();
    std::FILE* f = std::fopen("count.new", "w");
    if (!f) return 6;
    std::fprintf(f, "%ld\n", ++count);
    std::fclose(f);
    std::rename("count.new", "count");
  }
  std::printf("sweep ended after %ld presents\n", count);
  return 0;
}

}  // namespace

int WinMain(void*, void*, char*, int) {
  ChangeWindowMode(1);
  ConfigureScreen(640, 480, 32, 60);
  if (PlatformStartup() != 0) return -1;
  if (ConfigureScreen(1364, 967, 32, 60) != 0) return 4;
  draw_picture();
  const double start = seconds_now();
  for (int i = 0; i < 120; ++i) PresentFrame();
  std::printf("presents per second: %.2f\n", 120 / (seconds_now() - start));
  if (!write_ppm("surface.ppm")) return 5;
  std::fclose(std::fopen("ready", "w"));
  std::fflush(stdout);
  const char* mode = std::getenv("KIT_PROBE_MODE");
  const std::string m = mode ? mode : "keys";
  const int result = m == "pause" ? pause_like_a_sweep()
                     : m == "hold" ? sweep_counting_presents()
                                   : read_keys();
  PlatformShutdown();
  return result;
}
