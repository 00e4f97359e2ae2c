/*
 * Turns Windows key and mouse messages into event records and keeps the last mouse position, in
 * screen coordinates, and the capture flag. DispatchKeyMessage sends keys to the application's
 * target, while MessageToEvent offers a new record to the application's first enabled behaviour
 * and answers whether the message should go on. Both use TranslateVirtualKey, which also writes to
 * the shared key record. The keyboard speed has to be saved before an activation change restores
 * it.
 */
#include "shell/InputPlumbing.h"

#include "framework/Application.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Message.h"
#include "platform/Region.h"
#include "platform/Gdi.h"
#include "platform/WindowsVersion.h"
#include "shell/CommandEntry.h"
#include "shell/MessageLoop.h"
#include "shell/ShellGlobals.h"
#include "toolbox/Failure.h"

namespace {
bool gCaptured = false;
bool gRightButton = false;
POINT gLastMouse{0, 0};
// Until SaveKeyboardSpeed has run, a restore sets 31, the top of the system's range of 0 to 31.
UINT gSavedKeyboardSpeed = 31;
bool (*gIsModal)() = nullptr;

// The high bit of the key state means the key is down.
bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
// Units of 16 milliseconds, roughly sixty a second: 1000 milliseconds give 62.
uint32_t Ticks() { return GetTickCount() / 16; }
}  // namespace

// One record shared by all callers, so its contents last until the next event overwrites them.
EventRecord& MouseEventRecord() {
  static EventRecord record;
  return record;
}
EventRecord& KeyEventRecord() {
  static EventRecord record;
  return record;
}

uint8_t CurrentModifiers() {
  uint8_t m = 0;
  if (Held(VK_CONTROL)) m |= kControlModifier;
  if (Held(VK_SHIFT)) m |= kShiftModifier;
  if (Held(VK_MENU)) m |= kAltModifier;
  return m;
}

// Packs a key code into the high byte and a character into the low byte. F5 gives 96 * 256 =
// 24576, Tab gives 9. The result is also stored in the shared key record.
uint16_t TranslateVirtualKey(int vk, LPARAM keyData) {
  int ch = 0, key = 0;
  switch (vk) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    // The extended bit tells the keypad's Enter, 3, from the main Return, 13.
    case VK_RETURN: ch = (keyData & KF_EXTENDED_BIT) ? 3 : 13; break;
    case VK_PRIOR: ch = 11; break;
    case VK_NEXT: ch = 12; break;
    case VK_END: ch = 4; break;
    case VK_HOME: ch = 1; break;
    case VK_LEFT: ch = 28; break;
    case VK_UP: ch = 30; break;
    case VK_RIGHT: ch = 29; break;
    case VK_DOWN: ch = 31; break;
    case VK_DELETE: ch = 8; break;
    case VK_MULTIPLY:
    case VK_SEPARATOR:
    case VK_DECIMAL:
    // These keypad keys leave both bytes 0.
    case VK_DIVIDE: break;
    case VK_ADD: ch = '+'; break;
    case VK_SUBTRACT: ch = '-'; break;
    case VK_F2: key = 120; break;
    case VK_F3: key = 99; break;
    case VK_F4: key = 118; break;
    case VK_F5: key = 96; break;
    case VK_F6: key = 97; break;
    case VK_F7: key = 98; break;
    case VK_F8: key = 100; break;
    case VK_F9: key = 101; break;
    case VK_F10: key = 109; break;
    case VK_F11: key = 103; break;
    case VK_F12: key = 111; break;
    default:
      if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ch = '0' + (vk - VK_NUMPAD0);
        break;
      }
      // Bits 16 to 23 of the message data are the scan code, so these keys are picked by their
      // place on the keyboard: scan code 26 gives '[' or, with Shift, '{'.
      switch ((keyData >> 16) & 0xFF) {
        case 12: ch = '-'; break;
        case 13: ch = '+'; break;
        case 26: ch = Held(VK_SHIFT) ? '{' : '['; break;
        case 27: ch = Held(VK_SHIFT) ? '}' : ']'; break;
        case 41: ch = '`'; break;
        case 53: ch = '/'; break;
        default:
          // Letters and digits pass as their virtual key, so A gives 65 with or without Shift;
          // keys from 92 up give 0.
          if (vk < 92) ch = vk;
          break;
      }
      break;
  }
  const uint16_t result = uint16_t((key << 8) | (ch & 0xFF));
  KeyEventRecord().keyData = result;
  return result;
}

