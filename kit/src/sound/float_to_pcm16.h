// Float samples to 16-bit: full scale 1.0 is 32768, as libsndfile itself
// scales 16-bit samples to float, so a float file made from 16-bit samples
// comes back bit-exact. +1.0 and everything above clips to 32767, -1.0 and
// below to -32768, NaN becomes 0; nothing wraps.
#pragma once

#include <cmath>
#include <cstdint>

namespace kit {

inline std::int16_t float_to_pcm16(float x) {
  if (std::isnan(x)) return 0;
  const float y = x * 32768.0f;
  if (y >= 32767.0f) return 32767;
  if (y <= -32768.0f) return -32768;
  return static_cast<std::int16_t>(std::lrint(y));
}

}  // namespace kit
