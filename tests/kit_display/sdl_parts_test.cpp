// The SDL backend's parts that need no display: the key map and the pacer.
#include <gtest/gtest.h>

#include "keymap.h"
#include "kit/kit.h"
#include "pacing.h"

namespace {

TEST(KeyMap, TheViewersKeysMapToSdlScancodes) {
  const struct { int code; SDL_Scancode first, second; bool mapped; } cases[] = {
      {KIT_KEY_ESCAPE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN, true},
      {KIT_KEY_ENTER, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, true},
      {KIT_KEY_SPACE, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN, true},
      {0, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, false},
      {30, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, false},
      {-1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SDL_Scancode out[2];
    EXPECT_EQ(kit::sdl_scancodes_for(c.code, out), c.mapped);
    EXPECT_EQ(out[0], c.first);
    EXPECT_EQ(out[1], c.second);
  }
}

// Times are given to the pacer, not measured: a schedule in nanoseconds.
TEST(Pacer, SleepsOnlyWhenAPresentReturnsMoreThanAQuarterPeriodEarly) {
  kit::Pacer p;
  p.period_ns = 16'000'000;  // a 62.5 Hz display keeps the numbers round
  p.scheduled_ns = 0;
  const struct { std::int64_t now, deadline, scheduled_after; } steps[] = {
      {1'000'000, 16'000'000, 16'000'000},    // present did not wait: sleep to the deadline
      {17'000'000, 32'000'000, 32'000'000},   // woke a little late: the schedule stays absolute
      {44'000'000, -1, 44'000'000},           // within a quarter period: vsync paced it
      {61'000'000, -1, 61'000'000},           // late (a slow frame): restart from now
      {62'000'000, 77'000'000, 77'000'000},   // early again
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now);
    EXPECT_EQ(kit::pacer_deadline(p, s.now), s.deadline);
    EXPECT_EQ(p.scheduled_ns, s.scheduled_after);
  }
}

TEST(Pacer, PeriodFollowsTheRefreshRate) {
  const struct { int rate; std::int64_t period; } cases[] = {
      {60, 16'666'666}, {144, 6'944'444}, {0, 16'666'666}, {-5, 16'666'666}};
  for (const auto& c : cases) {
    kit::Pacer p;
    kit::pacer_start(p, c.rate);
    EXPECT_EQ(p.period_ns, c.period);
  }
}

}  // namespace
