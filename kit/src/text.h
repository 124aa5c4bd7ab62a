// Text in "DejaVu Sans" at 16 pixels, found through fontconfig by family
// name and rendered with FreeType: greyscale coverage blended over the
// surface, the top of the character cell at the given y.
#pragma once

#include <cstdint>
#include <string>

#include "surface.h"

namespace kit {

constexpr const char* FONT_FAMILY = "DejaVu Sans";
constexpr int FONT_PIXEL_SIZE = 16;

// Finds and opens the font. false with the cause when fontconfig finds no
// font of that family or FreeType cannot open it; file is the font's path.
[[nodiscard]] bool text_open(std::string& file, std::string& cause);
void text_close();

// Pixels from the top of the cell to the baseline (15 for this font).
int text_ascender();

// Pen advance of a UTF-8 string, kerning included, in pixels.
int text_advance(const char* utf8);

// Draws a UTF-8 string with its cell's top-left corner at (x, y), clipped:
// dst += (colour - dst) * coverage / 255 in each channel.
void text_draw(Surface& s, int x, int y, std::uint32_t colour, const char* utf8);

}  // namespace kit
