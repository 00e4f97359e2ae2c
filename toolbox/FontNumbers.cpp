/*
 * Turns the current port's font number, style and size into a GDI font, and derives metrics,
 * character widths, kerning and script codes from it. Setters only record a value and mark the
 * port stale; the font is built when EnsurePortFont next runs, which the measuring functions call
 * first. One shared FontState holds the rotation, the installed-font list, the last metrics and
 * the width and kerning tables, so a later call overwrites what an earlier one returned by
 * reference. The character set of the system font decides how double-byte systems are treated.
 */
#include "toolbox/FontNumbers.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/FontServices.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/IniFlags.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr int kGetExtendedTextMetrics = 256;
constexpr int kGetExtentTable = 257;
constexpr int kShowRasterFontsFlag = 7;

// Shared by all ports. names and charsets run in parallel: entry n of both describes font number
// kInstalledFontBase + n, so they must be filled, cleared and reordered together.
struct FontState {
  int16_t rotation = 0;
  int16_t escapement = 0;
  std::optional<uint8_t> systemCharset;
  std::vector<std::string> names;
  std::vector<uint8_t> charsets;
  PortFontMetrics lastMetrics;
  FontWidthTable widthTable;
  bool widthTableMade = false;
  std::vector<KerningPairEntry> kerning;
};

FontState& State() {
  static FontState state;
  return state;
}

// Clears rotation and escapement too, so a caller that wants turned text must set those after the
// font number, style, mode and size, or they are lost.
void MarkStale() {
  FontState& state = State();
  state.rotation = 0;
  state.escapement = 0;
  GetCurrentPort()->fontStale = 1;
}

bool IsDoubleByteCharset(uint8_t charset) {
  return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

// Runs f with a device context in which the current port's font is selected.
template <class F>
void WithPortFontDC(F&& f) {
  // With a device context of its own, the port already has the font selected by BuildPortFont.
  // Without one, a screen context is borrowed, and its old font goes back before the release so
  // that the port's font is not left selected there.
  DrawingPort* port = GetCurrentPort();
  EnsurePortFont();
  HDC dc = port->pixels->dc;
  if (dc != nullptr) {
    f(dc);
    return;
  }
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = port->font != nullptr ? SelectObject(screen, port->font) : nullptr;
  f(screen);
  if (old != nullptr) SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
}

PortFontMetrics MetricsOf(HDC dc) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  PortFontMetrics m;
  // GDI counts the internal leading as part of the ascent. An ascent of 16 with 3 of internal
  // leading gives 13 here, but stays 16 for a double-byte set.
  const LONG internal = IsDoubleByteCharset(tm.tmCharSet) ? 0 : tm.tmInternalLeading;
  m.ascent = int16_t(tm.tmAscent - internal);
  m.descent = int16_t(tm.tmDescent);
  m.widMax = int16_t(tm.tmMaxCharWidth);
  m.leading = int16_t(tm.tmExternalLeading);
  m.charset = tm.tmCharSet;
  return m;
}

// Returning 1 keeps the enumeration going, so a skipped font must also answer 1; 0 would end the
// list early.
int InstalledFontEnumProc(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM) {
  FontState& state = State();
  // Names with '@' are the vertical variants of double-byte fonts. They stay out of the list
  // because BuildPortFont adds the '@' itself when the rotation asks for it.
  if (font->lfFaceName[0] == '@') return 1;
  if ((type & RASTER_FONTTYPE) && GetIniFlag(kShowRasterFontsFlag) == 0) return 1;
  const std::string name = font->lfFaceName;
  if (std::find(state.names.begin(), state.names.end(), name) != state.names.end()) return 1;
  // After the last name that compares lower or equal.
  size_t at = 0;
  for (size_t i = 0; i < state.names.size(); ++i)
    if (CompareTextLikeSystem(state.names[i].c_str(), name.c_str(), true) <= 0) at = i + 1;
  // Both inserts use the same position, which keeps the name and its character set paired. With
  // "Arial" and "Times" present, "Courier" compares above the first only, so it goes in at 1.
  state.names.insert(state.names.begin() + ptrdiff_t(at), name);
  state.charsets.insert(state.charsets.begin() + ptrdiff_t(at), font->lfCharSet);
  return 1;
}

}  // namespace

