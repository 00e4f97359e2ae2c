/*
 * Draws and runs a button whose whole state lives in its window bytes: font, two bitmap numbers,
 * pressed bit and bitmap position. Messages reach the handler through BitmapButtonWindowProc; they
 * change the bytes and ask for a repaint, and Paint reads the bytes back. The style decides how a
 * click works. A plain picture ignores it, a notify-at-press button tells its parent at once and
 * leaves its own state alone, and the others follow the mouse under capture and notify on a
 * release inside.
 */
#include "appframe/BitmapButton.h"

#include <cstdint>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"
#include "appframe/EventFailures.h"
#include "appframe/UiBitmaps.h"
#include "appframe/Win32Services.h"

namespace {

// Window bytes.
constexpr int kFontSlot = 0;
// The slots fill the 14 bytes of kBitmapButtonWindowExtra without a gap: 4 for the font, words at
// 4, 6 and 8, and a long at 10 to 13. A new slot needs a larger constant there.
constexpr int kNormalSlot = 4;
constexpr int kPressedSlot = 6;
constexpr int kStateSlot = 8;
constexpr int kPositionSlot = 10;
constexpr WORD kPressedBit = 0x8000;
// GetWindowText cuts a longer caption to this many characters, as Paint's buffer has one more byte
// for the end.
constexpr int kCaptionMax = 31;

DWORD StyleOf(HWND window) { return DWORD(GetWindowLong(window, GWL_STYLE)); }

bool IsPressed(HWND window) { return (GetWindowWord(window, kStateSlot) & kPressedBit) != 0; }

// True when the state changed.
bool StorePressed(HWND window, bool pressed) {
  const WORD state = GetWindowWord(window, kStateSlot);
  const WORD next = pressed ? WORD(state | kPressedBit) : WORD(state & ~kPressedBit);
  // Callers repaint only on a change, so moving the mouse within the button does not redraw it
  // again and again.
  if (next == state) return false;
  SetWindowWord(window, kStateSlot, next);
  return true;
}

bool IsClassNamed(HWND window, const char* name) {
  char buffer[32] = {};
  if (window == nullptr || GetClassName(window, buffer, sizeof buffer) == 0) return false;
  return std::strcmp(buffer, name) == 0;
}

bool InDialog(HWND window) { return IsClassNamed(GetParent(window), kDialogClassName); }

// The button's own font comes first, then the parent's. With neither, the answer is null and Paint
// keeps the font the device context has.
HFONT FontOf(HWND window) {
  if (HFONT own = reinterpret_cast<HFONT>(GetWindowLongPtr(window, kFontSlot))) return own;
  HWND parent = GetParent(window);
  return parent ? reinterpret_cast<HFONT>(SendMessage(parent, WM_GETFONT, 0, 0)) : nullptr;
}

// A bitmap size packs the width in the low word and the height in the high one: 0x00180020 is 32
// wide and 24 high.
int BitmapWidth(int32_t size) { return size & 0xFFFF; }
int BitmapHeight(int32_t size) { return (size >> 16) & 0xFFFF; }

// The extra pixels of a flat button hold its shadow lines and the one-pixel shift of the pressed
// bitmap.
void SizeToBitmap(HWND window, int number, int extra) {
  const int32_t size = GetUIBitmapSize(number);
  SetWindowPos(window, nullptr, 0, 0, BitmapWidth(size) + extra, BitmapHeight(size) + extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreBitmap(HWND window) {
  const int32_t size = GetUIBitmapSize(GetWindowWord(window, kNormalSlot));
  RECT client{};
  GetClientRect(window, &client);
  const int x = (int(client.right) - BitmapWidth(size)) / 2;
  const int y = (int(client.bottom) - BitmapHeight(size)) / 2;
  // The offsets may be negative: a bitmap 24 wide in a client area 20 wide gives x = -2. Each is
  // masked to 16 bits here, and Paint reads it back through int16_t to restore the sign.
  SetWindowLongPtr(window, kPositionSlot, LONG(MAKELPARAM(x & 0xFFFF, y & 0xFFFF)));
}

// A posted message reaches the parent only after the button has finished its own handling; a sent
// one is dealt with before this call returns.
void Notify(HWND window, UINT mouseMessage, bool post) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  const WPARAM wParam = MAKEWPARAM(WORD(GetDlgCtrlID(window)), WORD(mouseMessage));
  if (post)
    PostMessage(parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(window));
  else
    SendMessage(parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(window));
}

void Redraw(HWND window, bool erase) {
  InvalidateRect(window, nullptr, erase ? TRUE : FALSE);
  UpdateWindow(window);
}

bool InsideClient(HWND window, LPARAM lParam) {
  int x = 0, y = 0;
  SplitLParamPoint(lParam, x, y);
  RECT client{};
  GetClientRect(window, &client);
  POINT p{x, y};
  return PtInRect(&client, p) != FALSE;
}

// Paints from back to front: background, picture or frame, caption, bitmap, then the border and
// the disabled mark. The plain-picture style wins when the flat style is set as well.
void Paint(HWND window, HDC dc) {
  const DWORD style = StyleOf(window);
  const bool pressed = IsPressed(window);
  const bool dialog = InDialog(window);
  const int bitmap = pressed ? GetWindowWord(window, kPressedSlot) : GetWindowWord(window, kNormalSlot);
  RECT client{};
  GetClientRect(window, &client);

  // The parent sets the background colour; the whole client area takes it.
  if (HWND parent = GetParent(window))
    SendMessage(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
  // An empty text with ETO_OPAQUE fills the rectangle with the background colour, so no brush is
  // needed.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &client, "", 0, nullptr);

  if (style & kBmpButtPlainPicture) {
    DrawUIBitmap(bitmap, dc, 0, 0, 0, true);
  } else if (style & kBmpButtFlat) {
    const int at = pressed ? 1 : 0;
    DrawUIBitmap(bitmap, dc, at, at, 0, true);
    if (!pressed) {
      const RECT shadow{2, 2, client.right, client.bottom};
      HPEN pen = CreatePen(PS_SOLID, 1, dialog ? GetSysColor(COLOR_BTNFACE) : kUiShadowGrey);
      DrawShadowEdges(dc, shadow, pen, 2);
      DeleteObject(pen);
    }
  } else {
    DrawButtonFrame(dc, client, pressed, 2, true, !dialog);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, dialog ? GetSysColor(COLOR_BTNFACE) : kUiGrey);
    const int shift = pressed ? 1 : 0;
    char caption[kCaptionMax + 1] = {};
    if (GetWindowText(window, caption, sizeof caption) > 0) {
      HGDIOBJ oldFont = nullptr;
      if (HFONT font = FontOf(window)) oldFont = SelectObject(dc, font);
      RECT textRect{client.left + shift, client.top + shift, client.right + shift, client.bottom + shift};
      // Bitmap number 0 means a button with a caption only, which is then centred; otherwise the
      // caption moves to the bottom to leave room for the bitmap.
      UINT format = DT_SINGLELINE | DT_CENTER | (bitmap != 0 ? DT_BOTTOM : DT_VCENTER);
      if (bitmap != 0) textRect.bottom -= 2;  // clear of the frame's edges
      DrawText(dc, caption, -1, &textRect, format);
      // The font belongs to the caller of WM_SETFONT or to the parent: it is taken out of the
      // device context again but not deleted.
      if (oldFont != nullptr) SelectObject(dc, oldFont);
    }
    const LONG position = GetWindowLong(window, kPositionSlot);
    if (bitmap != 0)
      DrawUIBitmap(bitmap, dc, int16_t(LOWORD(position)) + shift, int16_t(HIWORD(position)) + shift, 0, true);
    if ((style & kBmpButtNotifyAtPress) && pressed) {
      // Inverts the face inside the two-pixel frame, so that a button which stays pressed stands
      // out.
      RECT face{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
      InvertRect(dc, &face);
    }
  }
  if (style & WS_BORDER) {
    const int32_t size = GetUIBitmapSize(GetWindowWord(window, kNormalSlot));
    RECT frame{0, 0, BitmapWidth(size), BitmapHeight(size)};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // Only a button in a dialog shows that it is disabled.
  if (dialog && !IsWindowEnabled(window)) {
    RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    DrawDottedFrame(dc, inner);
  }
}

void ReleaseGroup(HWND window) {
  HWND dialog = GetParent(window);
  if (dialog == nullptr) return;
  // The walk skips hidden and disabled items, so it may never come back to a
  // button that is one of them: it also stops at the first item it met again.
  HWND first = GetNextDlgGroupItem(dialog, window, FALSE);
  for (HWND other = first; other != nullptr && other != window;) {
    // Passing false does not lead back into ReleaseGroup, so the two routines cannot call each
    // other endlessly.
    if (IsClassNamed(other, kBitmapButtonClassName)) SetBmpButtPressed(other, false);
    other = GetNextDlgGroupItem(dialog, other, FALSE);
    if (other == first) break;
  }
}

}  // namespace

void SetBmpButtPressed(HWND button, bool pressed) {
  if (StorePressed(button, pressed)) InvalidateRect(button, nullptr, FALSE);
  // Runs even when the button was pressed already, so the other buttons of the group are released
  // in any case.
  if (pressed) ReleaseGroup(button);
}

static LRESULT HandleBitmapButtonWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD style = StyleOf(window);
  const bool tracks = !(style & (kBmpButtPlainPicture | kBmpButtNotifyAtPress));
  switch (message) {
    case WM_CREATE: {
      const WORD number = WORD(style & kBmpButtBitmapMask);
      // The numbers must be stored before CentreBitmap, which reads the normal slot. The style has
      // 12 bits for a number, so creation reaches 4095; kBmpButtSetBitmaps can set any 16-bit
      // number.
      SetWindowWord(window, kNormalSlot, number);
      SetWindowWord(window, kPressedSlot, number);
      SetWindowWord(window, kStateSlot, 0);
      if (style & kBmpButtPlainPicture)
        SizeToBitmap(window, number, 0);
      else if (style & kBmpButtFlat)
        SizeToBitmap(window, number, 2);
      else
        CentreBitmap(window);
      return 0;
    }
    case WM_SETFONT:
      SetWindowLongPtr(window, kFontSlot, LONG_PTR(wParam));
      if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtr(window, kFontSlot);
    case kBmpButtSetBitmaps:
      if (uint32_t(lParam) > 0xFFFF) {
        SetWindowWord(window, kNormalSlot, WORD(wParam));
        SetWindowWord(window, kPressedSlot, WORD(wParam));
      } else {
        SetWindowWord(window, LOWORD(lParam) != 0 ? kPressedSlot : kNormalSlot, WORD(wParam));
      }
      // The stored position depends on the normal bitmap's size, so it is worked out again after
      // each change of number.
      CentreBitmap(window);
      if (style & kBmpButtPlainPicture) SizeToBitmap(window, GetWindowWord(window, kNormalSlot), 0);
      Redraw(window, true);
      return 0;
    case kBmpButtSetPressed:
      SetBmpButtPressed(window, wParam != 0);
      return 0;
    case kBmpButtIsPressed:
      return IsPressed(window) ? 1 : 0;
    case WM_LBUTTONDOWN:
    // The second of two quick presses can arrive as a double-click and must count as a press as
    // well, or it would be lost.
    case WM_LBUTTONDBLCLK:
      if (style & kBmpButtPlainPicture) return 0;
      if (style & kBmpButtNotifyAtPress) {
        Notify(window, message, false);
        return 0;
      }
      // With the capture, moves and the release arrive here even when the mouse has left the
      // button.
      SetCapture(window);
      StorePressed(window, true);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      // StorePressed comes last, so the state changes only for a tracking button that holds the
      // capture. Dragging out lifts the button and dragging back presses it again.
      if (tracks && GetCapture() == window && StorePressed(window, InsideClient(window, lParam)))
        Redraw(window, false);
      return 0;
    case WM_LBUTTONUP:
      if (!tracks) return 0;
      StorePressed(window, false);
      if (GetCapture() == window) {
        // A release outside cancels the click: the button is drawn up again, but the parent hears
        // nothing.
        if (InsideClient(window, lParam)) Notify(window, WM_LBUTTONUP, true);
        Redraw(window, false);
        ReleaseCapture();
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      Paint(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ENABLE:
      // The dotted frame in Paint depends on the enabled state.
      Redraw(window, false);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT BitmapButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleBitmapButtonWindowMessage, window, message, wParam, lParam);
}
