/*
 * Sizes and frees the framebuffer; a failed allocation leaves it released at zero size.
 */
#include "surface.h"

#include <new>

namespace kit {

bool surface_create(Surface& s, int width, int height) {
  surface_release(s);
  try {
    s.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    SURFACE_BLACK);
  } catch (const std::bad_alloc&) {
    return false;
  }
  s.width = width;
  s.height = height;
  return true;
}

void surface_release(Surface& s) {
  // Swapping with a temporary frees the capacity, which clear() would keep.
  std::vector<std::uint32_t>().swap(s.pixels);
  s.width = 0;
  s.height = 0;
}

}  // namespace kit
