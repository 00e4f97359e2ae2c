/*
 * Makes and shares the nine fonts of the interface. The first GetProgramUIFont call with a kind of
 * 0 or more builds the set: the font file beside the program is added, then faces are chosen by
 * the edition's code and by whether that file brought any fonts. A negative kind deletes the set
 * and removes the file, and a later request builds it anew. The adder must be set before the first
 * request, since building calls it.
 */
#include "appframe/UiFonts.h"

#include <array>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/Win32Services.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/FontServices.h"
#include "toolbox/PortServices.h"
#include "toolbox/ResourceManager.h"

namespace {

// By index: 8 large, 2 large bold, 0 and 7 small, 1 small italic, 3 small underlined, 4 and 6
// small bold, 5 small bold underlined.
std::array<HFONT, 9> gFonts{};
// Set even when a font could not be made, so a null slot is not retried until the set is deleted.
bool gMade = false;
int gFontFilesAdded = 0;
// Outside the set: DeleteSet leaves it alone and IsProgramUIFont does not know it.
HFONT gScriptFont = nullptr;
FontFileAdder gAdder = nullptr;

BOOL CALLBACK_Broadcast(HWND window, LPARAM) {
  SendMessage(window, WM_FONTCHANGE, 0, 0);
  return TRUE;
}

void BroadcastFontChange() { EnumWindows(&CALLBACK_Broadcast, 0); }

BYTE CharsetOfSystemScript() {
  switch (GetSystemScriptCode()) {
    case 1: return SHIFTJIS_CHARSET;
    case 2: return CHINESEBIG5_CHARSET;
    case 3: return HANGUL_CHARSET;
    case 25: return GB2312_CHARSET;
    default: return ANSI_CHARSET;
  }
}

void MakeSet() {
  HDC screen = GetDC(nullptr);
  (void)GetDeviceCaps(screen, 90 /* LOGPIXELSY */);
  ReleaseDC(nullptr, screen);
  const int16_t edition = ScriptCodeFromCodePage();
  const bool doubleByte = edition != 0;
  // The small face is 10 pixels on western editions, the size the layouts
  // give the small interface font (the credits' text size 10 under a title
  // line 12 pixels high, thumbnail captions in 12-pixel cells). A height of
  // -9 asks for the bitmap face of a font file beside the program, drawn only
  // at its own design size; the scalable faces there are take it literally
  // and shrink every small text below its layout.
  const LONG smallHeight = doubleByte ? -12 : -10;
  // Added before any face is asked for by name below, because GDI substitutes another font for a
  // face it does not know yet.
  gFontFilesAdded = gAdder != nullptr ? gAdder(GetFontFilePath(), true) : 0;
  BroadcastFontChange();
  UIFontForScript();

  LOGFONT large{}, small{};
  large.lfHeight = -12;
  small.lfHeight = smallHeight;
  for (LOGFONT* lf : {&large, &small}) {
    lf->lfWeight = FW_NORMAL;
    lf->lfCharSet = ANSI_CHARSET;
    lf->lfPitchAndFamily = VARIABLE_PITCH;
  }
  if (!doubleByte) {
    if (gFontFilesAdded > 0) {
      std::strcpy(large.lfFaceName, "TGStock2");
      std::strcpy(small.lfFaceName, "TGSmall");
      large.lfQuality = small.lfQuality = DRAFT_QUALITY;
    } else {
      std::strcpy(large.lfFaceName, "Arial");
      std::strcpy(small.lfFaceName, "Arial");
      large.lfQuality = small.lfQuality = PROOF_QUALITY;
    }
  } else {
    // The edition's face, written in its code page.
    const char* face = "";
    BYTE charset = ANSI_CHARSET;
    switch (edition) {
      case 1: face = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"; charset = SHIFTJIS_CHARSET; break;
      case 2: face = "\xb2\xd3\xa9\xfa\xc5\xe9"; charset = CHINESEBIG5_CHARSET; break;
      case 3: face = "\xb5\xb8\xbf\xf2\xc3\xbc"; charset = HANGUL_CHARSET; break;
      default: face = "\xcb\xce\xcc\xe5"; charset = GB2312_CHARSET; break;
    }
    for (LOGFONT* lf : {&large, &small}) {
      std::strncpy(lf->lfFaceName, face, LF_FACESIZE - 1);
      lf->lfCharSet = charset;
      if (gFontFilesAdded > 0) {
        lf->lfQuality = PROOF_QUALITY;
      } else {
        lf->lfQuality = DRAFT_QUALITY;
        lf->lfPitchAndFamily = BYTE(lf->lfPitchAndFamily | FF_MODERN);
      }
    }
  }
  // Double-byte editions get no bold, so kind 2 looks like kind 8 there and 4 like 0.
  const LONG bold = doubleByte ? FW_NORMAL : FW_BOLD;
  auto make = [](LOGFONT lf) { return CreateFontIndirect(&lf); };
  gFonts[8] = make(large);
  LOGFONT f = large;
  f.lfWeight = bold;
  gFonts[2] = make(f);
  gFonts[0] = make(small);
  gFonts[7] = make(small);
  f = small;
  f.lfWeight = bold;
  gFonts[4] = make(f);
  f = small;
  f.lfItalic = 1;
  gFonts[1] = make(f);
  f = small;
  f.lfUnderline = 1;
  gFonts[3] = make(f);
  // f still carries the underline of kind 3, so this is bold and underlined; clearing the
  // underline leaves plain bold for kind 6.
  f.lfWeight = bold;
  gFonts[5] = make(f);
  f.lfUnderline = 0;
  gFonts[6] = make(f);
  gMade = true;
}

void DeleteSet() {
  // Fonts go before the file they may come from. Nulling the slots keeps IsProgramUIFont from
  // matching a handle value that Windows may reuse.
  for (HFONT& font : gFonts) {
    if (font != nullptr) DeleteObject(font);
    font = nullptr;
  }
  if (gAdder != nullptr && gFontFilesAdded > 0) gAdder(GetFontFilePath(), false);
  gFontFilesAdded = 0;
  BroadcastFontChange();
  gMade = false;
}

}  // namespace

