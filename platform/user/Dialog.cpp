/*
 * Turns a template's bytes into a window with its controls, then routes keys among them. State
 * lives in the dialog window's extra bytes: CreateDialogIndirectParam fills the slots,
 * DialogWindowProc asks the stored procedure first and then applies defaults, and EndDialog only
 * sets a flag and a result there. The modal calls wrap creation in a loop that runs until that
 * flag is seen, passing messages through IsDialogMessage, which handles dialog keys and also
 * dispatches. Tab and arrow movement follow sibling order, so creation puts the items in template
 * order.
 */
#include "platform/user/Dialog.h"
#include "platform/kernel/Resource.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Edit.h"
#include "platform/user/Hook.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/Static.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"

namespace {

// Extra bytes of a dialog window.
constexpr int kSlotSize = int(sizeof(LONG_PTR));
// Byte offsets for GetWindowLongPtr, one pointer-sized value each: with 8-byte values the result
// is at 8 and the ended flag at 16. A new slot must also raise kDialogExtraBytes.
constexpr int kProcedureSlot = 0;
constexpr int kResultSlot = 1 * kSlotSize;
constexpr int kEndedSlot = 2 * kSlotSize;
constexpr int kFontSlot = 3 * kSlotSize;
constexpr int kDefaultIdSlot = 4 * kSlotSize;
constexpr int kFocusSlot = 5 * kSlotSize;
constexpr int kMessageResultSlot = 6 * kSlotSize;
constexpr int kUserSlot = 7 * kSlotSize;
constexpr int kDialogExtraBytes = 8 * kSlotSize;
// Dialog procedures use the two public offsets directly, so these slots can't move without the
// header.
static_assert(kMessageResultSlot == DWLP_MSGRESULT && kUserSlot == DWLP_USER);

// Null until creation has stored the procedure; messages that arrive before then get the default
// handling.
DLGPROC ProcedureOf(HWND dialog) {
  return reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, kProcedureSlot));
}

// A longer class name is cut to 15 characters and still can't equal the 6-character dialog class.
bool IsDialogWindow(HWND window) {
  char name[16] = {};
  GetClassName(window, name, sizeof name);
  return std::strcmp(name, kDialogClassName) == 0;
}

// Text past 255 characters is cut, so a mnemonic further along isn't found.
std::string TextOf(HWND window) {
  char buffer[256] = {};
  GetWindowText(window, buffer, sizeof buffer);
  return buffer;
}

LONG StyleOf(HWND window) { return GetWindowLong(window, GWL_STYLE); }

bool Usable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// An id set with DM_SETDEFID wins over button styles, even when no control has that id; the answer
// is then null and Enter falls back to IDOK.
HWND DefaultButton(HWND dialog) {
  const LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(uintptr_t(answer)) == DC_HASDEFID) return GetDlgItem(dialog, LOWORD(uintptr_t(answer)));
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return child;
  return nullptr;
}

// The control may be null, as when Escape is pressed in a dialog without a Cancel button.
void SendCommand(HWND dialog, int id, HWND control) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The mnemonic character of a text ("&x"), 0 for none.
int MnemonicOf(const std::string& text) {
  // A doubled ampersand is a literal one and is skipped whole: "A && B &c" gives 'C'. A lone
  // ampersand at the very end names nothing.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::toupper(static_cast<unsigned char>(text[i + 1]));
  }
  return 0;
}