void DispatchKeyMessage(const MSG& message) {
  // While a window has the mouse captured, key messages are dropped and pending commands are not
  // run here.
  if (GetCapture() != nullptr) return;
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    const int vk = int(message.wParam);
    const bool altTab = message.message == WM_SYSKEYDOWN && vk == VK_TAB;
    const bool handled = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                         message.message == WM_SYSKEYDOWN;
    // Modifier keys by themselves, and Alt+Tab, send no event; the mouse position below is still
    // updated.
    if (handled && !altTab && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) {
      EventRecord& record = KeyEventRecord();
      const bool up = message.message == WM_KEYUP;
      record.kind = up ? kKeyUpEvent : kKeyDownEvent;
      // The result is not needed here, as the call has already stored it in this same record.
      TranslateVirtualKey(vk, message.lParam);
      record.ticks = Ticks();
      record.modifiers = 0;
      if (Held(VK_SHIFT)) record.modifiers |= kShiftModifier;
      if (Held(VK_MENU)) record.modifiers |= kAltModifier;
      record.where = gLastMouse;
      int32_t code = up ? kKeyUpEventCode : kKeyDownEventCode;
      bool send = true;
      if (Held(VK_CONTROL)) {
        // With Control held, a key press gets its own event code and the release is not sent.
        if (up) {
          send = false;
        } else {
          record.modifiers |= kControlModifier;
          code = kControlKeyEventCode;
        }
      }
      if (send && gApplication != nullptr) {
        THandlerNode* target = gApplication->GetTarget() != nullptr ? gApplication->GetTarget() : gApplication;
        target->HandleEvent(code, nullptr, &record);
      }
    }
    POINT cursor;
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    // The mouse position is updated just over windows that belong to this program.
    if (under != nullptr && GetWindowLongPtr(GetAncestorTopLevel(under), GWL_HINSTANCE) ==
                                reinterpret_cast<LONG_PTR>(GetProgramInstance()))
      ViewMouseMoved(under, cursor.x, cursor.y);
  });
  if (!ok) {
    // Failures pass on; the frame only guarantees that the commands still run.
    frame.Pop();
    return;
  }
  frame.Pop();
  // Runs commands that the key's handler may have left ready.
  ProcessPendingCommands();
}

void BeginMouseCapture(HWND viewWindow) {
  SetCapture(viewWindow);
  gCaptured = true;
}

void EndMouseCapture() {
  ReleaseCapture();
  gCaptured = false;
}

bool IsMouseCaptured() { return gCaptured; }
bool RightButtonClick() { return gRightButton; }
POINT LastMousePosition() { return gLastMouse; }

// Takes client coordinates, unlike ViewMouseMoved, and converts them, so that the stored position
// is always in screen coordinates.
void ViewMouseUp(HWND window, int x, int y) {
  ClearMouseButtonState();
  POINT p{x, y};
  ClientToScreen(window, &p);
  gLastMouse = p;
}

void ViewMouseMoved(HWND, int screenX, int screenY) {
  // During a capture the stored position stays as it was.
  if (gCaptured) return;
  gLastMouse = {screenX, screenY};
}

void SaveKeyboardSpeed() { SystemParametersInfo(SPI_GETKEYBOARDSPEED, 0, &gSavedKeyboardSpeed, 0); }
void RestoreKeyboardSpeed() { SystemParametersInfo(SPI_SETKEYBOARDSPEED, gSavedKeyboardSpeed, nullptr, 0); }
void SetFastKeyboardSpeed() { SystemParametersInfo(SPI_SETKEYBOARDSPEED, 3, nullptr, 0); }

void SetApplicationModalQuery(bool (*isModal)()) { gIsModal = isModal; }
bool ApplicationIsModal() { return gIsModal != nullptr && gIsModal(); }

void HandleAppActivation(bool active) {
  HWND frame = GetFrameWindow();
  // Nothing changes before the frame is shown.
  if (gApplication == nullptr || frame == nullptr || !IsWindowVisible(frame)) return;
  if (active)
    SetFastKeyboardSpeed();
  else
    RestoreKeyboardSpeed();
  // Dropped files are refused while the application is modal.
  DragAcceptFiles(frame, ApplicationIsModal() ? FALSE : TRUE);
}

void RepaintFrameNonClient() {
  HWND frame = GetFrameWindow();
  if (frame == nullptr) return;
  // A region large enough to cover the whole frame, so that all of the border and caption is
  // repainted; it is deleted after the message has been handled.
  HRGN region = CreateRectRgn(-32767, -32767, 32767, 32767);
  SendMessage(frame, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
  DeleteObject(region);
}

// True means the message goes on to its normal handling, false that the behaviour has dealt with
// it. Messages of other kinds, or with no application or behaviour, always go on.
bool MessageToEvent(const MSG& message) {
  EventRecord record;
  POINT p{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      record.kind = kKeyDownEvent;
      record.keyData = TranslateVirtualKey(int(message.wParam), message.lParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      record.kind = kMouseDownEvent;
      // Client-area messages carry client coordinates; the non-client ones below are already in
      // screen coordinates and need no conversion.
      ClientToScreen(message.hwnd, &p);
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      record.kind = kMouseDownEvent;
      break;
    case WM_LBUTTONUP:
      record.kind = kMouseUpEvent;
      ClientToScreen(message.hwnd, &p);
      break;
    case WM_NCLBUTTONUP:
      record.kind = kMouseUpEvent;
      break;
    case WM_PARENTNOTIFY:
      // Of the notices about child windows, just a left button press becomes an event.
      if (LOWORD(message.wParam) != WM_LBUTTONDOWN) return true;
      record.kind = kMouseDownEvent;
      ClientToScreen(message.hwnd, &p);
      break;
    default:
      return true;
  }
  record.ticks = Ticks();
  record.where = p;
  record.modifiers = CurrentModifiers();
  if (gApplication == nullptr) return true;
  TAttachedHandler* behaviour = gApplication->FirstEnabledBehaviour();
  if (behaviour == nullptr) return true;
  // Copied first, because the filter receives the record by address and may change its kind; a
  // changed kind also stops the message.
  const int16_t kind = record.kind;
  if (behaviour->FilterEvent(&record)) return false;
  return record.kind == kind;
}

// For window procedures, which have the separate arguments and not an MSG. The event's position
// comes from lParam, not from the cursor position filled in here.
bool HandleMessageAsEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{window, message, wParam, lParam, GetTickCount(), {0, 0}};
  GetCursorPos(&m.pt);
  return MessageToEvent(m);
}
