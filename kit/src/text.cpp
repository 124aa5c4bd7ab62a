/*
 * Measures and draws UTF-8 text in one font, which fontconfig must find under the exact family
 * name and FreeType opens at a fixed pixel size. text_open builds the shared library, face and
 * fontconfig state, and text_close tears all of it down along with the glyph cache. Until a face
 * is open, measuring returns 0 and drawing does nothing. Both share one walk over the string that
 * decodes code points, fetches cached glyphs and adds kerning.
 */
#include "text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <unordered_map>
#include <vector>

namespace kit {
namespace {

// One rendered code point, cached per open face; coverage holds width*rows bytes with the bitmap's
// row padding removed.
struct Glyph {
  FT_UInt index = 0;
  int advance = 0;  // whole pixels (hinted)
  int left = 0;     // bitmap origin relative to the pen and the baseline
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<unsigned char> coverage;
};

FT_Library library = nullptr;
FT_Face face = nullptr;
bool fc_started = false;
std::unordered_map<std::uint32_t, Glyph> glyphs;

// Failures are cached too: a glyph that cannot be loaded or rendered keeps zero size and advance,
// so it draws nothing and is never retried.
const Glyph* glyph_for(std::uint32_t code) {
  auto it = glyphs.find(code);
  if (it != glyphs.end()) return &it->second;
  Glyph g;
  g.index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // FreeType positions are 26.6 fixed point; dropping six bits gives whole pixels, e.g. 576
    // becomes 9.
    g.advance = static_cast<int>(slot->advance.x >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int r = 0; r < g.rows; ++r) {
      // Rows are copied one at a time because the bitmap's pitch can exceed its width or be
      // negative.
      const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
      std::memcpy(g.coverage.data() + static_cast<std::size_t>(r) * g.width, src, g.width);
    }
  }
  return &glyphs.emplace(code, std::move(g)).first->second;
}

// Decodes one UTF-8 sequence; a byte that starts no valid sequence stands
// for itself (Latin-1), so no input is ever skipped silently or overrun.
std::uint32_t next_code(const unsigned char*& p) {
  const unsigned char c = *p;
  // Lead bytes set the continuation count: 0xC2-0xDF one, 0xE0-0xEF two, 0xF0-0xF7 three; every
  // other byte is then sent back to single-byte handling.
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
  if (c < 0xC2 || c >= 0xF8) extra = 0;
  // 0x3F >> extra keeps the lead's payload bits; for C3 A9 that is 0x03, then (0x03 << 6) | 0x29
  // gives 0xE9.
  std::uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    // Any non-continuation byte, including the terminating NUL, ends the check before anything
    // past it is read; only the lead byte is then consumed.
    if ((p[k] & 0xC0) != 0x80) {
      ++p;
      return c;
    }
    code = (code << 6) | (p[k] & 0x3F);
  }
  p += 1 + extra;
  return code;
}

