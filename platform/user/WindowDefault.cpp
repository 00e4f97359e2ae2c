// The default window procedure: the non-client area (frame, caption, menu
// bar and scroll bars), hit testing, erasing, text, activation by the mouse,
// system commands and the keyboard menu keys.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"

namespace {

// Thickness in pixels of each band around the client area, taken from the styles alone. Zero means
// the band is absent, and PartsOf and DefaultNcPaint test for that. Sizing, hit testing and
// painting all start from this one structure, so a new band has to be added to all three.
struct NcLayout {
  int frameX = 0, frameY = 0;  // frame thickness
  int edge = 0;                // client edge
  int caption = 0;
  int menu = 0;
  int vscroll = 0, hscroll = 0;
};

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared. A
// plain nonzero test would give a caption to a window that has only a border.
bool HasCaption(const WindowObject* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// Reads styles, menu and system metrics but not the rectangle. After a style change w->client
// agrees with this layout only once WM_NCCALCSIZE has run again.
NcLayout LayoutOf(const WindowObject* w) {
  NcLayout l;
  // The first match wins: sizing frame, dialog frame, thin border. Because WS_CAPTION contains
  // WS_DLGFRAME, a captioned window without a sizing frame takes the dialog frame, and the
  // one-pixel case is left to a WS_BORDER without WS_DLGFRAME.
  if (w->style & WS_THICKFRAME) {
    l.frameX = GetSystemMetrics(SM_CXFRAME);
    l.frameY = GetSystemMetrics(SM_CYFRAME);
  } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    l.frameX = GetSystemMetrics(SM_CXDLGFRAME);
    l.frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (w->style & WS_BORDER) {
    l.frameX = l.frameY = 1;
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) l.edge = GetSystemMetrics(SM_CXEDGE);
  if (HasCaption(w))
    l.caption = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                : GetSystemMetrics(SM_CYCAPTION);
  // A minimised window shows its caption only.
  if (!(w->style & (WS_CHILD | WS_MINIMIZE)) && w->menu != nullptr) l.menu = GetSystemMetrics(SM_CYMENU);
  if (w->style & WS_VSCROLL) l.vscroll = GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) l.hscroll = GetSystemMetrics(SM_CYHSCROLL);
  return l;
}

// Parts of the non-client area in window coordinates.
struct NcParts {
  RECT caption{}, sysBox{}, closeBox{}, maxBox{}, minBox{}, menuBar{}, vbar{}, hbar{};
  RECT inner{};  // inside the frame
};

// Stacks the parts from the top of the frame downward. Absent parts keep their zero rectangle,
// which holds no point and is skipped by the painting. With width 200, frame 4 and caption 19, the
// caption is {4, 4, 196, 22} and the boxes are 18 wide: close at 178 to 196, maximise at 160 to
// 178, minimise at 142 to 160.
NcParts PartsOf(const WindowObject* w) {
  const NcLayout l = LayoutOf(w);
  NcParts p;
  const int width = RectWidth(w->rect), height = RectHeight(w->rect);
  p.inner = {l.frameX, l.frameY, width - l.frameX, height - l.frameY};
  int top = p.inner.top;
  if (l.caption > 0) {
    p.caption = {p.inner.left, top, p.inner.right, top + l.caption - 1};
    const int box = l.caption - 1;
    if (w->style & WS_SYSMENU) {
      p.sysBox = {p.caption.left, top, p.caption.left + box, top + box};
      p.closeBox = {p.caption.right - box, top, p.caption.right, top + box};
      // Follows the left edge of the last box placed, so without a maximise box the minimise box
      // moves up against the close box.
      int right = p.closeBox.left;
      if (w->style & WS_MAXIMIZEBOX) {
        p.maxBox = {right - box, top, right, top + box};
        right = p.maxBox.left;
      }
      if (w->style & WS_MINIMIZEBOX) p.minBox = {right - box, top, right, top + box};
    }
    top += l.caption;
  }
  if (l.menu > 0) {
    p.menuBar = {p.inner.left, top, p.inner.right, top + l.menu};
    top += l.menu;
  }
  // The bars hang on the stored client rectangle, just outside its right and bottom edges. Where
  // both are present, the corner between them belongs to neither.
  const RECT c = w->client;
  if (l.vscroll > 0) p.vbar = {c.right, c.top, c.right + l.vscroll, c.bottom};
  if (l.hscroll > 0) p.hbar = {c.left, c.bottom, c.right, c.bottom + l.hscroll};
  return p;
}

// Right and bottom are exclusive, so neighbouring parts never share a point and an empty rectangle
// matches nothing.
bool In(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Empty and inverted rectangles are dropped here, so callers may pass computed strips unchecked.
// The system colour brush is shared and must not be deleted.
void Fill(HDC dc, RECT r, int color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillRect(dc, &r, GetSysColorBrush(color));
}

// The dark strips are drawn last and so take the top right and bottom left corner pixels. Swapping
// the order would change those corners.
void Edge(HDC dc, RECT r, int light, int dark) {
  Fill(dc, {r.left, r.top, r.right, r.top + 1}, light);
  Fill(dc, {r.left, r.top, r.left + 1, r.bottom}, light);
  Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, dark);
  Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, dark);
}

