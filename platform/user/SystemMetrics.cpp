/*
 * Answers the sizes and colours of a fixed desktop look. Screen-dependent metrics are computed
 * from the virtual screen at each call, while the others are constants. Colours live in one table
 * beside a brush for each, and SetSysColors changes the two together, so GetSysColor and
 * GetSysColorBrush stay in step.
 */
#include "platform/user/SystemMetrics.h"

#include <array>

#include "platform/gdi/Brush.h"
#include "platform/gdi/VirtualScreen.h"

namespace {

// The standard colour scheme of the desktop.
constexpr std::array<COLORREF, kSystemColorCount> kDefaultColors = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(223, 223, 223),  // 3-D light
    RGB(0, 0, 0),        // tip text
    RGB(255, 255, 225),  // tip background
};

// The brushes are created once and their handles kept, so GetSysColorBrush hands out shared
// brushes that callers must not delete. The colours have their defaults before the constructor
// body reads them.
struct SystemColors {
  std::array<COLORREF, kSystemColorCount> colors = kDefaultColors;
  std::array<HGDIOBJ, kSystemColorCount> brushes{};
  SystemColors() {
    for (int i = 0; i < kSystemColorCount; ++i) {
      auto brush = std::make_unique<Brush>();
      brush->color = colors[size_t(i)];
      brushes[size_t(i)] = GdiHandleTable::Add(std::move(brush), true);
    }
  }
};

// Built on first use, so the brushes enter the handle table when a colour is first needed, not at
// static initialization.
SystemColors& Colors() {
  static SystemColors colors;
  return colors;
}

constexpr int kCaption = 18;
constexpr int kTaskBar = 28;

}  // namespace

int GetSystemMetrics(int index) {
  const int cx = VirtualScreen::Width(), cy = VirtualScreen::Height();
  switch (index) {
    case SM_CXSCREEN: return cx;
    case SM_CYSCREEN: return cy;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    // The caption height counts one pixel more than the 18 of the caption itself.
    case SM_CYCAPTION: return kCaption + 1;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return kCaption;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 13;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return kCaption;
    case SM_CXFULLSCREEN: return cx;
    // The client height of a full-screen window: on a screen 600 high, 600 - 18 - 28 = 554.
    // SystemParametersInfo works the task bar's height back out of this, so the terms must stay in
    // step.
    case SM_CYFULLSCREEN: return cy - kCaption - kTaskBar;
    // The extra 8 is the 4-pixel sizing frame on both sides, which a maximized window pushes past
    // the edges: 800 becomes 808.
    case SM_CXMAXIMIZED: return cx + 8;
    case SM_CYMAXIMIZED: return cy - kTaskBar + 8;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CMOUSEBUTTONS: return 2;
    case SM_DEBUG: case SM_SWAPBUTTON: case SM_MENUDROPALIGNMENT: case SM_DBCSENABLED: return 0;
    // An unknown index looks the same as a metric that is really 0.
    default: return 0;
  }
}

DWORD GetSysColor(int index) {
  // Black is also 0, so the answer does not reveal a bad index.
  if (index < 0 || index >= kSystemColorCount) return 0;
  return Colors().colors[size_t(index)];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSystemColorCount) return nullptr;
  return static_cast<HBRUSH>(Colors().brushes[size_t(index)]);
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* colors) {
  // A count of 0 succeeds even with null arrays.
  if (count < 0 || (count > 0 && (indices == nullptr || colors == nullptr))) return FALSE;
  SystemColors& system = Colors();
  for (int i = 0; i < count; ++i) {
    const int index = indices[i];
    // A bad index is skipped and the remaining pairs still apply.
    if (index < 0 || index >= kSystemColorCount) continue;
    // The mask drops the top byte and keeps plain RGB: 0x02C0C0C0 is stored as 0xC0C0C0.
    system.colors[size_t(index)] = colors[i] & 0xFFFFFF;
    // The brush is recoloured in place, so handles given out earlier paint in the new colour. No
    // window is repainted from here.
    if (auto* brush = GdiFind<Brush>(system.brushes[size_t(index)])) brush->color = colors[i] & 0xFFFFFF;
  }
  return TRUE;
}
