/*
 * Runs the button control: ButtonWindowProc turns window messages into changes of the style and of
 * a few state bits, and Paint draws the control from them. Each window keeps its font and state in
 * its own extra bytes. State changes go through SetState, which asks for a repaint when something
 * changed. Input that amounts to a click ends in Clicked, which updates automatic check boxes and
 * radio buttons and then tells the parent. The dialog helpers at the end find buttons by id and
 * reach them by message.
 */
#include "platform/user/ButtonClass.h"

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/ControlFont.h"
#include "platform/user/Dialog.h"
#include "platform/user/Message.h"
#include "platform/user/OwnerDraw.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"

namespace {

// Extra bytes of a button: its font and its state bits.
constexpr int kFontSlot = 0;
// The state follows the font handle, so the window class must reserve extra bytes for two LONG_PTR
// values.
constexpr int kStateSlot = int(sizeof(LONG_PTR));

DWORD TypeOf(HWND window) { return DWORD(GetWindowLongPtr(window, GWL_STYLE)) & BS_TYPEMASK; }
LONG_PTR StateOf(HWND window) { return GetWindowLongPtr(window, kStateSlot); }
// An unchanged state returns early, so repeated messages, such as Space key repeats, cause no
// repaint.
void SetState(HWND window, LONG_PTR state) {
  if (StateOf(window) == state) return;
  SetWindowLongPtr(window, kStateSlot, state);
  InvalidateRect(window, nullptr, TRUE);
}

// Captions are cut to 255 characters by the buffer; the cut text is also what gets measured and
// drawn.
std::string TextOf(HWND window) {
  char buffer[256] = {};
  GetWindowText(window, buffer, sizeof buffer);
  return buffer;
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Works from the outside in: black frame, a second frame for the default button, then the bevel,
// the caption and the focus rectangle. Each frame shrinks r by one pixel, so a 75 by 23 button
// leaves {1,1,74,22} for the bevel, or {2,2,73,21} when it is the default.
void PaintPushButton(HWND window, HDC dc, const RECT& client, LONG_PTR state, bool isDefault) {
  RECT r = client;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRect(dc, &r, black);
  if (isDefault) {
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FrameRect(dc, &r, black);
  }
  r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  const bool pushed = (state & BST_PUSHED) != 0;
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  // A pushed button swaps the pens: the shadow goes to the top and left edges, and the bottom and
  // right edges are not drawn at all.
  HGDIOBJ old = SelectObject(dc, pushed ? shadow : light);
  Line(dc, r.left, r.bottom - 1, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, pushed ? light : shadow);
  if (!pushed) {
    Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    LineTo(dc, r.right - 1, r.top - 1);
    Line(dc, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
    LineTo(dc, r.right - 2, r.top);
  }
  // The old pen goes back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(shadow);
  RECT text = r;
  // The caption moves with the face, one pixel right and down while pushed.
  if (pushed) OffsetRect(&text, 1, 1);
  const std::string caption = TextOf(window);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawText(dc, caption.c_str(), int(caption.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (state & BST_FOCUS) {
    RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

// The mark is a 13 pixel box at the left edge, centred vertically. In a client area 20 high, top
// is (20 - 13) / 2 = 3, so the box covers rows 3 to 15 and the inner mark rows 6 to 12.
void PaintCheck(HWND window, HDC dc, const RECT& client, LONG_PTR state, bool radio) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int size = 13;
  const int top = (client.bottom - size) / 2;
  RECT box{0, top, size, top + size};
  if (radio) {
    // A round box: the window colour inside a black ring.
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
  } else {
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (state & BST_CHECKED) {
    RECT mark{3, top + 3, size - 3, top + size - 3};
    if (radio) {
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
    } else {
      Line(dc, mark.left, mark.top, mark.right, mark.bottom);
      // LineTo leaves out its end point, so this diagonal starts at right - 1 and aims at left - 1
      // to cover the same seven columns, 3 to 9, as the first one.
      Line(dc, mark.right - 1, mark.top, mark.left - 1, mark.bottom);
    }
  }
  RECT text{size + 4, 0, client.right, client.bottom};
  const std::string caption = TextOf(window);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawText(dc, caption.c_str(), int(caption.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (state & BST_FOCUS) DrawFocusRect(dc, &text);
}

// The frame starts at half the caption's height, so its top edge runs through the middle of the
// text. The caption is drawn afterwards with an opaque background, which blanks the line behind
// it. The inside is left unpainted.
void PaintGroupBox(HWND window, HDC dc, const RECT& client) {
  const std::string caption = TextOf(window);
  SIZE size{};
  GetTextExtentPoint32(dc, caption.c_str(), int(caption.size()), &size);
  RECT frame{0, size.cy / 2, client.right, client.bottom};
  FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT text{8, 0, 8 + size.cx + 2, size.cy};
  DrawText(dc, caption.c_str(), int(caption.size()), &text, DT_LEFT | DT_SINGLELINE);
}

void Paint(HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(GetWindowLongPtr(window, kFontSlot));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(reinterpret_cast<HFONT>(font)));
  const LONG_PTR state = StateOf(window);
  switch (TypeOf(window)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: PaintCheck(window, dc, client, state, false); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: PaintCheck(window, dc, client, state, true); break;
    case BS_GROUPBOX: PaintGroupBox(window, dc, client); break;
    case BS_OWNERDRAW: {
      // The parent draws the button.
      DRAWITEMSTRUCT d{};
      d.CtlType = ODT_BUTTON;
      d.CtlID = UINT(GetDlgCtrlID(window));
      d.itemID = 0;
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = ((state & BST_PUSHED) ? ODS_SELECTED : 0) | ((state & BST_FOCUS) ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
      d.hwndItem = window;
      d.hDC = dc;
      d.rcItem = client;
      if (HWND parent = GetParent(window)) SendMessage(parent, WM_DRAWITEM, WPARAM(d.CtlID), reinterpret_cast<LPARAM>(&d));
      // The parent may destroy the button while handling the message; the device context and
      // window are then not touched again.
      if (!IsWindow(window)) return;
      break;
    }
    // Type values without a case of their own are drawn as push buttons.
    default: PaintPushButton(window, dc, client, state, TypeOf(window) == BS_DEFPUSHBUTTON); break;
  }
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

// Automatic types change their check state before the parent is told, so a handler of BN_CLICKED
// reads the new state. Plain check boxes and radio buttons are left as they are; the parent has to
// set them.
void Clicked(HWND window) {
  switch (TypeOf(window)) {
    case BS_AUTOCHECKBOX:
      SendMessage(window, BM_SETCHECK, (StateOf(window) & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTORADIOBUTTON: {
      SendMessage(window, BM_SETCHECK, BST_CHECKED, 0);
      // The other automatic radio buttons of the group go off.
      HWND parent = GetParent(window);
      // The walk goes round the group and ends when it comes back to the clicked button or finds
      // no other.
      for (HWND other = GetNextDlgGroupItem(parent, window, FALSE); other != nullptr && other != window;
           other = GetNextDlgGroupItem(parent, other, FALSE))
        if (TypeOf(other) == BS_AUTORADIOBUTTON) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
      break;
    }
    default: break;
  }
  // Sent last, because the handler may destroy this window; callers of Clicked do not use the
  // window afterwards.
  SendMessage(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
              reinterpret_cast<LPARAM>(window));
}

}  // namespace

LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    // Answers that the background is done: push buttons and check boxes fill their whole client
    // area when they paint.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      SetWindowLongPtr(window, kFontSlot, LONG_PTR(wParam));
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return GetWindowLongPtr(window, kFontSlot);
    case WM_SETTEXT: {
      // The default procedure stores the new text first; the repaint then reads it back through
      // TextOf.
      LRESULT r = DefWindowProc(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    case WM_GETDLGCODE:
      // The dialog code uses these answers to tell default from ordinary push buttons and to
      // recognise radio buttons.
      switch (TypeOf(window)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_SETSTYLE: {
      const LONG_PTR style = GetWindowLongPtr(window, GWL_STYLE);
      // Only the low word, which holds the button style, is replaced; the window style bits above
      // it stay. For example, 0x50010001 with wParam 0 becomes 0x50010000, a default button turned
      // into an ordinary one.
      SetWindowLongPtr(window, GWL_STYLE, (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(wParam & 0xFFFF));
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case BM_GETCHECK: return StateOf(window) & BST_CHECKED;
    case BM_SETCHECK:
      // Only BST_CHECKED sets the bit, any other value clears it; the pushed and focus bits are
      // kept.
      SetState(window, (StateOf(window) & ~LONG_PTR(BST_CHECKED)) | (wParam == BST_CHECKED ? BST_CHECKED : 0));
      return 0;
    case BM_GETSTATE: return StateOf(window);
    case BM_SETSTATE:
      SetState(window, (StateOf(window) & ~BST_PUSHED) | (wParam ? BST_PUSHED : 0));
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(window)) Clicked(window);
      return 0;
    case WM_SETFOCUS: SetState(window, StateOf(window) | BST_FOCUS); return 0;
    // Losing the focus also drops the pushed bit, so a Space or mouse release that arrives later
    // does not count as a click.
    case WM_KILLFOCUS: SetState(window, StateOf(window) & ~(BST_FOCUS | BST_PUSHED)); return 0;
    case WM_NCHITTEST:
      // A group box frames other controls; clicks go through it to them.
      if (TypeOf(window) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      if (TypeOf(window) == BS_GROUPBOX) return 0;
      // With the capture, the release reaches this window even when the mouse has left it.
      SetCapture(window);
      SetFocus(window);
      SetState(window, StateOf(window) | BST_PUSHED);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != window) return 0;
      ReleaseCapture();
      // Read before the next line clears it; a press cancelled by a loss of focus must not click.
      const bool pushed = (StateOf(window) & BST_PUSHED) != 0;
      SetState(window, StateOf(window) & ~BST_PUSHED);
      RECT client{};
      GetClientRect(window, &client);
      // Coordinates are signed, since a captured mouse can be left of or above the window. The
      // right and bottom edges are excluded: a 75 by 23 button accepts x from 0 to 74 and y from 0
      // to 22.
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (pushed && x >= 0 && y >= 0 && x < client.right && y < client.bottom) Clicked(window);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == WPARAM(VK_SPACE)) SetState(window, StateOf(window) | BST_PUSHED);
      return 0;
    case WM_KEYUP:
      // The click comes on release, and only if the button is still pushed, so a Space pressed in
      // another control does nothing here.
      if (wParam == WPARAM(VK_SPACE) && (StateOf(window) & BST_PUSHED)) {
        SetState(window, StateOf(window) & ~BST_PUSHED);
        Clicked(window);
      }
      return 0;
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return FALSE;
  SendMessage(button, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing control answers 0, the same as an unchecked one.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button == nullptr ? 0 : UINT(SendMessage(button, BM_GETCHECK, 0, 0));
}

// Ids in the range without a control are skipped. With first 10, last 12 and check 11, buttons 10
// and 12 go off and 11 goes on; a check outside the range turns the whole range off.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND button = GetDlgItem(dialog, id))
      SendMessage(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}
