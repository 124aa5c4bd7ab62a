// The drawing surface: the kit's own 32-bit framebuffer (0xAARRGGBB),
// row-major, which the backends show and the primitives draw into.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

struct Surface {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// Opaque black: what ClearTarget fills in and a new surface starts with.
constexpr std::uint32_t SURFACE_BLACK = 0xFF000000u;

// Re-creates the surface at the given size, cleared to black. false when the
// memory cannot be had (the surface is then empty).
[[nodiscard]] bool surface_create(Surface& s, int width, int height);
void surface_release(Surface& s);

}  // namespace kit