void SetPortFontNumber(int16_t number) {
  GetCurrentPort()->fontNumber = number;
  MarkStale();
}

void SetPortTextStyle(uint8_t style) {
  GetCurrentPort()->textStyle = style;
  MarkStale();
}

void SetPortTextMode(int16_t mode) {
  GetCurrentPort()->textMode = mode;
  MarkStale();
}

void SetPortTextSize(int16_t size) {
  GetCurrentPort()->textSize = size;
  MarkStale();
}

void SetTextRotationName(int16_t rotation) {
  State().rotation = rotation;
  GetCurrentPort()->fontStale = 1;
}

void SetTextEscapement(int16_t escapement) {
  State().escapement = escapement;
  GetCurrentPort()->fontStale = 1;
}

int16_t TextRotation() { return State().rotation; }
int16_t TextEscapement() { return State().escapement; }

uint8_t GetSystemFontCharset() {
  FontState& state = State();
  // The screen is asked once and the answer is kept for the run, unless OverrideSystemFontCharset
  // replaces it.
  if (!state.systemCharset) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    const int charset = GetTextCharset(screen);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    state.systemCharset = uint8_t(charset);
  }
  return *state.systemCharset;
}

void OverrideSystemFontCharset(uint8_t charset) { State().systemCharset = charset; }

