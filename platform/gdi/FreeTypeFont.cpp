// Font instances over FreeType: the face chosen for a description, its
// metrics from the face's OS/2 and post tables, and its glyphs rendered one
// bit deep.
#include "platform/gdi/FreeTypeFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FreeTypeCalls.h"
#include "platform/gdi/GdiStockObjects.h"
#include "platform/kernel/CodePage.h"

namespace {

uint32_t UnicodeOf(int byte) { return Windows1252CodePoint(static_cast<unsigned char>(byte)); }

// DejaVu Sans Condensed (package fonts-dejavu-extra) stands for the narrow
// sans-serif faces: those of Helvetica's widths and the program's own
// dialog faces, which DejaVu Sans draws about a tenth wider.
enum class Family { Sans, SansCondensed, Serif, Mono };

struct FaceFile {
  Family family;
  bool bold;
  const char* file;
};
// The order matters: when the wanted face is missing, BuildInstance walks this table from the top
// and takes the first acceptable face that opens.
constexpr FaceFile kFaceFiles[] = {
    {Family::Sans, false, "DejaVuSans.ttf"},   {Family::Sans, true, "DejaVuSans-Bold.ttf"},
    {Family::SansCondensed, false, "DejaVuSansCondensed.ttf"},
    {Family::SansCondensed, true, "DejaVuSansCondensed-Bold.ttf"},
    {Family::Serif, false, "DejaVuSerif.ttf"}, {Family::Serif, true, "DejaVuSerif-Bold.ttf"},
    {Family::Mono, false, "DejaVuSansMono.ttf"}, {Family::Mono, true, "DejaVuSansMono-Bold.ttf"},
};
// These names must lead FamilyFor back to the same family, because EnumFonts puts them into a
// LOGFONT and asks for its instance.
const char* FamilyName(Family f) {
  switch (f) {
    case Family::Serif: return "DejaVu Serif";
    case Family::Mono: return "DejaVu Sans Mono";
    case Family::SansCondensed: return "DejaVu Sans Condensed";
    default: return "DejaVu Sans";
  }
}

// An empty variable counts as unset. The fallback face has a fixed path and does not follow this
// folder.
std::string FontFolder() {
  const char* folder = std::getenv("LUMI_FONT_DIR");
  return folder != nullptr && *folder != 0 ? folder : "/usr/share/fonts/truetype/dejavu";
}

// The face that draws the letters the DejaVu faces lack (Chinese, Japanese,
// Korean), from the package the project installs with DejaVu.
constexpr const char* kFallbackFacePath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The library's calls; only reached once State() has loaded it and made a
// face with it.
const FreeTypeCalls& Ft() { return *LoadFreeType(); }

// Holds the library, the faces opened from it and the instances built on them. One FT_Face serves
// every size and slant of its file, so its current size and transform are shared state: whoever
// draws sets them first with SizeFace and clears the transform afterwards.
struct FreeTypeState {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;  // by file name; null when missing
  std::map<std::tuple<LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, std::string>,
           std::unique_ptr<FontInstance>>
      instances;
  FreeTypeState() {
    // The load is tested before Ft(), which dereferences the table unchecked. With a null library,
    // Open answers null for every file, so no later code reaches Ft() through a face.
    if (LoadFreeType() == nullptr || Ft().Init_FreeType(&library) != 0) library = nullptr;
  }
  FT_Face Face(const char* file) {
    auto it = faces.find(file);
    if (it != faces.end()) return it->second;
    // A failed open is stored as null too, so a missing file is tried only once.
    return faces[file] = Open(FontFolder() + "/" + file);
  }
  // Looks only among the faces already opened and opens none itself.
  bool IsCondensed(FT_Face face) const {
    for (const FaceFile& f : kFaceFiles)
      if (f.family == Family::SansCondensed)
        if (auto it = faces.find(f.file); it != faces.end() && it->second == face && face != nullptr) return true;
    return false;
  }
  // Null when the fallback face is not installed.
  FT_Face FallbackFace() {
    // The flag is needed because a null fallback alone could mean either not yet tried or not
    // installed.
    if (!fallbackTried) {
      fallbackTried = true;
      fallback = Open(kFallbackFacePath);
    }
    return fallback;
  }
  // The faces go before the library, since FT_Done_FreeType discards the faces it still owns and
  // their handles would then be dangling.
  ~FreeTypeState() {
    if (fallback != nullptr) Ft().Done_Face(fallback);
    for (auto& [name, face] : faces)
      if (face != nullptr) Ft().Done_Face(face);
    if (library != nullptr) Ft().Done_FreeType(library);
  }