// The window's title on its caption bar, in the bold caption face, cut off
// before the boxes on the right.
void CaptionTitle(HDC dc, const WindowObject* w, const NcParts& parts) {
  if (w->text.empty()) return;
  // Made at the first titled caption and then shared by all windows for the life of the process,
  // so no caller may delete it.
  static HFONT font = [] {
    LOGFONT lf{};
    // A negative height asks for the height of the characters, without the internal leading, not
    // that of the whole cell.
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return CreateFontIndirect(&lf);
  }();
  RECT area = parts.caption;
  if (parts.sysBox.right > parts.sysBox.left) area.left = parts.sysBox.right;
  area.left += 2;
  // Absent boxes have to be skipped: their left edge is 0 and would pull the right end of the
  // title area down to nothing.
  for (const RECT* box : {&parts.minBox, &parts.maxBox, &parts.closeBox})
    if (box->right > box->left) area.right = std::min(area.right, box->left);
  area.right -= 2;
  if (area.right <= area.left) return;
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(w->ncActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // Centres the line and gives an odd spare pixel to the top: in a caption 18 high, text 13 high
  // starts (18 + 1 - 13) / 2 = 3 pixels down and leaves 2 below.
  const int y = area.top + (area.bottom - area.top + 1 - int(tm.tmHeight)) / 2;
  ExtTextOut(dc, area.left, y, ETO_CLIPPED, &area, w->text.c_str(), UINT(w->text.size()), nullptr);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
}

// The face goes first, since it would cover the two nested edges if it came after them.
void RaisedBox(HDC dc, RECT r) {
  Fill(dc, r, COLOR_BTNFACE);
  Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  Edge(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

// Restore serves two boxes: the minimise box of a minimised window and the maximise box of a
// maximised one.
enum class CaptionSymbol { Minimize, Maximize, Restore, Close };

// The symbol of a caption box, in the button text colour.
void DrawCaptionSymbol(HDC dc, const RECT& box, CaptionSymbol symbol) {
  const int w = box.right - box.left, h = box.bottom - box.top;
  // The symbol is a square three pixels in from the shorter side, but at least 4 wide. A box of 16
  // by 14 gives size 8, placed 4 pixels from the left and 3 from the top.
  const int size = std::max(4, std::min(w, h) - 6);
  const int left = box.left + (w - size) / 2, top = box.top + (h - size) / 2;
  const int right = left + size, bottom = top + size;
  const int ink = COLOR_BTNTEXT;
  switch (symbol) {
    case CaptionSymbol::Minimize:
      Fill(dc, {left, bottom - 2, left + size * 3 / 4, bottom}, ink);
      break;
    case CaptionSymbol::Maximize:
      Fill(dc, {left, top, right, top + 2}, ink);
      Edge(dc, {left, top, right, bottom}, ink, ink);
      break;
    case CaptionSymbol::Restore: {
      // Two windows, the front one lower left.
      const int step = std::max(2, size / 3);
      Fill(dc, {left + step, top, right, top + 2}, ink);
      Edge(dc, {left + step, top, right, bottom - step}, ink, ink);
      const RECT front{left, top + step, right - step, bottom};
      // Filling the front window with the face colour hides the part of the back window that lies
      // behind it, so this must come between the two outlines.
      Fill(dc, front, COLOR_BTNFACE);
      Fill(dc, {front.left, front.top, front.right, front.top + 2}, ink);
      Edge(dc, front, ink, ink);
      break;
    }
    case CaptionSymbol::Close:
      // A cross two pixels thick.
      for (int i = 0; i < size - 1; ++i) {
        Fill(dc, {left + i, top + i, left + i + 2, top + i + 1}, ink);
        Fill(dc, {right - i - 3, top + i, right - i - 1, top + i + 1}, ink);
      }
      break;
  }
}

// True while the last key pressed was Alt with nothing after it. WM_SYSKEYDOWN sets it, other key
// and character messages clear it, and WM_SYSKEYUP reads it to decide on the menu bar. All windows
// share it.
bool gAltAlone = false;

}  // namespace

// Shrinks the window rectangle in place to the client rectangle, in whatever coordinates it came.
// A window {0, 0, 200, 150} with frame 4, caption 19 and menu 19 leaves {4, 42, 196, 146}. The
// scroll bars come off inside the client edge, and DefaultNcPaint draws the edge around them
// accordingly.
LRESULT DefaultNcCalcSize(WindowObject* w, RECT* rect) {
  const NcLayout l = LayoutOf(w);
  rect->left += l.frameX + l.edge;
  rect->right -= l.frameX + l.edge;
  rect->top += l.frameY + l.caption + l.menu + l.edge;
  rect->bottom -= l.frameY + l.edge;
  rect->right -= l.vscroll;
  rect->bottom -= l.hscroll;
  // A window too small for its bands gets an empty client area at the left or top, never a
  // negative size.
  if (rect->right < rect->left) rect->right = rect->left;
  if (rect->bottom < rect->top) rect->bottom = rect->top;
  return 0;
}

// Tests the parts in window coordinates, from the inside out: client area, bars, boxes, caption,
// menu bar, frame. WM_NCLBUTTONDOWN acts on the code answered here.
LRESULT DefaultNcHitTest(WindowObject* w, POINT screen) {
  const RECT wr = WindowScreenRect(w);
  if (!In(wr, screen)) return HTNOWHERE;
  const POINT p{screen.x - wr.left, screen.y - wr.top};
  if (In(w->client, p)) return HTCLIENT;
  const NcParts parts = PartsOf(w);
  if (In(parts.vbar, p)) return HTVSCROLL;
  if (In(parts.hbar, p)) return HTHSCROLL;
  // The boxes lie within the caption rectangle, so they must be tested before it or they would all
  // answer HTCAPTION.
  if (In(parts.sysBox, p)) return HTSYSMENU;
  if (In(parts.closeBox, p)) return HTCLOSE;
  if (In(parts.maxBox, p)) return HTMAXBUTTON;
  if (In(parts.minBox, p)) return HTMINBUTTON;
  if (In(parts.caption, p)) return HTCAPTION;
  if (In(parts.menuBar, p)) return HTMENU;
  if (!In(parts.inner, p)) {
    // HTBORDER lies outside the range HTLEFT to HTBOTTOMRIGHT, so pressing it starts no sizing.
    if (!(w->style & WS_THICKFRAME) || (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return HTBORDER;
    // The corners reach one caption height along each side, which makes them easier to hit than
    // the thin frame alone. With width 200 and corner 19, the top edge answers HTTOPLEFT for x 0
    // to 18 and HTTOPRIGHT for 181 to 199.
    const int corner = GetSystemMetrics(SM_CYCAPTION);
    const int width = RectWidth(w->rect), height = RectHeight(w->rect);
    const bool left = p.x < corner, right = p.x >= width - corner;
    const bool top = p.y < corner, bottom = p.y >= height - corner;
    if (p.y < parts.inner.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (p.y >= parts.inner.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < parts.inner.left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // Reached inside the frame where no part lies, such as on the client edge or in the corner
  // between two scroll bars.
  return HTNOWHERE;
}

void DefaultNcPaint(WindowObject* w) {
  if (!IsReallyVisible(w)) return;
  const RECT all{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  // The client area fills the window, so there is no frame to paint and no context is made.
  if (w->client.left == 0 && w->client.top == 0 && w->client.right == all.right &&
      w->client.bottom == all.bottom)
    return;
  HDC dc = MakeWindowDc(w, true, nullptr);
  // With the client area cut out, the frame fill below may cover the whole window rectangle
  // without wiping the contents.
  ExcludeClipRect(dc, w->client.left, w->client.top, w->client.right, w->client.bottom);
  const NcLayout l = LayoutOf(w);
  const NcParts parts = PartsOf(w);
  // Frame.
  if (l.frameX > 1 || l.frameY > 1) {
    Fill(dc, all, COLOR_BTNFACE);
    Edge(dc, all, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    Edge(dc, {1, 1, all.right - 1, all.bottom - 1}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  } else if (l.frameX == 1) {
    FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  // Caption.
  if (l.caption > 0) {
    // Covers the full caption band. The coloured caption laid over it is one row shorter, and that
    // last row stays in the face colour as a separating line.
    Fill(dc, {parts.inner.left, parts.caption.top, parts.inner.right, parts.caption.bottom + 1},
         COLOR_BTNFACE);
    Fill(dc, parts.caption, w->ncActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    CaptionTitle(dc, w, parts);
    if (w->style & WS_SYSMENU) {
      RECT icon = parts.sysBox;
      InflateRect(&icon, -3, -3);
      Fill(dc, icon, COLOR_BTNFACE);
      Edge(dc, icon, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
      const bool minimized = (w->style & WS_MINIMIZE) != 0, maximized = (w->style & WS_MAXIMIZE) != 0;
      // The symbols follow the same state bits as the commands WM_NCLBUTTONDOWN posts for these
      // boxes, so a change to one needs a change to the other.
      const std::pair<const RECT*, CaptionSymbol> boxes[] = {
          {&parts.minBox, minimized ? CaptionSymbol::Restore : CaptionSymbol::Minimize},
          {&parts.maxBox, maximized ? CaptionSymbol::Restore : CaptionSymbol::Maximize},
          {&parts.closeBox, CaptionSymbol::Close},
      };
      for (const auto& [box, symbol] : boxes) {
        if (box->right <= box->left) continue;
        RECT b = *box;
        InflateRect(&b, -1, -2);
        RaisedBox(dc, b);
        DrawCaptionSymbol(dc, b, symbol);
      }
    }
  }
  // Menu bar.
  if (l.menu > 0) {
    Fill(dc, parts.menuBar, COLOR_MENU);
    // The painter is installed through SetMenuBarPainter. While there is none, the bar stays a
    // plain strip.
    if (MenuBarPainter painter = CurrentMenuBarPainter()) painter(w->handle, dc, parts.menuBar);
  }
  // Client edge.
  if (l.edge > 0) {
    // The edge encloses the client area together with its scroll bars, matching the order of
    // subtraction in DefaultNcCalcSize.
    RECT e{w->client.left - l.edge, w->client.top - l.edge, w->client.right + l.edge + l.vscroll,
           w->client.bottom + l.edge + l.hscroll};
    Edge(dc, e, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    Edge(dc, {e.left + 1, e.top + 1, e.right - 1, e.bottom - 1}, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  PaintWindowScrollBars(w, dc);
  DeleteDC(dc);
}

// Mouse and key messages for the frame are mostly turned into WM_SYSCOMMAND and given back to the
// window, so its own procedure can see or refuse a command before it is carried out here.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // A value up to 0xFFFF is a resource number and not a pointer to text, so it must not be
      // read as a string.
      if (cs != nullptr && cs->lpszName != nullptr && reinterpret_cast<uintptr_t>(cs->lpszName) > 0xFFFF)
        w->text = cs->lpszName;
      // Zero would make CreateWindowEx destroy the new window.
      return TRUE;
    }
    case WM_NCCALCSIZE:
      return DefaultNcCalcSize(w, reinterpret_cast<RECT*>(lParam));
    case WM_NCHITTEST:
      return DefaultNcHitTest(w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      DefaultNcPaint(w);
      return 0;
    case WM_NCACTIVATE:
      // The flag is stored before the repaint, because DefaultNcPaint picks the caption colours
      // from it.
      w->ncActive = wParam != 0;
      if (HasCaption(w)) DefaultNcPaint(w);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) {
        HWND focus = GetFocus();
        // Focus that is already inside the window stays where it is, so activation does not take
        // it away from a control.
        if (focus != window && !IsChild(window, focus)) SetFocus(window);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->style & WS_CHILD) {
        // The question climbs from parent to parent, and the first nonzero answer wins. A
        // top-level window ends the climb with MA_ACTIVATE.
        if (LRESULT r = SendMessage(w->parent->handle, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      if (w->style & WS_CHILD)
        if (SendMessage(w->parent->handle, WM_SETCURSOR, wParam, lParam)) return TRUE;
      return FALSE;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls != nullptr ? w->cls->info.hbrBackground : nullptr;
      // Zero tells the sender that the background was not erased.
      if (brush == nullptr) return 0;
      RECT r{0, 0, RectWidth(w->client), RectHeight(w->client)};
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair marks the window as painted. Without it the update region would remain and
      // WM_PAINT would keep coming.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->text = text != nullptr ? text : "";
      // Only marks the frame. The caption is redrawn when the window next comes up for painting.
      if (HasCaption(w)) w->frameDirty = true;
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      // One byte is kept for the closing zero: a buffer of 4 receives "Hel" from "Hello", and the
      // answer is 3.
      const size_t n = std::min(w->text.size(), size_t(wParam) - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_WINDOWPOSCHANGED:
      SendMoveAndSize(w, *reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    case WM_GETMINMAXINFO:
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // For a control colour message wParam is the device context of the control. The returned
      // brush belongs to the system, so the receiver must not delete it.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CANCELMODE:
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_SYSCOMMAND: {
      const HWND top = GetAncestorTopLevel(window);
      // The low four bits carry a detail and are masked off to find the command. SC_MOVE with
      // HTCAPTION is 0xF012 and masks to 0xF010, while RunMoveSizeLoop still gets the full value.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        case SC_MOVE:
        case SC_SIZE: {
          POINT start{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          // An lParam of 0 is taken to mean that no point was given, so the cursor position serves
          // as the start.
          if (lParam == 0) GetCursorPos(&start);
          RunMoveSizeLoop(window, wParam, start);
          return 0;
        }
        case SC_KEYMENU:
          // lParam carries the character typed with Alt. It is 0 when Alt alone or F10 asked for
          // the menu bar.
          if (KeyMenuHandler handler = CurrentKeyMenuHandler()) handler(top, int(lParam));
          return 0;
        default: return 0;
      }
    }
    case WM_SYSKEYDOWN: {
      // Alt is held when the key data says so, or when the key state does
      // (a message loop may have cleared the Alt bit of the key data).
      const bool alt = (lParam & KF_ALTDOWN_BIT) || (GetKeyState(VK_MENU) & 0x8000);
      gAltAlone = wParam == WPARAM(VK_MENU);
      // Posted and not sent, so the window is not closed while this key message is still being
      // handled.
      if (wParam == WPARAM(VK_F4) && alt) PostMessage(GetAncestorTopLevel(window), WM_SYSCOMMAND, SC_CLOSE, 0);
      // F10 takes the keyboard to the menu bar as it goes down.
      if (wParam == WPARAM(VK_F10) && !alt && !(GetKeyState(VK_SHIFT) & 0x8000))
        SendMessage(GetAncestorTopLevel(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    case WM_KEYDOWN:
      gAltAlone = false;
      return 0;
    case WM_SYSKEYUP:
      // Alt pressed and released alone takes the keyboard to the menu bar.
      if (wParam == WPARAM(VK_MENU) && gAltAlone)
        SendMessage(GetAncestorTopLevel(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
      gAltAlone = false;
      return 0;
    case WM_SYSCHAR:
      gAltAlone = false;
      if (wParam == WPARAM(VK_SPACE) || (lParam & KF_ALTDOWN_BIT))
        SendMessage(GetAncestorTopLevel(window), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == WPARAM(HTCAPTION) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        SendMessage(window, WM_SYSCOMMAND, SC_MOVE | WPARAM(HTCAPTION), lParam);
        return 0;
      }
      if (wParam >= WPARAM(HTLEFT) && wParam <= WPARAM(HTBOTTOMRIGHT) && (w->style & WS_THICKFRAME)) {
        // Turns the hit codes HTLEFT to HTBOTTOMRIGHT into the sizing directions 1 to 8 in the low
        // bits of the command: HTLEFT (10) gives 1, HTTOP (12) gives 3.
        SendMessage(window, WM_SYSCOMMAND, SC_SIZE | (wParam - WPARAM(HTLEFT) + 1), lParam);
        return 0;
      }
      switch (wParam) {
        case HTMENU: {
          // A title of the menu bar opens its menu.
          const int title = MenuBarTitleAt(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
          if (title >= 0) TrackMenuBarTitle(window, title);
          return 0;
        }
        case HTCLOSE: PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, lParam); return 0;
        case HTMINBUTTON:
          // On a minimised window the box restores it.
          PostMessage(window, WM_SYSCOMMAND, (w->style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, lParam);
          return 0;
        case HTMAXBUTTON:
          PostMessage(window, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE,
                      lParam);
          return 0;
        case HTVSCROLL:
        case HTHSCROLL:
          ClickWindowScrollBar(window, wParam == WPARAM(HTVSCROLL) ? SB_VERT : SB_HORZ,
                               {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
          return 0;
        default: return 0;
      }
    case WM_NCLBUTTONDBLCLK:
      // The minimised case comes first, so a double click restores such a window even when it has
      // a maximise box.
      if (wParam == WPARAM(HTCAPTION) && (w->style & WS_MINIMIZE))
        SendMessage(window, WM_SYSCOMMAND, SC_RESTORE, lParam);
      else if (wParam == WPARAM(HTCAPTION) && (w->style & WS_MAXIMIZEBOX))
        SendMessage(window, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == WPARAM(HTSYSMENU))
        SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    default:
      return 0;
  }
}
