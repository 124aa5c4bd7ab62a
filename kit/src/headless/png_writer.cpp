// PNG output for the tests' own use (looking at a frame, comparing shots).
#include <png.h>

#include <cstdio>
#include <vector>

#include "kit/headless.h"

namespace kit_headless {

// Writes the image rows top to bottom as 8-bit RGB, taking red from bits 16 to 23, green from bits
// 8 to 15 and blue from bits 0 to 7; the top byte is dropped. Returns false on bad arguments, a
// file that cannot be opened, a libpng error or a failing close.
bool write_png(const char* path, const std::uint32_t* pixels, int width, int height) {
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One row buffer of three bytes per pixel, reused for every row; a width of 640 gives 1920
  // bytes.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  volatile bool ok = false;  // survives libpng's longjmp on a write error
  // On a write error libpng longjmps back here with a nonzero value, which skips the rest so ok
  // stays false; a null info also skips writing.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // For 0xFF336699 the row gets 0x33, 0x66, 0x99.
        row[3 * x] = static_cast<png_byte>(src[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Reached on every path after fopen, success or error; info is passed only when it was created.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // fclose is evaluated before ok, so the file is closed even when writing failed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace kit_headless
