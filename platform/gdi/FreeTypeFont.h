#pragma once
// A font made ready for drawing: the DejaVu face chosen for a LOGFONT at its
// pixel size, with the metrics and the one-bit glyph images of the 256
// characters of the Windows-1252 set; the glyphs of other characters are made
// when they are first drawn. Instances are shared by every font object of the
// same description and live for the run.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"

// The largest pixel size a font is drawn at (the type tool reaches 9999);
// larger sizes draw at this one.
constexpr int kLargestFontPixels = 10000;
// Above this size the 8-bit set's glyph images are made when first drawn
// (their advances at once), as a glyph's image grows with the square of it.
constexpr int kLargestEagerGlyphPixels = 256;

struct FontGlyph {
  int advance = 0;  // pixels
  int left = 0;     // bitmap offset from the pen
  int top = 0;      // rows above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;  // one byte per pixel, 1 = ink
};

struct FontInstance {
  LOGFONT logFont{};
  std::string faceName;  // the DejaVu face used
  TEXTMETRIC metrics{};
  int underlinePosition = 1;  // rows below the baseline
  int underlineThickness = 1;
  int strikeoutPosition = 3;  // rows above the baseline
  int strikeoutThickness = 1;
  // By Windows-1252 byte; their images are those of GlyphOf, which makes
  // them when an instance of a large size has not yet.
  mutable std::array<FontGlyph, 256> glyphs;
  mutable std::array<bool, 256> glyphImageMade{};
  // Made when first asked for (KerningPairsOf): 50,000 look-ups a font.
  mutable std::optional<std::vector<KERNINGPAIR>> kerningPairs;
  // The face (none without font files) at its size, for the other glyphs.
  void* face = nullptr;
  int xppem = 0;
  int ppem = 0;
  mutable std::map<char32_t, FontGlyph> moreGlyphs;
};

// The glyph of a character (a Unicode code point).
const FontGlyph& GlyphOf(const FontInstance& font, char32_t code);
// The glyph of a byte of the 8-bit set, its image made.
const FontGlyph& GlyphOfByte(const FontInstance& font, unsigned byte);
// The pairs of the 8-bit set whose kerning at the instance's size is not 0.
const std::vector<KERNINGPAIR>& KerningPairsOf(const FontInstance& font);

// The instance for a description (never null: a face that is missing maps to
// the nearest one; without any font file every glyph is empty).
const FontInstance& FontInstanceFor(const LOGFONT& font);
// The DejaVu face names this platform knows, with whether each is present.
const std::vector<std::string>& InstalledFaceNames();

// The font object behind an HFONT made by CreateFontIndirect.
class FontObject : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::Font;
  explicit FontObject(const LOGFONT& font) : GdiObject(kKind), logFont(font) {}
  LOGFONT logFont;
  const FontInstance* instance = nullptr;  // made on first use
};

// The font selected into a device context, stock fonts included.
const FontInstance& SelectedFontInstance(HDC dc);
// Its description alone (nothing is made ready for drawing).
LOGFONT SelectedLogFont(HDC dc);
// The character set a font made from a description has.
BYTE CharsetOf(const LOGFONT& font);
// The LOGFONT a stock font stands for.
LOGFONT StockFontLogFont(int stockId);