HFONT GetProgramUIFont(int kind) {
  if (kind < 0) {
    if (gMade) DeleteSet();
    return nullptr;
  }
  if (!gMade) MakeSet();
  // A kind above 8 gets the large bold font.
  if (kind > 8) kind = 2;
  return gFonts[size_t(kind)];
}

// Unlike GetProgramUIFont it never builds the set: null comes back before the first build and
// after deletion.
HFONT UIFontKind(int kind) {
  if (kind < 0 || kind > 8) return nullptr;
  return gFonts[size_t(kind)];
}

bool IsProgramUIFont(HGDIOBJ font) {
  // Needed because empty slots are null and would match.
  if (font == nullptr) return false;
  for (HFONT f : gFonts)
    if (f == font) return true;
  return false;
}

HFONT UIFontForScript() {
  if (gScriptFont == nullptr) {
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = CharsetOfSystemScript();
    gScriptFont = CreateFontIndirect(&lf);
  }
  return gScriptFont;
}

// A height of 16 and an average width of 7 pack to 16 << 16 | 7 = 1048583.
int32_t GetFontMetricsPacked(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return int32_t((uint32_t(tm.tmHeight) << 16) | (uint32_t(tm.tmAveCharWidth) & 0xFFFF));
}

int32_t GetTextExtentPacked(HFONT font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return int32_t((uint32_t(size.cy) << 16) | (uint32_t(size.cx) & 0xFFFF));
}

std::string GetFontFilePath() {
  char path[1024] = {};
  GetModuleFileName(nullptr, path, sizeof path);
  std::string s = path;
  const size_t dot = s.find_last_of('.');
  const size_t slash = s.find_last_of("\\/");
  // Only a dot after the last slash starts an extension: C:\App.v1\Tool becomes
  // C:\App.v1\Tool.fon, not C:\App.fon.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
  return s + ".fon";
}

// Tries prefixes from the longest, at most 256 bytes, down to the first that fits beside the mark.
// With width 100 and a mark of 9, room is 91 and the prefix must be 90 or narrower. If none fits,
// one byte is kept, so the result can exceed the width.
bool TruncateTextToWidth(HDC dc, std::string& text, int width) {
  auto extent = [&](const std::string& s) {
    SIZE size{};
    GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &size);
    return int(size.cx);
  };
  if (extent(text) <= width) return false;
  char mark[17] = {};
  LoadString(FirstResourceLibrary(), GetSystemScriptCode() != 0 ? 81 : 80, mark, sizeof mark);
  const int room = width - extent(mark);
  size_t keep = 1;
  const size_t most = std::min<size_t>(text.size(), 256);
  for (size_t n = most; n >= 1; --n) {
    if (extent(text.substr(0, n)) < room) {
      keep = n;
      break;
    }
  }
  text = text.substr(0, keep) + mark;
  return true;
}

void SetFontFileAdder(FontFileAdder adder) { gAdder = adder; }

// The services receive functions, not handles, so registering makes no font; the set is built when
// uiFont is first asked for one.
void RegisterUIFonts() {
  FontServices& services = TheFontServices();
  services.uiFont = [](int kind) { return GetProgramUIFont(kind); };
  services.isUIFont = [](HFONT font) { return IsProgramUIFont(font); };
  services.programCodePage = [] { return GetVersionCodePage(); };
  // Ports never delete the shared fonts.
  DrawingPortServices().isSharedUIFont = [](HFONT font) { return IsProgramUIFont(font); };
}