// A field that keeps a selection is entered with all its text selected.
void FocusAndSelect(HWND control) {
  SetFocus(control);
  // Focus handlers may have passed the focus on, so the selection is set only if the control
  // really has it. The end -1 means the end of the text.
  if (GetFocus() == control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessage(control, EM_SETSEL, 0, -1);
}

// The control a label names: the nearest tab stop to its right on its own
// row (where a person reads the field after the label), else the next tab
// stop after it in sibling order. Windows made one by one by views stand in
// the reverse of their making, so the sibling order alone would give the
// control before the label there.
HWND LabelledControl(HWND dialog, HWND label) {
  RECT own{};
  GetWindowRect(label, &own);
  // A field is on the label's row when it covers the label's middle: a label from 10 to 24 has its
  // middle at 17, so a field from 8 to 28 counts and one from 30 to 50 does not.
  const LONG middle = (own.top + own.bottom) / 2;
  HWND nearest = nullptr;
  LONG nearestLeft = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == label || !(StyleOf(child) & WS_TABSTOP) || !Usable(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    if (r.top > middle || r.bottom <= middle || r.left <= own.left) continue;
    if (nearest == nullptr || r.left < nearestLeft) nearest = child, nearestLeft = r.left;
  }
  return nearest != nullptr ? nearest : GetNextDlgTabItem(dialog, label, FALSE);
}

// The first usable child in sibling order with the character wins, so a duplicate mnemonic further
// on is never reached. True means the key is used up.
bool HandleMnemonic(HWND dialog, int character) {
  const int wanted = std::toupper(character & 0xFF);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!Usable(child) || MnemonicOf(TextOf(child)) != wanted) continue;
    const LRESULT code = SendMessage(child, WM_GETDLGCODE, 0, 0);
    // A label can't take the focus itself, so it hands it to the control it names; the key is used
    // up even when there is none.
    if (code & DLGC_STATIC) {
      if (HWND next = LabelledControl(dialog, child)) FocusAndSelect(next);
      return true;
    }
    if (code & DLGC_BUTTON) {
      // Push buttons are clicked without moving the focus; other buttons, such as check boxes,
      // take it first.
      if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(child);
      SendMessage(child, BM_CLICK, 0, 0);
      return true;
    }
    FocusAndSelect(child);
    return true;
  }
  return false;
}