 private:
  FT_Face Open(const std::string& path) {
    FT_Face face = nullptr;
    if (library == nullptr || Ft().New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
    return face;
  }
  FT_Face fallback = nullptr;
  bool fallbackTried = false;
};

FreeTypeState& State() {
  static FreeTypeState state;
  return state;
}

// The bound on the index also covers a name without a terminator, as a LOGFONT that did not pass
// through CreateFontIndirect may have.
std::string Lower(const char* name) {
  std::string s;
  for (size_t i = 0; i < LF_FACESIZE && name[i] != 0; ++i)
    s += char(std::tolower(static_cast<unsigned char>(name[i])));
  return s;
}

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The nearest DejaVu family for a face name and pitch-and-family byte.
Family FamilyFor(const LOGFONT& font) {
  // The order of the tests decides names that match several lists. "MS Sans Serif" holds both
  // "sans" and "serif" and must come out as Sans, so "sans" is tested before the serif names;
  // "DejaVu Sans Mono" and "DejaVu Sans Condensed" are caught before "sans" is tried.
  const std::string name = Lower(font.lfFaceName);
  for (const char* mono : {"mono", "courier", "fixedsys", "terminal", "consol", "lucida console",
                           "modern", "typewriter"})
    if (Has(name, mono)) return Family::Mono;
  for (const char* narrow : {"condensed", "narrow", "arial", "helvetica", "tgstock", "tgsmall"})
    if (Has(name, narrow)) return Family::SansCondensed;
  if (Has(name, "sans")) return Family::Sans;
  for (const char* serif : {"serif", "times", "roman", "georgia", "garamond", "palatino", "book",
                            "century", "bodoni", "schoolbook"})
    if (Has(name, serif)) return Family::Serif;
  // The pitch-and-family byte counts only when the name is empty; an unknown name is drawn with
  // Sans whatever the byte says.
  if (!name.empty()) return Family::Sans;
  const int family = font.lfPitchAndFamily & 0xF0;
  if (family == FF_ROMAN) return Family::Serif;
  if (family == FF_MODERN || (font.lfPitchAndFamily & 3) == FIXED_PITCH) return Family::Mono;
  return Family::Sans;
}

// Turns font design units into whole pixels, halves rounded away from zero: 1024 units at 13
// pixels with 2048 units per em are 6.5, which gives 7.
LONG Scale(LONG units, int ppem, int unitsPerEm) {
  return LONG(std::lround(double(units) * ppem / unitsPerEm));
}

// Renders the glyph of a face's glyph index at the face's current size;
// without the image, only its advance.
void RenderGlyph(FT_Face face, FT_UInt index, FontGlyph& glyph, bool image = true) {
  // The condensed faces' own hints break letters at dialog sizes (the dot of
  // a bold "i" joins its stem): FreeType's automatic hinter draws them.
  const FT_Int32 hinting = State().IsCondensed(face) ? FT_LOAD_FORCE_AUTOHINT : 0;
  // FT_LOAD_TARGET_MONO stays on without the image as well, so the advance measured first is
  // hinted like the one found when the image is made later. On failure the glyph is left as it
  // was.
  if (Ft().Load_Glyph(face, index, (image ? FT_LOAD_RENDER : 0) | FT_LOAD_TARGET_MONO | hinting) != 0) return;
  const FT_GlyphSlot slot = face->glyph;
  // FreeType gives advances in 64ths of a pixel; adding 32 before the shift rounds to the nearest:
  // 600 becomes 632 and then 9.
  glyph.advance = int((slot->advance.x + 32) >> 6);
  if (!image) return;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = int(bitmap.width);
  glyph.height = int(bitmap.rows);
  // The copy holds one byte per pixel, 0 or 1, with no padding between rows, unlike FreeType's
  // bitmap, whose rows are `pitch` bytes apart. The slot is overwritten by the face's next load,
  // so the pixels must be copied out now.
  glyph.bits.assign(size_t(glyph.width) * size_t(glyph.height), 0);
  for (int y = 0; y < glyph.height; ++y) {
    const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      // A mono bitmap packs eight pixels to a byte with the leftmost in the high bit: x = 10 reads
      // byte 1 with mask 0x20. Any other mode is read as one coverage byte per pixel, with ink
      // from 128 up.
      const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0
                                                               : row[x] >= 128;
      glyph.bits[size_t(y) * size_t(glyph.width) + size_t(x)] = ink ? 1 : 0;
    }
  }
}

void RenderGlyphs(FT_Face face, FontInstance& font) {
  // Larger fonts get only their advances here, which the metrics and text widths need; GlyphOfByte
  // makes each image when it is first asked for.
  const bool images = font.ppem <= kLargestEagerGlyphPixels;
  for (int c = 0; c < 256; ++c) {
    const uint32_t code = UnicodeOf(c);
    // Control codes and bytes without a code point use glyph 0, the face's missing-letter box.
    // That includes 0x1F, the default character of the metrics. GlyphOfByte must choose the same
    // way.
    RenderGlyph(face, code != 0 && c >= 0x20 ? Ft().Get_Char_Index(face, code) : 0, font.glyphs[size_t(c)], images);
    font.glyphImageMade[size_t(c)] = images;
  }
}

// Sets the face to an instance's size and slant.
void SizeFace(FT_Face face, const FontInstance& font) {
  // The caller must clear the transform when done. An upright font sets none, so a slant left
  // behind would show in the next upright font that shares the face.
  Ft().Set_Pixel_Sizes(face, FT_UInt(font.xppem), FT_UInt(font.ppem));
  if (font.logFont.lfItalic) {
    // The entries are 16.16 fixed point: 0x366A is about 0.21, so a point 10 pixels above the
    // baseline moves about 2 pixels to the right.
    FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};  // about 12 degrees
    Ft().Set_Transform(face, &shear, nullptr);
  }
}

