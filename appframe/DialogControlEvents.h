#pragma once
// Win32 notifications of the controls of a framework dialog become the
// framework's events: which event a notification is, and its delivery to the
// control's view (focus changes ask the current field to validate first).
// The dialog's peer calls these for every WM_COMMAND of a control.
#include <cstdint>

#include "platform/user/WindowTypes.h"

class TView;
class TWindow;

// Codes beyond the controls' event codes.
constexpr uint16_t kIgnoreNotification = 0xFFFF;
constexpr uint16_t kPopupChoiceAccepted = 0xFFFE;

// The event of a notification (the high word of wParam) from a control
// window: 0 when the window is gone or of no control class.
uint16_t ControlNotificationToEvent(TView* dialog, HWND control, WPARAM wParam);
// Delivers the event to the control's view; false when it was refused (the
// field that had the focus did not accept its entry) or failed.
bool DispatchControlEvent(TView* dialog, uint16_t code, WPARAM wParam, HWND control);
// The popup's menu follows the combo box's choice; a separator or greyed
// item is skipped. True when a (new) item was taken.
bool SyncPopupMenuWithCombo(TView* dialog, HWND combo);
// The dialog's validation of its fields.
bool CanDismissDialog(TView* dialog);
void ShowDialogHelp(HWND window, UINT command, TView* view);
// The zoom box of the window's caption bar (command 2001): the window zooms.
void ZoomDialogWindow(HWND window);
// A key for the engine's text view that has the focus; its answer.
bool RouteDialogKeyToTextView(TView* dialog, const MSG& message);

// Whether the current tool takes clicks on child windows for itself (no
// current tool: false); the same without asking whether there is one.
bool ToolCapturesChildClicks();
bool ToolCapturesClicks();
