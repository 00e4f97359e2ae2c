#pragma once
// What the dialog controls ask of the layers above the framework: the menus
// of popups (the menu manager's records, opaque here), the UI bitmaps and 3-D
// frames and the font of the system's script from the application frame, the offscreen
// buffers of the buffered controls from the image windows. They fill these
// in at start-up; until then a popup has no menu and the glyphs draw nothing.
#include <cstdint>
#include <functional>

#include "platform/gdi/GdiTypes.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/CountedString.h"

using PopupMenuRef = void*;
class TAdorner;
class TView;

struct ControlServices {
  // ---- Menus of popups ----
  std::function<PopupMenuRef(int16_t menuId)> menuById;
  std::function<HMENU(PopupMenuRef menu)> menuHandle;
  std::function<int16_t(PopupMenuRef menu)> menuId;
  std::function<void(PopupMenuRef menu, CountedString& title)> menuTitle;
  std::function<int(PopupMenuRef menu)> menuItemCount;
  std::function<void(PopupMenuRef menu, int position, CountedString& text)> menuItemText;
  // The command of a 1-based item of a menu by id.
  std::function<int32_t(int16_t menuId, int position)> commandOfMenuItem;
  std::function<void(PopupMenuRef menu)> disposeMenu;
  // A copy of a menu for one popup alone (null when it cannot be made).
  std::function<PopupMenuRef(PopupMenuRef menu)> duplicateMenu;
  // Holds (+1) or lets go of (-1) a menu that popups share: a held menu is
  // not disposed of, whoever asks.
  std::function<void(PopupMenuRef menu, int delta)> holdMenu;
  // Item edits of a popup's menu (1-based positions).
  std::function<void(PopupMenuRef menu, int position, bool enabled)> enableMenuItem;
  std::function<void(PopupMenuRef menu, const CountedString& text)> appendMenuItem;
  std::function<void(PopupMenuRef menu, int position)> removeMenuItem;
  std::function<void(PopupMenuRef menu, int position, const CountedString& text)> setMenuItemText;
  // Empties a combo box and fills it from the menu, selecting the checked item.
  std::function<void(HWND combo, HMENU menu)> fillComboFromMenu;
  // The first 0-based position from start whose state has a bit of the mask (-1: none).
  std::function<int(HMENU menu, int start, UINT mask)> findMenuItemWithState;
  std::function<void(HMENU menu)> uncheckAllMenuItems;
  // ---- Drawing ----
  // A UI bitmap of the application frame's table at a point (answers height << 16 | width).
  std::function<int32_t(int index, HDC dc, int x, int y, DWORD rop, bool masked)> drawUIBitmap;
  // Its size: height << 16 | width (0: none).
  std::function<int32_t(int index)> uiBitmapSize;
  std::function<void(HDC dc, const RECT& rect, bool pressed, int thickness, bool fill, bool uiGrey)>
      drawButtonFrame;
  std::function<void(HDC dc, const RECT& rect)> drawDottedFrame;
  // The UI font of the system's script (double-byte systems).
  std::function<HFONT()> scriptUIFont;
  // ---- Offscreen drawing ----
  // A new owned 'buff' adorner that draws a view through an offscreen buffer
  // (depth code 1, or 0 for the screen's depth; keep limit -1: no limit;
  // owner none: the view it is attached to). Without one the controls draw
  // straight into their window.
  std::function<TAdorner*(int16_t depthCode, int32_t keepLimit, TView* owner)> newViewBuffer;
};

ControlServices& GetControlServices();