// Numbers 998, 999 and 1 ask for a shared UI font first; the rest, or a null answer, go through a
// LOGFONT. The new font then replaces the port's old one, and the metrics are read from it at
// once.
void BuildPortFont(DrawingPort* port) {
  FontState& state = State();
  const int16_t number = port->fontNumber;
  const uint8_t style = port->textStyle;
  HFONT font = nullptr;
  if (number == 998) {
    font = GetUIFont((style & kTextBold) ? 6 : 7);
  } else if (number == 999) {
    int kind = 0;
    if ((style & kTextBold) && (style & kTextUnderline)) kind = 5;
    else if (style & kTextItalic) kind = 1;
    else if (style & kTextUnderline) kind = 3;
    else if (style & kTextBold) kind = 4;
    font = GetUIFont(kind);
  } else if (number == 1) {
    font = GetUIFont((style & kTextBold) ? 2 : 8);
  }
  // When no UI font comes back, number 1 still gets Helvetica below, but 998 and 999 match no
  // branch and raise the failure.
  if (font == nullptr) {
    LOGFONT lf{};
    // A negative height asks for the character height without internal leading, so text size 12
    // gives -12. A width of 0 lets GDI choose the natural one; condensed text of size 10 asks for
    // 10 * 8 / 10 = 8.
    lf.lfHeight = -port->textSize;
    lf.lfWidth = (style & kTextCondensed) ? port->textSize * 8 / 10 : 0;
    // In tenths of a degree. The rotation value does not turn the text here; it only selects the
    // '@' face further down.
    lf.lfEscapement = lf.lfOrientation = state.escapement;
    lf.lfWeight = (style & kTextBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & kTextItalic) ? 1 : 0;
    lf.lfUnderline = (style & kTextUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style & kTextStrikeOut) ? 1 : 0;
    lf.lfOutPrecision = OUT_CHARACTER_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    const bool doubleByte = GetSystemScriptCode() != 0;
    auto face = [&](const char* name, BYTE family) {
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfPitchAndFamily = family;
      std::strcpy(lf.lfFaceName, name);
    };
    if (number == 16401 || number == 16402) {
      // No face name is set, so GDI's font mapper chooses a face from the character set, pitch and
      // family.
      lf.lfCharSet = GetSystemFontCharset();
      lf.lfPitchAndFamily = number == 16401 ? 17 : 49;
    } else if (number >= kInstalledFontBase) {
      const int index = number - kInstalledFontBase;
      // The list must exist before the index is checked, since a font number can arrive before
      // anything has asked for the names.
      if (state.names.empty()) BuildInstalledFontList();
      if (index >= int(state.names.size())) RaiseFailure(kUnimplemented);
      lf.lfCharSet = state.charsets[size_t(index)];
      std::string name = state.names[size_t(index)];
      if (IsDoubleByteCharset(lf.lfCharSet) && state.rotation == kVerticalTextRotation) name = "@" + name;
      // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves a
      // terminating null even for a name that is cut.
      std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    } else if (doubleByte && number == 0) {
      lf.lfCharSet = GetSystemFontCharset();
    } else if (number == 0 || number == 1 || number == 3 || number == 21) {
      face("Helvetica", FF_SWISS);
    } else if (number == 4) {
      face("Modern", FF_MODERN);
    } else {
      RaiseFailure(kUnimplemented);
    }
    // On a double-byte system, sizes 1 to 11 are drawn at 12: size 9 gives -12 instead of -9.
    // Installed fonts and faces with character set 0 keep their requested size.
    if (doubleByte && number < kInstalledFontBase && lf.lfCharSet != 0 && port->textSize >= 1 &&
        port->textSize <= 11)
      lf.lfHeight = -12;
    font = CreateFontIndirect(&lf);
  }
  HDC dc = port->pixels->dc;
  if (dc != nullptr) {
    // The new font is selected before the old one is deleted, because GDI does not properly delete
    // an object that is still selected. The first font displaced belongs to the context and is
    // kept in savedFont; later ones were built here and are deleted, unless they are shared UI
    // fonts.
    HGDIOBJ displaced = SelectObject(dc, font);
    if (port->savedFont == kEmptyGdiSlot)
      port->savedFont = displaced;
    else if (!IsStockUIFont(displaced))
      DeleteObject(displaced);
  } else if (port->font != nullptr && !IsStockUIFont(port->font)) {
    DeleteObject(port->font);
  }
  port->font = font;
  port->fontStale = 0;
  if (dc != nullptr) {
    state.lastMetrics = MetricsOf(dc);
  } else {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    state.lastMetrics = MetricsOf(screen);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
}

void EnsurePortFont() {
  DrawingPort* port = GetCurrentPort();
  if (port != nullptr && (port->fontStale || port->font == nullptr)) BuildPortFont(port);
}

void BuildInstalledFontList() {
  FontState& state = State();
  // Font numbers are positions in this list, so a number obtained before a rebuild can mean
  // another font if the installed set has changed.
  state.names.clear();
  state.charsets.clear();
  HDC screen = GetDC(nullptr);
  EnumFonts(screen, nullptr, InstalledFontEnumProc, 0);
  ReleaseDC(nullptr, screen);
}

const std::vector<std::string>& InstalledFontNames() { return State().names; }

uint8_t InstalledFontCharset(int index) {
  const auto& charsets = State().charsets;
  // An index outside the list answers the system character set instead of failing, which also
  // covers a list not yet built.
  return index >= 0 && index < int(charsets.size()) ? charsets[size_t(index)] : GetSystemFontCharset();
}

// Answers the base plus the position, so the third name gives 5002. A name that is not found gives
// 1, the user-interface font.
int16_t FindFontNumberByName(const CountedString& name) {
  // The list is made on first use, as the port's font does.
  if (State().names.empty()) BuildInstalledFontList();
  const auto& names = State().names;
  const std::string wanted = name.ToString();
  for (size_t i = 0; i < names.size(); ++i)
    if (CompareTextLikeSystem(names[i].c_str(), wanted.c_str(), true) == 0)
      return int16_t(kInstalledFontBase + int(i));
  return 1;
}

void AppendFontNamesToMenu(void* menu, uint32_t type) {
  if (type != FourCC("FONT")) RaiseFailure(kUnimplemented);
  // Rebuilt on each call, so the menu shows the fonts installed now and its order matches the font
  // numbers.
  BuildInstalledFontList();
  auto& services = TheFontServices();
  if (!services.appendMenuItem) return;
  for (const std::string& name : State().names) services.appendMenuItem(menu, name.c_str());
}

void GetPortFontMetrics(PortFontMetrics& metrics) {
  WithPortFontDC([&](HDC dc) { metrics = MetricsOf(dc); });
}

const PortFontMetrics& LastBuiltFontMetrics() { return State().lastMetrics; }

// The result points to the table in FontState, not to a copy, so the widths hold only until the
// next call. Kerning pairs are collected in the same pass for CurrentKerningPairs and
// NewKernTableHandle.
void BuildFontWidthTable(FixedFontMetrics& out) {
  FontState& state = State();
  DrawingPort* port = GetCurrentPort();
  EnsurePortFont();
  PortFontMetrics metrics;
  GetPortFontMetrics(metrics);
  out.ascent = IntToFixed(metrics.ascent);
  out.descent = IntToFixed(metrics.descent);
  out.leading = IntToFixed(metrics.leading);
  out.widMax = IntToFixed(metrics.widMax);
  FontWidthTable& table = state.widthTable;
  table = FontWidthTable{};
  state.kerning.clear();
  // Widths are measured on a screen context, even when the port has its own. The old font is
  // restored before release.
  HDC desktop = GetDC(nullptr);
  HGDIOBJ old = port->font != nullptr ? SelectObject(desktop, port->font) : nullptr;
  auto supports = [&](int32_t escape) {
    return ExtEscape(desktop, QUERYESCSUPPORT, 4, &escape, 0, nullptr) > 0;
  };
  if (supports(kGetExtentTable) && supports(kGetExtendedTextMetrics)) {
    // The device's own tables; no device of this platform answers them.
    for (int i = 0; i < 256; ++i) table.widths[i] = 0;
  } else {
    const int extra = (port->textStyle & kTextOutline) ? 2 : 0;
    TEXTMETRIC tm{};
    GetTextMetrics(desktop, &tm);
    for (int i = 0; i < 256; ++i) {
      const char c = char(i);
      SIZE size{};
      GetTextExtentPoint32(desktop, &c, 1, &size);
      int width = size.cx;
      if (IsLeadByteOfCharset(uint8_t(i), tm.tmCharSet)) {
        // A lead byte gets half of the widest character, with odd bytes rounded up, so that
        // neighbouring codes add up to the full width. For a maximum of 15, byte 129 gets 8 and
        // byte 130 gets 7.
        const int half = (tm.tmMaxCharWidth + (i % 2)) / 2;
        if (half != 0) width = half;
      }
      table.widths[i] = IntToFixed(width + extra);
    }
    // The first call, without a buffer, only answers the number of pairs; the second fills an
    // array of that size.
    const DWORD n = GetKerningPairs(desktop, 0, nullptr);
    std::vector<KERNINGPAIR> pairs(n);
    if (n > 0) GetKerningPairs(desktop, n, pairs.data());
    for (const KERNINGPAIR& p : pairs)
      state.kerning.push_back({uint8_t(p.wFirst), uint8_t(p.wSecond), int16_t(p.iKernAmount)});
  }
  if (old != nullptr) SelectObject(desktop, old);
  ReleaseDC(nullptr, desktop);
  state.widthTableMade = true;
  out.widthTable = &table;
}

const std::vector<KerningPairEntry>& CurrentKerningPairs() { return State().kerning; }

// For scripts 1 to 3 this adds the entries of two neighbouring lead bytes, one odd and one even,
// which restores the full double-byte width that the table had split. Script -1 stands for the
// system's script.
Fixed GetScriptCharEntry(const FontWidthTable* table, int16_t script) {
  if (script == -1) script = GetSystemScriptCode();
  switch (script) {
    case 1: return table->widths[130] + table->widths[129];
    case 2:
    case 3: return table->widths[161] + table->widths[162];
    default: return table->widths[0];
  }
}

// Packs the kerning pairs into a new handle: 58 bytes of header, then 4 bytes for each pair, so 2
// pairs take 66 bytes. Answers null when there are no pairs or no memory.
MemoryHandle NewKernTableHandle(int16_t fontNumber) {
  FontState& state = State();
  if (state.kerning.empty()) {
    DrawingPort* port = GetCurrentPort();
    const int16_t saved = port->fontNumber;
    // Set directly rather than through SetPortFontNumber, which would clear rotation and
    // escapement. The number is put back afterwards and the port marked stale again, so the next
    // use rebuilds the caller's font.
    port->fontNumber = fontNumber;
    port->fontStale = 1;
    FixedFontMetrics metrics;
    BuildFontWidthTable(metrics);
    port->fontNumber = saved;
    port->fontStale = 1;
  }
  if (state.kerning.empty()) return nullptr;
  const int32_t count = int32_t(state.kerning.size());
  MemoryHandle handle = NewMemoryHandle(58 + 4 * count);
  if (handle == nullptr) return nullptr;
  auto* bytes = HandleData<uint8_t>(handle);
  std::memset(bytes, 0, size_t(58 + 4 * count));
  const int32_t offset = 52;
  std::memcpy(bytes + 20, &offset, 4);
  const int16_t style = GetCurrentPort()->textStyle, pairs = int16_t(count);
  std::memcpy(bytes + 54, &style, 2);
  std::memcpy(bytes + 56, &pairs, 2);
  for (int32_t i = 0; i < count; ++i) {
    const KerningPairEntry& p = state.kerning[size_t(i)];
    uint8_t* entry = bytes + 58 + 4 * i;
    entry[0] = p.first;
    entry[1] = p.second;
    // Rescales from thousandths to 4096ths, dropping the fraction: -100 becomes -409.
    const int16_t amount = int16_t(p.amount * 4096 / 1000);
    std::memcpy(entry + 2, &amount, 2);
  }
  MakeHandlePurgeable(handle);
  return handle;
}

uint8_t CharsetOfScript(int16_t script) {
  switch (script) {
    case 1: return 128;
    case 2: return 136;
    case 3: return 129;
    case 25: return 134;
    case -1: return GetSystemFontCharset();
    default: return 0;
  }
}

int16_t ScriptOfCharset(uint8_t charset) {
  switch (charset) {
    case 128: return 1;
    case 136: return 2;
    case 129: return 3;
    case 134: return 25;
    default: return 0;
  }
}

int16_t ScriptOfSystemFont() { return ScriptOfCharset(GetSystemFontCharset()); }

// 0 means the system font is not double-byte; BuildPortFont relies on that to choose its
// double-byte handling.
int16_t GetSystemScriptCode() {
  const int16_t script = ScriptOfSystemFont();
  return script == 1 || script == 2 || script == 3 || script == 25 ? script : 0;
}

int16_t ScriptCodeFromCodePage() {
  // Without an installed service the page is 1252, which gives script 0.
  const uint16_t page = TheFontServices().programCodePage ? TheFontServices().programCodePage() : 1252;
  switch (page) {
    case 932: return 1;
    case 936: return 25;
    case 949: return 3;
    case 950: return 2;
    default: return 0;
  }
}

int16_t ScriptCodeOfFont(int16_t number) {
  // Number 1 takes its script from the first name in the installed list, so the list must be built
  // first; otherwise the lookup would fall back to the system character set.
  if (number == 1) {
    if (State().names.empty()) BuildInstalledFontList();
    return ScriptOfCharset(InstalledFontCharset(0));
  }
  if (number == 16401 || number == 16402 || number < kInstalledFontBase)
    return ScriptOfCharset(GetSystemFontCharset());
  return ScriptOfCharset(InstalledFontCharset(number - kInstalledFontBase));
}

bool IsSystemFontShiftJis() { return GetSystemFontCharset() == 128; }

bool QueryFontScriptSetting(int16_t script, int16_t selector) {
  switch (selector) {
    case 4:
    // Selector 6 is accepted but answers false in every case. Selector 4 is true only for script 1
    // when the system character set is 128.
    case 6: return selector == 4 && script == 1 && GetSystemFontCharset() == 128;
    case 12: return CharsetOfScript(script) == GetSystemFontCharset();
    default: RaiseFailure(kUnimplemented);
  }
}

// Tells only whether a byte can start a two-byte character. The same values can also occur as
// second bytes, so text has to be scanned from a known character start.
bool IsLeadByteOfCharset(uint8_t byte, uint8_t charset) {
  switch (charset) {
    case 128: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 129:
    case 134:
    case 136: return byte >= 0xA1 && byte <= 0xFE;
    default: return false;
  }
}
