// The state both display backends share: the recorded screen settings, the
// drawing surface and the window's life (started, closed, hidden).
#pragma once

#include "surface.h"

namespace kit {

struct ScreenSettings {
  int width = 640;
  int height = 480;
  int bits_per_pixel = 32;
  int refresh_rate = 60;
  bool windowed = true;
};

struct KitState {
  ScreenSettings screen;
  Surface surface;
  bool started = false;
  bool closed = false;   // the window was closed (close box, SIGTERM, SIGINT)
  bool hidden = false;   // minimised or hidden; drawing and keys hold until shown
  long presents = 0;     // PresentFrame calls since start-up
  long key_queries = 0;  // IsKeyHeld calls since the last present
  bool key_event_came = false;  // the last key query's wait ended on an event
};

extern KitState state;

}  // namespace kit
