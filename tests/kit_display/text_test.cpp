// Text: "DejaVu Sans" at 16 px, the cell's top at y, the labels' widths as
// FreeType gives them, coverage blended and clipped.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "text.h"

namespace {

// Fixture for the text tests: SetUp opens the text engine before each test and TearDown closes it
// after, so each test starts from a fresh open.
class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    // ASSERT inside SetUp ends the test at once when opening fails, and the streamed cause shows
    // the reason text_open reported.
    ASSERT_TRUE(kit::text_open(font_file, cause)) << cause;
  }
  void TearDown() override { kit::text_close(); }

  // Returns a w by h surface with every pixel set to fill (black by default), so later loops can
  // count any pixel that differs from SURFACE_BLACK as ink. It uses EXPECT because gtest's ASSERT
  // cannot be used in a function that returns a value.
  kit::Surface blank(int w, int h, std::uint32_t fill = kit::SURFACE_BLACK) {
    kit::Surface s;
    EXPECT_TRUE(kit::surface_create(s, w, h));
    std::fill(s.pixels.begin(), s.pixels.end(), fill);
    return s;
  }

  // Handed to text_open in SetUp; later checked for the font's file name and passed to
  // freetype_advance as the reference font.
  std::string font_file;
};

// Pen advance straight from FreeType: hinted advances plus kerning.
int freetype_advance(const std::string& file, const char* text) {
  FT_Library lib;
  FT_Face face;
  // Returns -1 when FreeType cannot start or the face cannot be loaded, so the comparison in
  // LabelsAdvanceAsFreeTypeMeasures fails instead of passing on a missing font.
  if (FT_Init_FreeType(&lib) != 0) return -1;
  int pen = -1;
  if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
    // A width of 0 tells FreeType to use the height, so glyphs are sized 16 by 16 pixels.
    FT_Set_Pixel_Sizes(face, 0, 16);
    pen = 0;
    FT_UInt previous = 0;
    for (const char* p = text; *p; ++p) {
      // Each byte is taken as one character code, cast to unsigned char so bytes of 0x80 and above
      // map to 128 to 255 rather than to negative values.
      const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(*p));
      FT_Vector kern{};
      // Kerning applies only between a pair, so it is skipped for the first glyph (previous is 0)
      // and for faces without kerning. kern.x is 26.6 fixed point, and the shift drops the
      // fraction, as in 192 to 3 px.
      if (previous && FT_HAS_KERNING(face) &&
          FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0)
        pen += static_cast<int>(kern.x >> 6);
      // With default loading the advance is hinted, a whole multiple of 64 in 26.6 units, so the
      // shift gives exact pixels, as in 640 to 10.
      FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
      pen += static_cast<int>(face->glyph->advance.x >> 6);
      previous = index;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return pen;
}

struct Label {
  const char* text;
  int advance;  // measured on this font at 16 px
};

// The leading space in " 5k" is measured as part of the advance.
const Label LABELS[] = {
    {"FFT interval:", 98}, {"1024samples", 106}, {"[Hz]", 32}, {"[dB]", 33},
    {"-60", 26},           {" 5k", 24},          {"22k", 29},
};

TEST_F(Text, FontIsDejaVuSansWithBaselineFifteenBelowTheTop) {
  EXPECT_NE(font_file.find("DejaVuSans.ttf"), std::string::npos) << font_file;
  // The baseline lies 15 rows below the top y given to text_draw.
  EXPECT_EQ(kit::text_ascender(), 15);
}

TEST_F(Text, LabelsAdvanceAsFreeTypeMeasures) {
  for (const Label& l : LABELS) {
    SCOPED_TRACE(l.text);
    // Each label is checked twice: against the stored number and against the independent FreeType
    // measure, so a failure shows which side moved.
    EXPECT_EQ(kit::text_advance(l.text), l.advance);
    EXPECT_EQ(kit::text_advance(l.text), freetype_advance(font_file, l.text));
  }
}