// Chooses the face, fills in what follows from the description alone, then derives size, metrics
// and glyphs from the face. It does not return null: without a face the instance carries estimated
// metrics and a null face, which the glyph and kerning functions test for.
std::unique_ptr<FontInstance> BuildInstance(const LOGFONT& logFont) {
  auto font = std::make_unique<FontInstance>();
  font->logFont = logFont;
  Family family = FamilyFor(logFont);
  // The same limit of 600 splits the weights in the key of FontInstanceFor; the two must change
  // together.
  const bool bold = logFont.lfWeight >= 600;
  auto faceOf = [&](Family of) {
    for (const FaceFile& f : kFaceFiles)
      if (f.family == of && f.bold == bold) return State().Face(f.file);
    return FT_Face(nullptr);
  };
  FT_Face face = faceOf(family);
  // Without the condensed face, the plain one is the nearest.
  if (face == nullptr && family == Family::SansCondensed && (face = faceOf(Family::Sans)) != nullptr)
    family = Family::Sans;
  // Takes the first face in table order that shares either the weight or the family and can be
  // opened.
  if (face == nullptr)  // the nearest face there is
    for (const FaceFile& f : kFaceFiles)
      if (face == nullptr && (f.bold == bold || f.family == family)) face = State().Face(f.file);
  font->faceName = FamilyName(family);
  TEXTMETRIC& tm = font->metrics;
  tm.tmWeight = logFont.lfWeight == 0 ? FW_NORMAL : logFont.lfWeight;
  tm.tmItalic = logFont.lfItalic ? 1 : 0;
  tm.tmUnderlined = logFont.lfUnderline ? 1 : 0;
  tm.tmStruckOut = logFont.lfStrikeOut ? 1 : 0;
  tm.tmCharSet = CharsetOf(logFont);
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmPitchAndFamily = BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (family == Family::Mono ? 0 : TMPF_FIXED_PITCH) |
                             (family == Family::Serif ? FF_ROMAN : family == Family::Mono ? FF_MODERN : FF_SWISS));
  if (face == nullptr) {
    // Without a face, four fifths of the height go to the ascent: 16 gives 12 and 4. The descent
    // is the remainder, so the sum holds exactly.
    const int h = logFont.lfHeight == 0 ? 16 : std::abs(int(logFont.lfHeight));
    tm.tmHeight = h;
    tm.tmAscent = h * 4 / 5;
    tm.tmDescent = h - tm.tmAscent;
    return font;
  }
  const TT_OS2* os2 = static_cast<const TT_OS2*>(Ft().Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_Postscript* post = static_cast<const TT_Postscript*>(Ft().Get_Sfnt_Table(face, FT_SFNT_POST));
  const int upem = face->units_per_EM;
  const int winAscent = os2 != nullptr ? os2->usWinAscent : face->ascender;
  // FreeType's descender is negative below the baseline, while usWinDescent is positive, hence the
  // sign.
  const int winDescent = os2 != nullptr ? os2->usWinDescent : -face->descender;
  int ppem;
  // A negative height is the em size itself; a positive one is the whole cell and is scaled down
  // to an em. With 1900 units above and 500 below in an em of 2048, a cell of 16 gives 16 * 2048 /
  // 2400, or 14 pixels.
  if (logFont.lfHeight < 0)
    ppem = int(-logFont.lfHeight);
  else if (logFont.lfHeight > 0)
    ppem = int(std::lround(double(logFont.lfHeight) * upem / (winAscent + winDescent)));
  else
    ppem = 13;
  ppem = std::clamp(ppem, 1, kLargestFontPixels);
  // Kept at 1 or more because the width calculation below divides by it.
  const int naturalAverage = std::max<int>(1, int(Scale(os2 != nullptr ? os2->xAvgCharWidth : upem / 2, ppem, upem)));
  int xppem = ppem;
  // A requested average width stretches only the horizontal size: at 16 pixels with a natural
  // average of 8, a width of 10 gives 20.
  if (logFont.lfWidth > 0)
    xppem = std::clamp(int(std::lround(double(ppem) * logFont.lfWidth / naturalAverage)), 1, kLargestFontPixels);
  font->face = face;
  font->xppem = xppem;
  font->ppem = ppem;
  SizeFace(face, *font);
  tm.tmAscent = Scale(winAscent, ppem, upem);
  tm.tmDescent = Scale(winDescent, ppem, upem);
  // The height is the sum of two rounded parts, so that ascent and descent always fill the cell;
  // it can differ from the requested height by rounding.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - ppem);
  const LONG lineGap = Scale(face->height, ppem, upem) - tm.tmHeight;
  tm.tmExternalLeading = std::max<LONG>(0, lineGap);
  tm.tmAveCharWidth = logFont.lfWidth > 0 ? logFont.lfWidth : naturalAverage;
  if (post != nullptr) {
    // The table's position is negative below the baseline; the sign is turned so that the stored
    // offset counts downwards. Position and thickness are at least one pixel, so the line does not
    // vanish at small sizes.
    font->underlinePosition = std::max(1, int(Scale(-post->underlinePosition, ppem, upem)));
    font->underlineThickness = std::max(1, int(Scale(post->underlineThickness, ppem, upem)));
  }
  if (os2 != nullptr) {
    font->strikeoutPosition = std::max(1, int(Scale(os2->yStrikeoutPosition, ppem, upem)));
    font->strikeoutThickness = std::max(1, int(Scale(os2->yStrikeoutSize, ppem, upem)));
  }
  // Must run between SizeFace and the reset below, as the glyphs take the size and slant set on
  // the face. The widest advance is then read from the finished glyphs.
  RenderGlyphs(face, *font);
  Ft().Set_Transform(face, nullptr, nullptr);
  LONG widest = 0;
  for (int c = 0x20; c < 256; ++c) widest = std::max<LONG>(widest, font->glyphs[size_t(c)].advance);
  tm.tmMaxCharWidth = widest;
  return font;
}

}  // namespace

