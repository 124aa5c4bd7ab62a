// Hooks of the headless display backend (linked into the tests and the
// benchmarks, never into the programs). No window: presents do not wait, keys
// come from a script, and each presented surface can be handed to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit_headless {

struct Frame {
  const std::uint32_t* pixels;  // width * height, row-major, 0xAARRGGBB
  int width;
  int height;
  long index;                   // 0 for the first present after start-up
};

// Called for every PresentFrame with the surface as it is shown.
void set_frame_sink(std::function<void(const Frame&)> sink);

// The next PlatformStartup fails (as when no display is available).
void set_fail_startup(bool fail);

// Key script: key_code reads as held while the number of presents made so far
// lies in [from_present, until_present).
void script_key(int key_code, long from_present, long until_present);
// The same counted in key polls: held while the number of IsKeyHeld calls that
// read the keys since reset() lies in [from_poll, until_poll). Nothing is
// presented during a pause, so only this can end one after some polls.
void script_key_polls(int key_code, long from_poll, long until_poll);

// The window counts as closed once this many presents have been made.
void script_close(long at_present);

// Number of presents since the last PlatformStartup.
long present_count();

// Trace of every drawing, screen, present, key and wait call with its arguments, off
// unless turned on. One string per call, for example
//   SelectDrawTarget(-2)
//   ClearTarget(null)
//   DrawLineSegment(40,41,1364,41,0xff808080,1)
//   DrawRectangle(40,83,1364,443,0xff000000,1,1)
//   DrawTextFormatted(1224,403,0xffc0c0c0,"FFT interval:")   (the formatted text)
//   ConfigureScreen(1364,967,32,60)
//   PresentFrame()
//   IsKeyHeld(57)
//   WaitWithMessages(3000)
void set_trace(bool on);
const std::vector<std::string>& trace();
void clear_trace();

// Back to the defaults: no sink, no failure, no keys, no close, trace off and empty.
void reset();

}  // namespace kit_headless