// Every inked pixel must lie in rows Y to Y+18 and in columns X up to X+advance, with one column
// of slack past the advance. The inked count makes sure the label drew at all.
TEST_F(Text, LabelsStayInsideRowsYToYPlus18AndTheirAdvance) {
  constexpr int X = 10, Y = 20;
  for (const Label& l : LABELS) {
    SCOPED_TRACE(l.text);
    kit::Surface s = blank(200, 60);
    kit::text_draw(s, X, Y, 0xFFC0C0C0u, l.text);
    int inked = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        if (s.pixels[y * s.width + x] == kit::SURFACE_BLACK) continue;
        ++inked;
        EXPECT_GE(y, Y);
        EXPECT_LE(y, Y + 18);
        EXPECT_GE(x, X);
        EXPECT_LT(x, X + l.advance + 1);
      }
    }
    EXPECT_GT(inked, 0);
  }
}

// Descenders and '|' on a top of 20 must put the lowest ink at row 38: top 20 plus ascender 15
// plus 3.
TEST_F(Text, DescendersStayAboveRowYPlus19) {
  kit::Surface s = blank(100, 60);
  kit::text_draw(s, 5, 20, 0xFFFFFFFFu, "gjpqy|");
  int lowest = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.pixels[y * s.width + x] != kit::SURFACE_BLACK) lowest = y;
  EXPECT_EQ(lowest, 20 + 15 + 3);  // four rows below the baseline
}

TEST_F(Text, CoverageIsBlendedOverWhatIsThere) {
  // White on black leaves the coverage itself in each channel.
  kit::Surface coverage = blank(120, 30);
  // Drawn white on black, each of the low three bytes equals the coverage, so the low byte alone
  // serves as a.
  kit::text_draw(coverage, 2, 4, 0xFFFFFFFFu, "[dB] -60");
  const std::uint32_t background = 0xFF204060u, colour = 0xFFC08010u;
  kit::Surface s = blank(120, 30, background);
  kit::text_draw(s, 2, 4, colour, "[dB] -60");
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const int a = coverage.pixels[i] & 0xFF;
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = (background >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
      // Checks each of the low three bytes, leaving the top byte unchecked, with integer division
      // truncating toward zero. For byte 8: d=64, c=128, a=128 gives 64+8192/255=64+32=96. For
      // byte 0: d=96, c=16 gives 96-10240/255=96-40=56.
      ASSERT_EQ(static_cast<int>((s.pixels[i] >> shift) & 0xFF), d + (c - d) * a / 255);
    }
  }
}

// The same label drawn on a 120x30 surface and at a 64-pixel offset on a surface padded by 64 on
// every side must agree inside the small window, so clipping drops exactly the pixels outside.
// Places beyond 256 in x or 64 in y, such as (-500,-500) and (2000000000,3), are drawn only on the
// small surface.
TEST_F(Text, ClippingKeepsThePixelsInside) {
  const struct { int x, y; } places[] = {{-30, 5}, {90, 5}, {10, -9}, {10, 20}, {-500, -500}, {2000000000, 3}};
  constexpr int M = 64;
  for (auto p : places) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    kit::Surface small = blank(120, 30), big = blank(120 + 2 * M, 30 + 2 * M);
    kit::text_draw(small, p.x, p.y, 0xFFFFFF00u, "FFT interval:");
    if (std::abs(p.x) > M * 4 || std::abs(p.y) > M) continue;  // far away: only no crash
    kit::text_draw(big, p.x + M, p.y + M, 0xFFFFFF00u, "FFT interval:");
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x)
        ASSERT_EQ(small.pixels[y * 120 + x], big.pixels[(y + M) * big.width + x + M]);
  }
}

TEST_F(Text, BrokenUtf8IsDrawnNotSkippedOrOverrun) {
  // An 'A' followed by the first two bytes of a three-byte UTF-8 sequence with no third byte
  // before the terminator.
  const char broken[] = {'A', static_cast<char>(0xE2), static_cast<char>(0x82), 0};
  // A larger advance than 'A' alone means the stray bytes produce glyphs instead of being dropped.
  EXPECT_GT(kit::text_advance(broken), kit::text_advance("A"));
  // The two-byte UTF-8 form and the single byte 0xE4 must measure the same.
  EXPECT_EQ(kit::text_advance("\xC3\xA4"), kit::text_advance("\xE4"));  // a-umlaut either way
}

}  // namespace