const FontInstance& FontInstanceFor(const LOGFONT& font) {
  FreeTypeState& state = State();
  // Fields that would not change the instance are folded or left out: weights fall into two
  // classes, the style flags into 0 or 1, and escapement, orientation, precision and quality are
  // not in the key. The last character carries the pitch and family bits; 0x22 gives '0' + 34,
  // which is 'R'.
  const auto key = std::make_tuple(font.lfHeight, font.lfWidth, font.lfWeight >= 600 ? 700L : 400L,
                                   BYTE(font.lfItalic != 0), BYTE(font.lfUnderline != 0),
                                   BYTE(font.lfStrikeOut != 0), font.lfCharSet,
                                   std::string(FamilyName(FamilyFor(font))) + "|" + Lower(font.lfFaceName) +
                                       char('0' + (font.lfPitchAndFamily & 0xF3) % 64));
  auto it = state.instances.find(key);
  // No entry is ever removed and each instance sits behind its own pointer, so the references
  // handed out, and the pointers FontObjects keep, stay valid as the map grows.
  if (it == state.instances.end()) it = state.instances.emplace(key, BuildInstance(font)).first;
  return *it->second;
}

const FontGlyph& GlyphOf(const FontInstance& font, char32_t code) {
  // A file name's character for a byte that names cannot hold inside the
  // program shows as that byte's character, as the name is on disk.
  code = ShownCodePoint(code);
  // The Windows-1252 set is made with the instance.
  if (code < 0x100) return GlyphOfByte(font, unsigned(code));
  // The bytes 0x80 to 0x9F mostly stand for code points above 0xFF, such as 0x80 for the euro sign
  // U+20AC, so they are found by searching backwards from the code.
  for (int byte = 0x80; byte < 0xA0; ++byte)
    if (Windows1252CodePoint(static_cast<unsigned char>(byte)) == code) return GlyphOfByte(font, unsigned(byte));
  auto it = font.moreGlyphs.find(code);
  if (it != font.moreGlyphs.end()) return it->second;
  // The entry is made before anything can fail, so a character that cannot be drawn is also
  // remembered and not tried again.
  FontGlyph& glyph = font.moreGlyphs[code];
  auto* face = static_cast<FT_Face>(font.face);
  if (face == nullptr) return glyph;
  FT_UInt index = Ft().Get_Char_Index(face, FT_ULong(code));
  // A letter the face lacks comes from the fallback face at the same size;
  // without it, the face's own box for a missing letter.
  if (index == 0)
    if (FT_Face fallback = State().FallbackFace())
      if (const FT_UInt other = Ft().Get_Char_Index(fallback, FT_ULong(code)); other != 0) {
        face = fallback;
        index = other;
      }
  // `face` may be the fallback by now; it too is shared between sizes, so it gets this font's size
  // and slant and is reset in the same way.
  SizeFace(face, font);
  RenderGlyph(face, index, glyph);
  Ft().Set_Transform(face, nullptr, nullptr);
  return glyph;
}