int kerning(FT_UInt previous, FT_UInt current) {
  // Index 0 marks the first character, and also any character that follows one the font lacks.
  if (!previous || !FT_HAS_KERNING(face)) return 0;
  FT_Vector delta;
  if (FT_Get_Kerning(face, previous, current, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return static_cast<int>(delta.x >> 6);
}

// Walks the string: calls place(glyph, pen_x) for each character.
template <typename Place>
int layout(const char* utf8, Place place) {
  int pen = 0;
  FT_UInt previous = 0;
  for (auto p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    const Glyph* g = glyph_for(next_code(p));
    pen += kerning(previous, g->index);
    place(*g, pen);
    pen += g->advance;
    previous = g->index;
  }
  return pen;
}

bool family_matches(FcPattern* match) {
  FcChar8* family = nullptr;
  // A font can list several family names, so each one is compared exactly; a near-miss counts as a
  // substitute.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(family), FONT_FAMILY) == 0) return true;
  }
  return false;
}

// The font file fontconfig has for the family, or false when it only offers
// a substitute (whose metrics would move every label).
bool find_font(std::string& file, int& index, std::string& cause) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(FONT_FAMILY));
  if (!pattern) {
    cause = "fontconfig cannot parse the font name";
    return false;
  }
  // Config and default substitution must complete the pattern before FcFontMatch can rank fonts
  // against it.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  bool found = false;
  FcChar8* path = nullptr;
  if (!match) {
    cause = std::string("fontconfig finds no font for \"") + FONT_FAMILY + "\"";
  } else if (!family_matches(match)) {
    FcChar8* family = nullptr;
    FcPatternGetString(match, FC_FAMILY, 0, &family);
    cause = std::string("font \"") + FONT_FAMILY + "\" is not installed (fontconfig offers \"" +
            (family ? reinterpret_cast<const char*>(family) : "?") +
            "\"; install fonts-dejavu-core)";
  } else if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) {
    cause = "fontconfig gives no file for the font";
  } else {
    file = reinterpret_cast<const char*>(path);
    // The index picks a face inside a collection file; without one, the first face is used.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found = true;
  }
  if (match) FcPatternDestroy(match);
  return found;
}

}  // namespace

bool text_open(std::string& file, std::string& cause) {
  text_close();
  if (!FcInit()) {
    cause = "fontconfig cannot start";
    return false;
  }
  fc_started = true;
  int index = 0;
  if (!find_font(file, index, cause)) {
    text_close();
    return false;
  }
  if (FT_Init_FreeType(&library) != 0) {
    // Nulling the handle keeps text_close from freeing something FreeType never set.
    library = nullptr;
    cause = "FreeType cannot start";
  } else if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
    face = nullptr;
    cause = "FreeType cannot open " + file;
  } else if (FT_Set_Pixel_Sizes(face, 0, FONT_PIXEL_SIZE) != 0) {
    cause = "FreeType cannot size " + file;
  } else {
    return true;
  }
  text_close();
  return false;
}

void text_close() {
  // The cache goes first, as its glyph indices and metrics come from the face being closed.
  glyphs.clear();
  if (face) FT_Done_Face(face);
  face = nullptr;
  if (library) FT_Done_FreeType(library);
  library = nullptr;
  if (fc_started) FcFini();
  fc_started = false;
}

int text_ascender() { return face ? static_cast<int>(face->size->metrics.ascender >> 6) : 0; }

int text_advance(const char* utf8) {
  if (!face) return 0;
  return layout(utf8, [](const Glyph&, int) {});
}

void text_draw(Surface& s, int x, int y, std::uint32_t colour, const char* utf8) {
  if (!face) return;
  // long long keeps offsets added to extreme x and y from overflowing int.
  const long long baseline = static_cast<long long>(y) + text_ascender();
  layout(utf8, [&](const Glyph& g, int pen) {
    const long long gx = static_cast<long long>(x) + pen + g.left;
    const long long gy = baseline - g.top;
    for (int r = 0; r < g.rows; ++r) {
      const long long py = gy + r;
      if (py < 0 || py >= s.height) continue;
      std::uint32_t* row = s.pixels.data() + py * s.width;
      const unsigned char* cov = g.coverage.data() + static_cast<std::size_t>(r) * g.width;
      for (int c = 0; c < g.width; ++c) {
        const long long px = gx + c;
        const int a = cov[c];
        if (a == 0 || px < 0 || px >= s.width) continue;
        std::uint32_t d = row[px], out = 0;
        // All four channels blend, alpha included; e.g. dst 0, colour 255 and coverage 128 give
        // 128, and coverage 255 gives the colour exactly.
        for (int shift = 0; shift < 32; shift += 8) {
          const int dc = (d >> shift) & 0xFF, cc = (colour >> shift) & 0xFF;
          out |= static_cast<std::uint32_t>(dc + (cc - dc) * a / 255) << shift;
        }
        row[px] = out;
      }
    }
  });
}

}  // namespace kit
