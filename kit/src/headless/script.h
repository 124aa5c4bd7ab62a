// What a test has arranged for the headless backend.
#pragma once

#include <functional>
#include <vector>

#include "kit/headless.h"

namespace kit_headless {

struct KeySpan {
  int key_code;
  long from_present;
  long until_present;
  bool by_polls;  // the span counts key polls instead of presents
};

struct Script {
  std::function<void(const Frame&)> sink;
  bool fail_startup = false;
  std::vector<KeySpan> keys;
  long close_at = -1;  // no close
  long polls = 0;      // key polls made so far
};

extern Script script;

}  // namespace kit_headless