const FontGlyph& GlyphOfByte(const FontInstance& font, unsigned byte) {
  byte &= 0xFF;
  FontGlyph& glyph = font.glyphs[byte];
  if (font.glyphImageMade[byte]) return glyph;
  // Marked before the attempt, so a missing face or a failed rendering is not repeated on each
  // call.
  font.glyphImageMade[byte] = true;
  auto* face = static_cast<FT_Face>(font.face);
  if (face == nullptr) return glyph;
  const uint32_t code = UnicodeOf(int(byte));
  SizeFace(face, font);
  RenderGlyph(face, code != 0 && byte >= 0x20 ? Ft().Get_Char_Index(face, code) : 0, glyph);
  Ft().Set_Transform(face, nullptr, nullptr);
  return glyph;
}

const std::vector<KERNINGPAIR>& KerningPairsOf(const FontInstance& font) {
  if (font.kerningPairs) return *font.kerningPairs;
  // The list is stored before it is filled, so a face without kerning keeps an empty one and is
  // not examined again.
  std::vector<KERNINGPAIR>& pairs = font.kerningPairs.emplace();
  auto* face = static_cast<FT_Face>(font.face);
  if (face == nullptr || !FT_HAS_KERNING(face)) return pairs;
  // The face is shared by every size of it: set this instance's first.
  SizeFace(face, font);
  Ft().Set_Transform(face, nullptr, nullptr);
  std::array<FT_UInt, 256> index{};
  // Glyph indices are looked up once per byte, as the loops below visit 224 * 224 = 50176 pairs.
  for (int c = 0x20; c < 256; ++c) index[size_t(c)] = Ft().Get_Char_Index(face, UnicodeOf(c));
  for (int a = 0x20; a < 256; ++a)
    for (int b = 0x20; b < 256; ++b) {
      FT_Vector kern;
      const FT_UInt ia = index[size_t(a)], ib = index[size_t(b)];
      if (ia == 0 || ib == 0 || Ft().Get_Kerning(face, ia, ib, FT_KERNING_DEFAULT, &kern) != 0) continue;
      // Rounded from 64ths of a pixel like the advances, also for negative values: -70 gives -1.
      // Pairs that come to zero are left out, so the count covers only those that move a letter.
      const int amount = int((kern.x + 32) >> 6);
      if (amount != 0) pairs.push_back({WORD(a), WORD(b), amount});
    }
  return pairs;
}