// A nonzero answer from the dialog procedure is returned as the message's result. Zero means not
// handled, and the defaults below run.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (DLGPROC procedure = ProcedureOf(dialog)) {
    const INT_PTR answer = procedure(dialog, message, wParam, lParam);
    if (answer != 0) return answer;
  }
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(dialog, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SETFOCUS: {
      // The focus goes on to the control that had it last, else the first tab stop.
      HWND target = reinterpret_cast<HWND>(GetWindowLongPtr(dialog, kFocusSlot));
      // The remembered control may have been destroyed, hidden or disabled since it was stored.
      if (target == nullptr || !IsWindow(target) || !IsChild(dialog, target) || !Usable(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_ACTIVATE:
      // Losing activation stores the focused child; gaining it goes through WM_SETFOCUS above,
      // which puts the focus back there.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(dialog, focus))
          SetWindowLongPtr(dialog, kFocusSlot, reinterpret_cast<LONG_PTR>(focus));
      } else {
        SendMessage(dialog, WM_SETFOCUS, 0, 0);
      }
      return 0;
    case WM_CLOSE:
      // Closing only reports Cancel. The window stays until the dialog procedure acts on the
      // command.
      SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
      return 0;
    case DM_GETDEFID: {
      const LONG_PTR id = GetWindowLongPtr(dialog, kDefaultIdSlot);
      // DC_HASDEFID in the high word tells an answer with an id from the 0 that means none was
      // set.
      return id != 0 ? MAKELRESULT(int(id), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: SetWindowLongPtr(dialog, kDefaultIdSlot, LONG_PTR(wParam)); return TRUE;
    case WM_GETFONT: return GetWindowLongPtr(dialog, kFontSlot);
    case WM_SETFONT: SetWindowLongPtr(dialog, kFontSlot, LONG_PTR(wParam)); return 0;
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

void RegisterOne(const char* name, WNDPROC procedure, int extraBytes) {
  WNDCLASS info{};
  // An existing class is left as it is, which lets RegisterDialogClasses run before each creation.
  if (GetClassInfo(nullptr, name, &info)) return;
  WNDCLASS c{};
  c.style = CS_GLOBALCLASS | CS_DBLCLKS;
  c.lpfnWndProc = procedure;
  c.cbWndExtra = extraBytes;
  // A class brush given as a system colour is the index plus one, so that colour 0 differs from no
  // brush.
  c.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
  c.lpszClassName = name;
  RegisterClass(&c);
}

// Works byte by byte, so neither alignment nor the machine's byte order matters: 0x34 0x12 reads
// as 0x1234. The caller checks that the bytes are there.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return uint32_t(Read16(p)) | (uint32_t(Read16(p + 2)) << 16); }

// Reads a zero-terminated text; false when the bytes end first.
bool ReadText(const uint8_t*& p, const uint8_t* end, std::string& out) {
  // On success the position moves past the zero; on failure both the position and the output stay
  // as they were.
  const void* zero = std::memchr(p, 0, size_t(end - p));
  if (zero == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(zero) - p);
  p = static_cast<const uint8_t*>(zero) + 1;
  return true;
}

// Negative values keep their two's complement bits: -2 is written as 0xFE 0xFF, and the reader's
// int16_t cast gives -2 again.
void Put16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(unsigned(v) >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, int(v & 0xFFFF));
  Put16(b, int(v >> 16));
}
void PutText(std::vector<uint8_t>& b, const char* text) {
  for (const char* c = text != nullptr ? text : ""; *c; ++c) b.push_back(uint8_t(*c));
  b.push_back(0);
}

}  // namespace

void RegisterDialogClasses() {
  RegisterOne(kDialogClassName, &DialogWindowProc, kDialogExtraBytes);
}

// Parses and creates in one pass, so damage late in the template is met after the window exists;
// each such exit destroys the dialog, and its items with it.
HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialogTemplate, size_t size,
                               HWND owner, DLGPROC procedure, LPARAM parameter) {
  RegisterDialogClasses();
  // The fixed head is 16 bytes: two 32-bit styles and four 16-bit numbers.
  if (dialogTemplate == nullptr || size < 16) return nullptr;
  const auto* p = static_cast<const uint8_t*>(dialogTemplate);
  const uint8_t* end = p + size;
  const DWORD style = Read32(p);
  const DWORD exStyle = Read32(p + 4);
  int x = int16_t(Read16(p + 8)), y = int16_t(Read16(p + 10));
  const int width = int16_t(Read16(p + 12)), height = int16_t(Read16(p + 14));
  p += 16;
  std::string title;
  if (!ReadText(p, end, title) || end - p < 2) return nullptr;
  const int count = Read16(p);
  p += 2;

  // The template gives the client size, so the frame is added around it. WS_VISIBLE is held back
  // until the items exist and WM_INITDIALOG has run.
  RECT outer{0, 0, width, height};
  AdjustWindowRectEx(&outer, style & ~WS_VISIBLE, FALSE, exStyle);
  const int outerWidth = int(outer.right - outer.left), outerHeight = int(outer.bottom - outer.top);
  if (style & DS_CENTER) {
    // Centring replaces the template's position: a 200 pixel wide dialog on a 640 pixel screen
    // gets x = 220.
    x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;
  }
  HWND dialog = CreateWindowEx(exStyle, kDialogClassName, title.c_str(), style & ~WS_VISIBLE, x, y,
                               outerWidth, outerHeight, owner, nullptr, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  // Stored before the items are made, so that whatever they send to their parent already reaches
  // the procedure.
  SetWindowLongPtr(dialog, kProcedureSlot, reinterpret_cast<LONG_PTR>(procedure));
  HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
  SetWindowLongPtr(dialog, kFontSlot, reinterpret_cast<LONG_PTR>(font));
  for (int i = 0; i < count; ++i) {
    // Each item starts with 14 fixed bytes: a 32-bit style and five 16-bit numbers. Its two texts
    // follow.
    if (end - p < 14) {
      DestroyWindow(dialog);
      return nullptr;
    }
    const DWORD itemStyle = Read32(p);
    const int ix = int16_t(Read16(p + 4)), iy = int16_t(Read16(p + 6));
    const int iw = int16_t(Read16(p + 8)), ih = int16_t(Read16(p + 10));
    const int id = Read16(p + 12);
    p += 14;
    std::string className, text;
    if (!ReadText(p, end, className) || !ReadText(p, end, text)) {
      DestroyWindow(dialog);
      return nullptr;
    }
    // A child window's id travels in the menu parameter; GetDlgItem finds the item by it later.
    HWND item = CreateWindowEx(0, className.c_str(), text.c_str(), itemStyle | WS_CHILD, ix, iy, iw,
                               ih, dialog, reinterpret_cast<HMENU>(uintptr_t(id)), instance, nullptr);
    if (item == nullptr) {
      DestroyWindow(dialog);
      return nullptr;
    }
    // Items follow each other in template order (tab order).
    SetWindowPos(item, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // A zero answer means the procedure has set the focus itself. It may also have destroyed the
  // dialog, hence the IsWindow test before the handle is used again.
  if (procedure != nullptr &&
      procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), parameter) != 0 &&
      IsWindow(dialog)) {
    // Looked up again because the procedure may have enabled, disabled or hidden controls.
    first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (first != nullptr) {
      SetWindowLongPtr(dialog, kFocusSlot, reinterpret_cast<LONG_PTR>(first));
      FocusAndSelect(first);
    }
  }
  if (!IsWindow(dialog)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure,
                       LPARAM parameter) {
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  // The template is read only during this call, so the resource can be released straight after it,
  // while the dialog lives on.
  HWND dialog = CreateDialogIndirectParam(instance, LockResource(loaded), SizeofResource(instance, found),
                                          owner, procedure, parameter);
  FreeResource(loaded);
  return dialog;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const void* dialogTemplate, size_t size,
                               HWND owner, DLGPROC procedure, LPARAM parameter) {
  HWND dialog = CreateDialogIndirectParam(instance, dialogTemplate, size, owner, procedure, parameter);
  if (dialog == nullptr) return -1;
  // Only an owner that was enabled is disabled and later enabled again. A second dialog over the
  // same owner thus leaves it disabled for the first one.
  const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  INT_PTR result = 0;
  // The procedure may have called EndDialog during WM_INITDIALOG; the dialog is then never shown
  // and no message is fetched.
  if (!DialogHasEnded(dialog)) {
    ShowWindow(dialog, SW_SHOW);
    MSG msg{};
    while (!DialogHasEnded(dialog) && IsWindow(dialog)) {
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // WM_QUIT is meant for the program's outer loop, so it is posted again before this loop
        // stops.
        PostQuitMessage(int(msg.wParam));
        break;
      }
      // The thread's message filter sees the dialog's messages first.
      if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
      if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  // The result is in the window's extra bytes and must be read before DestroyWindow. A dialog
  // destroyed without EndDialog leaves it 0.
  DialogHasEnded(dialog, &result);
  // The owner is enabled before the dialog goes away, because a disabled window would be passed
  // over when activation moves on.
  if (disableOwner) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure,
                       LPARAM parameter) {
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  if (found == nullptr) return -1;
  HGLOBAL loaded = LoadResource(instance, found);
  INT_PTR result = DialogBoxIndirectParam(instance, LockResource(loaded),
                                          SizeofResource(instance, found), owner, procedure, parameter);
  FreeResource(loaded);
  return result;
}

// Records the result and hides the window without destroying it: the modal loop does that once it
// sees the flag, while a modeless dialog is left for its maker to destroy.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsWindow(dialog) || !IsDialogWindow(dialog)) return FALSE;
  SetWindowLongPtr(dialog, kResultSlot, result);
  SetWindowLongPtr(dialog, kEndedSlot, 1);
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

bool DialogHasEnded(HWND dialog, INT_PTR* result) {
  // The class is checked because the slots exist only in dialog windows; on this exit the result
  // is not written.
  if (!IsWindow(dialog) || !IsDialogWindow(dialog)) return false;
  if (result != nullptr) *result = GetWindowLongPtr(dialog, kResultSlot);
  return GetWindowLongPtr(dialog, kEndedSlot) != 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  const size_t n = children.size();
  // The value n stands for not found, which covers a null control as well as one that is not a
  // direct child.
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (children[i] == control) at = i;
  auto isStop = [&](size_t i) { return (StyleOf(children[i]) & WS_TABSTOP) && Usable(children[i]); };
  if (at == n) {
    // No control: the first stop (the last going back).
    for (size_t step = 0; step < n; ++step) {
      const size_t i = previous ? n - 1 - step : step;
      if (isStop(i)) return children[i];
    }
    return nullptr;
  }
  // The next stop after the control in sibling order, wrapping round.
  for (size_t step = 1; step <= n; ++step) {
    // Adding n keeps the unsigned index from dropping below zero: with 4 children, going back from
    // 0 gives (0 + 4 - 1) % 4 = 3. The last step is the control itself, so a lone stop is its own
    // successor.
    const size_t i = previous ? (at + n - step) % n : (at + step) % n;
    if (isStop(i)) return children[i];
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  size_t at = children.size();
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i] == control) at = i;
  if (at == children.size()) return nullptr;
  // The group runs from the item with WS_GROUP at or before the control to
  // the item before the next one with WS_GROUP.
  size_t first = at;
  while (first > 0 && !(StyleOf(children[first]) & WS_GROUP)) --first;
  // Starts one past the control, so that its own WS_GROUP doesn't end the group.
  size_t last = at + 1;
  while (last < children.size() && !(StyleOf(children[last]) & WS_GROUP)) ++last;
  const size_t n = last - first;
  for (size_t step = 1; step < n; ++step) {
    // Wraps within the group only: with first 2, n 3 and the control at 2, one step back gives 2 +
    // (0 + 3 - 1) % 3 = 4.
    const size_t i = previous ? first + (at - first + n - step) % n : first + (at - first + step) % n;
    if (Usable(children[i])) return children[i];
  }
  return control;
}

// Keys the dialog doesn't use are translated and dispatched at the end, so after TRUE the caller
// must not dispatch the message again. Inside the key cases, a break gives the key to the control.
BOOL IsDialogMessage(HWND dialog, MSG* message) {
  if (message == nullptr || !IsWindow(dialog)) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
  // The message goes along in lParam so that a control can answer for this very key, as a field of
  // several lines does for Enter.
  const LRESULT code =
      focus != nullptr ? SendMessage(focus, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(message)) : 0;
  const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
  switch (message->message) {
    case WM_KEYDOWN:
      switch (int(message->wParam)) {
        case VK_TAB:
          if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
          if (HWND next = GetNextDlgTabItem(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0))
            FocusAndSelect(next);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (focus == nullptr || (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))) break;
          const bool back = message->wParam == WPARAM(VK_LEFT) || message->wParam == WPARAM(VK_UP);
          HWND next = GetNextDlgGroupItem(dialog, focus, back);
          if (next != nullptr && next != focus) {
            SetFocus(next);
            // Automatic radio buttons are clicked as the arrows reach them, so the choice follows
            // the focus; other buttons only take the focus.
            if ((SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                (StyleOf(next) & BS_TYPEMASK) == LONG(BS_AUTORADIOBUTTON))
              SendMessage(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          if (wantsAll) break;
          // A focused push button takes Enter itself, ahead of the dialog's default button.
          HWND target = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? focus : DefaultButton(dialog);
          const int id = target != nullptr ? GetDlgCtrlID(target) : IDOK;
          // A disabled target uses up the key without a command; with no target at all the dialog
          // still gets IDOK.
          if (target == nullptr || IsWindowEnabled(target)) SendCommand(dialog, id, target);
          return TRUE;
        }
        case VK_ESCAPE:
          if (wantsAll) break;
          SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
          return TRUE;
        default: break;
      }
      break;
    case WM_CHAR:
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      // Space and control characters go to the control, where a space can press a button.
      if (message->wParam == WPARAM(VK_SPACE) || message->wParam < 32) break;
      // Without Alt, a letter works as a mnemonic only while the focused control doesn't want
      // characters. It is used up even if nothing matches.
      HandleMnemonic(dialog, int(message->wParam));
      return TRUE;
    case WM_SYSCHAR:
      if (HandleMnemonic(dialog, int(message->wParam))) return TRUE;
      break;
    default: break;
  }
  TranslateMessage(message);
  DispatchMessage(message);
  return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr && SetWindowText(item, text);
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) {
    // Leaves an empty text for a missing item, so the caller doesn't read old buffer contents.
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(GetWindowText(item, buffer, size));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? SendMessage(item, message, wParam, lParam) : 0;
}

// Template sizes are already pixels, so the rectangle needs no conversion.
BOOL MapDialogRect(HWND dialog, RECT*) { return IsWindow(dialog); }

// Writes the fields in the order CreateDialogIndirectParam reads them; the two must change
// together. Numbers other than the styles keep only their low 16 bits.
std::vector<uint8_t> BuildDialogTemplate(DWORD style, int x, int y, int width, int height,
                                         const char* title,
                                         const std::vector<DialogTemplateItem>& items) {
  std::vector<uint8_t> b;
  Put32(b, style);
  Put32(b, 0);
  Put16(b, x);
  Put16(b, y);
  Put16(b, width);
  Put16(b, height);
  PutText(b, title);
  Put16(b, int(items.size()));
  for (const DialogTemplateItem& item : items) {
    Put32(b, item.style);
    Put16(b, item.x);
    Put16(b, item.y);
    Put16(b, item.width);
    Put16(b, item.height);
    Put16(b, item.id);
    PutText(b, item.className);
    PutText(b, item.text);
  }
  return b;
}
