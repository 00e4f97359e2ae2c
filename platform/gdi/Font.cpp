// Font objects and the questions asked of the selected font.
#include "platform/gdi/Font.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FreeTypeFont.h"
#include "platform/gdi/GdiStockObjects.h"
#include "platform/kernel/CodePage.h"

// The font object keeps its own copy of the record, so the caller may reuse or free its LOGFONT at
// once. No face is opened here; that happens when the font is first measured or drawn.
HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return nullptr;
  LOGFONT copy = *font;
  // A name that fills all 32 bytes has no terminator of its own; cutting it to 31 characters gives
  // it one.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(GdiHandleTable::Add(std::make_unique<FontObject>(copy)));
}

BOOL GetLogFont(HGDIOBJ handle, LOGFONT* out) {
  GdiObject* object = GdiHandleTable::Find(handle);
  if (out == nullptr || object == nullptr || object->Kind() != GdiKind::Font) return FALSE;
  // Two classes answer GdiKind::Font, so the kind alone does not settle the type. What is not a
  // FontObject is taken for a StockFont without a check; a third class of this kind would need its
  // own branch.
  if (auto* font = dynamic_cast<FontObject*>(object))
    *out = font->logFont;
  else
    *out = StockFontLogFont(static_cast<StockFont*>(object)->stockId);
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out) {
  if (DcFromHandle(dc) == nullptr || out == nullptr) return FALSE;
  *out = SelectedFontInstance(dc).metrics;
  return TRUE;
}

int GetTextCharset(HDC dc) {
  if (DcFromHandle(dc) == nullptr) return DEFAULT_CHARSET;
  return CharsetOf(SelectedLogFont(dc));
}

int GetTextFace(HDC dc, int size, char* out) {
  if (DcFromHandle(dc) == nullptr) return 0;
  const std::string& name = SelectedFontInstance(dc).faceName;
  // The size asked for with a null buffer counts the terminator, while the count of a real copy
  // does not: "DejaVu Sans" answers 12 here, and a buffer of 6 receives "DejaV" and answers 5.
  if (out == nullptr) return int(name.size() + 1);
  if (size <= 0) return 0;
  const size_t n = std::min(name.size(), size_t(size - 1));
  std::memcpy(out, name.data(), n);
  out[n] = 0;
  return int(n);
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* out) {
  if (DcFromHandle(dc) == nullptr || out == nullptr || count < 0 || (text == nullptr && count > 0))
    return FALSE;
  const FontInstance& font = SelectedFontInstance(dc);
  LONG width = 0;
  const std::string_view bytes(text != nullptr ? text : "", size_t(count));
  // NextCodePoint moves `at` past the character it read, so the loop has no step of its own.
  // Kerning is not added.
  for (size_t at = 0; at < bytes.size();) width += GlyphOf(font, NextCodePoint(bytes, at)).advance;
  *out = {width, font.metrics.tmHeight};
  return TRUE;
}

BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* out) {
  if (DcFromHandle(dc) == nullptr || out == nullptr || first > last) return FALSE;
  const FontInstance& font = SelectedFontInstance(dc);
  for (UINT c = first; c <= last; ++c) {
    // Codes beyond the 8-bit set (two-byte characters) have no glyph of their own.
    const FontGlyph& g = GlyphOfByte(font, c < 256 ? c : font.metrics.tmDefaultChar);
    ABC& abc = out[c - first];
    // A glyph without ink, such as a space, puts its whole advance into abcC. Otherwise the three
    // parts add up to the advance: left 1, width 7 and advance 9 give 1, 7, 1. abcC turns negative
    // when the ink reaches past the advance.
    if (g.width == 0) {
      abc = {0, 0, g.advance};
    } else {
      abc.abcA = g.left;
      abc.abcB = UINT(g.width);
      abc.abcC = g.advance - g.left - g.width;
    }
  }
  return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* out) {
  if (DcFromHandle(dc) == nullptr || out == nullptr || first > last) return FALSE;
  const FontInstance& font = SelectedFontInstance(dc);
  // The advances of all 256 bytes are made with the instance, even at sizes whose images are not,
  // so the array can be read directly without GlyphOfByte.
  for (UINT c = first; c <= last; ++c)
    out[c - first] = font.glyphs[c < 256 ? c : font.metrics.tmDefaultChar].advance;
  return TRUE;
}

DWORD GetKerningPairs(HDC dc, DWORD count, KERNINGPAIR* out) {
  if (DcFromHandle(dc) == nullptr) return 0;
  const auto& pairs = KerningPairsOf(SelectedFontInstance(dc));
  if (out == nullptr) return DWORD(pairs.size());
  const DWORD n = std::min<DWORD>(count, DWORD(pairs.size()));
  std::copy(pairs.begin(), pairs.begin() + n, out);
  return n;
}

int EnumFonts(HDC dc, const char* face, FONTENUMPROC proc, LPARAM data) {
  if (DcFromHandle(dc) == nullptr || proc == nullptr) return 0;
  int answer = 1;
  for (const std::string& name : InstalledFaceNames()) {
    // The comparison is exact, case included. A name that matches nothing never reaches the
    // callback and leaves the answer at 1.
    if (face != nullptr && name != face) continue;
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      LOGFONT font{};
      font.lfHeight = 16;
      font.lfWeight = weight;
      font.lfCharSet = ANSI_CHARSET;
      font.lfOutPrecision = OUT_TT_PRECIS;
      std::strncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
      const FontInstance& instance = FontInstanceFor(font);
      // The family bits are kept and the pitch bit, whose sense is reversed in the metrics, is
      // translated: 0x27 (sans) becomes 0x22 and 0x36 (mono) becomes 0x31.
      font.lfPitchAndFamily = BYTE((instance.metrics.tmPitchAndFamily & 0xF0) |
                                   ((instance.metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
      answer = proc(&font, &instance.metrics, TRUETYPE_FONTTYPE, data);
      if (answer == 0) return 0;
      if (face == nullptr) break;  // one call per face
    }
  }
  return answer;
}