// Opens the regular face of three families and lists those that are present; the condensed family
// is not listed. The list is fixed at the first call.
const std::vector<std::string>& InstalledFaceNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    for (Family f : {Family::Sans, Family::Mono, Family::Serif})
      for (const FaceFile& file : kFaceFiles)
        if (file.family == f && !file.bold && State().Face(file.file) != nullptr) found.push_back(FamilyName(f));
    return found;
  }();
  return names;
}

// The names are ordinary requests that FamilyFor resolves: "System" and "MS Sans Serif" lead to
// Sans and "Courier" to Mono. Height 16 is a cell height, while -11 is an em size.
LOGFONT StockFontLogFont(int stockId) {
  LOGFONT font{};
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = ANSI_CHARSET;
  switch (stockId) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      font.lfHeight = 16;
      font.lfWeight = FW_BOLD;
      font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      std::strcpy(font.lfFaceName, "System");
      break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      font.lfHeight = 16;
      font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      std::strcpy(font.lfFaceName, "Courier");
      break;
    default:  // ANSI_VAR_FONT, DEFAULT_GUI_FONT
      font.lfHeight = -11;
      font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      std::strcpy(font.lfFaceName, "MS Sans Serif");
      break;
  }
  return font;
}

const FontInstance& SelectedFontInstance(HDC hdc) {
  DeviceContext* dc = DcFromHandle(hdc);
  GdiObject* selected = dc != nullptr ? dc->SelectedFont() : nullptr;
  if (auto* font = dynamic_cast<FontObject*>(selected)) {
    // A FontObject remembers its instance, which spares building the key and searching the map on
    // later calls. Stock fonts search the map each time.
    if (font->instance == nullptr) font->instance = &FontInstanceFor(font->logFont);
    return *font->instance;
  }
  const auto* stock = dynamic_cast<StockFont*>(selected);
  // With no device context or no known font selected, the system font answers, so the result
  // always refers to a real instance.
  return FontInstanceFor(StockFontLogFont(stock != nullptr ? stock->stockId : SYSTEM_FONT));
}

// Chooses the font as SelectedFontInstance does but reads only its description, so no face is
// opened and no glyph rendered.
LOGFONT SelectedLogFont(HDC hdc) {
  DeviceContext* dc = DcFromHandle(hdc);
  GdiObject* selected = dc != nullptr ? dc->SelectedFont() : nullptr;
  if (auto* font = dynamic_cast<FontObject*>(selected)) return font->logFont;
  const auto* stock = dynamic_cast<StockFont*>(selected);
  return StockFontLogFont(stock != nullptr ? stock->stockId : SYSTEM_FONT);
}

BYTE CharsetOf(const LOGFONT& font) { return font.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.lfCharSet; }
