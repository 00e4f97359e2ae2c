/*
 * Translates the notifications of Windows controls in a dialog into framework events and delivers
 * them to the matching views. ControlNotificationToEvent picks an event code from the window class
 * and notification; DispatchControlEvent then moves the focus, closes the dialog or calls the
 * view's handler. The translation is not passive: a button first dispatches a focus event, and a
 * combo box first brings its popup menu into line. The remaining functions serve dialog
 * validation, help, zooming, key routing and the question whether the current tool takes clicks.
 */
#include "appframe/DialogControlEvents.h"

#include <cctype>
#include <string>

#include "framework/application/Application.h"
#include "framework/controls/Control.h"
#include "framework/controls/Popup.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Edit.h"
#include "platform/user/ListBox.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/EventRecords.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/Help.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/OwnerDrawnItems.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/Win32Services.h"
#include "toolbox/Failure.h"

namespace {

constexpr uint16_t kFocusEvent = 26;
constexpr uint16_t kListChoiceEvent = 8;
constexpr uint16_t kTextChangedEvent = 999;
constexpr uint16_t kDismissCode = 34;
constexpr uint16_t kSliderEvent = 2000;
constexpr FourCharCode kTextViewClass = FourCC("asci");
constexpr WORD kDoubleClickNotification = 515;
constexpr UINT kHelpContext = 1;

// Set while a combo box's choice is taken over, so that the close-up it
// causes is not taken as a choice of its own.
bool gInComboChoice = false;

// Lower case, because the callers compare with lower-case literals while classes are registered in
// mixed case, such as "BmpButt". If the name cannot be read the zeroed buffer gives an empty
// string, which matches no class.
std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassName(window, name, sizeof name);
  std::string s = name;
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The cast also yields null for a null view, so callers may pass one and get 0.
int32_t EventCodeOf(TView* view) {
  auto* control = dynamic_cast<TControl*>(view);
  return control != nullptr ? control->GetEventCode() : 0;
}

TWindow* WindowOfView(TView* view) { return view != nullptr ? view->GetWindow() : nullptr; }

// GetMenuState answers -1 for a position that does not exist. All its bits are set, so without the
// first test a missing item would pass for a separator.
bool Separator(HMENU menu, int position) {
  const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
  return state != UINT(-1) && (state & MF_SEPARATOR);
}
bool Selectable(HMENU menu, int position) {
  const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
  return state != UINT(-1) && !(state & (MF_SEPARATOR | MF_GRAYED));
}

}  // namespace

// Returns 0 for a vanished window or unknown class, and kIgnoreNotification where a known
// control's notification asks for nothing.
uint16_t ControlNotificationToEvent(TView* dialog, HWND control, WPARAM wParam) {
  if (!IsWindow(control)) return 0;
  const WORD n = HIWORD(wParam);
  const std::string cls = ClassOf(control);
  if (cls == "button") {
    // Buttons that close the dialog skip the focus move here; whether the entries permit closing
    // is checked later, in DispatchControlEvent.
    TView* view = dialog != nullptr ? dialog->FindSubViewByWindow(control) : nullptr;
    const bool dismisses = view != nullptr && (EventCodeOf(view) == kDismissCode || view->Identifier() == kResultCancel);
    // Focus leaves the field first; a field that refuses its entry keeps it.
    if (!dismisses && !DispatchControlEvent(dialog, kFocusEvent, wParam, control)) return kIgnoreNotification;
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    switch (DWORD(GetWindowLong(control, GWL_STYLE)) & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return 4;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return 12;
      default: return 3;
    }
  }
  if (cls == "edit") {
    // A text change counts only while the edit control's modify flag is set; an EN_UPDATE without
    // it is ignored.
    if (n == EN_UPDATE && SendMessage(control, EM_GETMODIFY, 0, 0)) return kTextChangedEvent;
    return n == EN_SETFOCUS ? kFocusEvent : kIgnoreNotification;
  }
  if (cls == "combobox") {
    if (n == CBN_SELENDOK || (n == CBN_CLOSEUP && !gInComboChoice)) {
      gInComboChoice = true;
      // SendMessage returns only after the list has closed, so a CBN_CLOSEUP sent meanwhile
      // arrives while the flag is set and falls through as ignored.
      SendMessage(control, CB_SHOWDROPDOWN, FALSE, 0);
      gInComboChoice = false;
      return SyncPopupMenuWithCombo(dialog, control) ? kPopupChoiceAccepted : kIgnoreNotification;
    }
    return n == CBN_SETFOCUS ? kFocusEvent : kIgnoreNotification;
  }
  if (cls == "popmenu") return 11;
  if (cls == "bmpbutt") return 7;
  if (cls == "slider") return kSliderEvent;
  if (cls == "listbox") {
    if (n == LBN_SELCHANGE) return kListChoiceEvent;
    return n == LBN_SETFOCUS ? kFocusEvent : 0;
  }
  return 0;
}

// False means that an entry kept the focus or a failure was caught. True covers the rest,
// including notifications that need no action or have no view.
bool DispatchControlEvent(TView* dialog, uint16_t code, WPARAM wParam, HWND control) {
  ProcessPendingCommands();
  if (code == kIgnoreNotification) return true;
  EventRecord& event = MouseEventRecord();
  // The record is shared between events, so the count is reset here; a double click raises it to 2
  // further down.
  event.clicks = 1;
  // The record speaks of this notification: the keys held now.
  event.modifiers = CurrentModifiers();
  TView* view = dialog != nullptr ? dialog->FindSubViewByWindow(control) : nullptr;
  // In context-help mode a control shows its help instead of acting, so this comes before
  // dismissal and event handling.
  if (InContextHelpMode() && view != nullptr) {
    ShowHelp(control, kHelpContext, UINT_PTR(view->GetHelpContext()));
    return true;
  }
  // A plain button arrives as 3; only its view's event code tells that it closes the dialog. An OK
  // button with event code 34 is thus turned into a dismissal.
  if (code == 3 && EventCodeOf(view) == kDismissCode) code = kDismissCode;
  if (code == kDismissCode) {
    // Cancel closes the dialog without validation; any other dismissing button needs the whole
    // view tree to validate. The view's identifier becomes the result of the modal loop.
    if (view != nullptr && (view->Identifier() == kResultCancel || CanDismissDialog(dialog)))
      EndModalLoop(int32_t(view->Identifier()));
    return true;
  }
  if (view == nullptr) return true;
  bool result = true;
  FailureFrame frame;
  if (frame.Try([&] {
        switch (code) {
          case kListChoiceEvent:
          case kTextChangedEvent: view->HandleEvent(code, nullptr, nullptr); break;
          case kFocusEvent: {
            // While an alert is up the focus moves through the dialog
            // (the dialog's first item takes it when the dialog is active
            // again): nothing is asked, else each answer to an entry's
            // alert would bring it back, one level deeper.
            if (AlertIsUp()) break;
            TWindow* window = WindowOfView(dialog);
            TView* target = window != nullptr ? window->GetTargetView() : nullptr;
            // Nothing to do when the view already is the target; validating it again would
            // question an entry the person is still in.
            if (target == view || window == nullptr) break;
            // Cancel is always reachable, whatever a field holds.
            if (target != nullptr && target != window && view->Identifier() != kResultCancel) {
              if (const int error = target->GetValidationError(); error != 0) {
                // The focus stays with the entry that is wrong: it goes back
                // there before the alert, which gives it back when it ends.
                HWND entry = static_cast<HWND>(target->GetWindowHandle());
                if (entry != nullptr && entry != control && IsWindow(entry)) SetFocus(entry);
                target->ReportValidationError(error);
                // For a button, this false makes ControlNotificationToEvent return
                // kIgnoreNotification, so the press has no effect while the entry is wrong.
                result = false;
                break;
              }
            }
            window->SetTargetView(view);
            // A control of a floating palette never becomes the program's
            // target: menu commands and keys stay with the documents.
            if (gApplication != nullptr && !window->IsFloating()) gApplication->SetTarget(view);
            break;
          }
          default:
            if (HIWORD(wParam) == kDoubleClickNotification) event.clicks = 2;
            // The handler gets the event code stored in the view, not the code passed in; codes
            // such as 4, 7, 11 and 12 serve to reach this branch.
            view->HandleEvent(EventCodeOf(view), view, &event);
            break;
        }
      })) {
    // Commands the handler made ready run at once, but not after a failure.
    ProcessPendingCommands();
  } else {
    result = false;
  }
  frame.Pop();
  return result;
}

// Moves the check mark in the popup's menu to the combo box's choice. Returns true when the choice
// stands or a neighbouring item was taken instead, false when the old item was restored or there
// is no menu.
bool SyncPopupMenuWithCombo(TView* dialog, HWND combo) {
  auto* popup = dynamic_cast<TPopup*>(dialog != nullptr ? dialog->FindSubViewByWindow(combo) : nullptr);
  auto* record = popup != nullptr ? static_cast<MenuRecord*>(popup->GetMenu()) : nullptr;
  HMENU menu = record != nullptr ? record->menu : nullptr;
  if (menu == nullptr) return false;
  // An index into the combo list, converted below to a menu position. With A, a separator and B in
  // the menu, B has list index 1; the separator at position 1 raises it to 2. Without a selection
  // it is -1 and stays so.
  int s = int(SendMessage(combo, CB_GETCURSEL, 0, 0));
  const int count = GetMenuItemCount(menu);
  int old = -1;
  for (int i = 0; i < count; ++i)
    if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) {
      // Every check mark is removed, and the last one found is remembered as the old choice.
      CheckMenuItem(menu, UINT(i), MF_BYPOSITION | MF_UNCHECKED);
      old = i;
    }
  // The list lacks the separators.
  for (int i = 0; i <= s && i < count; ++i)
    if (Separator(menu, i)) ++s;
  if (s >= 0 && s < count && Selectable(menu, s)) {
    CheckMenuItem(menu, UINT(s), MF_BYPOSITION | MF_CHECKED);
    return true;
  }
  // One step onto a separator goes on the same way; a jump goes back.
  int chosen = old;
  // With old at 1 and item 2 grayed, s is 2 and the step is 1, so the search goes on to item 3. If
  // no selectable item follows in that direction, the old choice stays.
  if (old >= 0 && (s == old + 1 || s == old - 1)) {
    const int step = s - old;
    chosen = old;
    for (int i = s; i >= 0 && i < count; i += step)
      if (Selectable(menu, i)) {
        chosen = i;
        break;
      }
  }
  if (chosen >= 0) CheckMenuItem(menu, UINT(chosen), MF_BYPOSITION | MF_CHECKED);
  // Back from menu position to list index: position 2 with a separator at 1 becomes entry 1. With
  // nothing chosen the entry is -1, which clears the combo's selection.
  int entry = chosen;
  if (chosen >= 0)
    for (int i = 0; i < chosen; ++i)
      if (Separator(menu, i)) --entry;
  SendMessage(combo, CB_SETCURSEL, WPARAM(entry), 0);
  return chosen != old;
}

bool CanDismissDialog(TView* dialog) { return dialog != nullptr && dialog->ValidateTree(); }

void ShowDialogHelp(HWND window, UINT command, TView* view) {
  ShowHelp(window, command, view != nullptr ? UINT_PTR(view->GetHelpContext()) : 0);
}

// Does nothing for a window without a framework peer or whose view is not a TWindow.
void ZoomDialogWindow(HWND window) {
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(window));
  if (auto* view = peer != nullptr ? dynamic_cast<TWindow*>(peer->View()) : nullptr) view->ZoomBoxClicked();
}

// True only when a text view has handled the key. Keys for other focused windows, or for the
// dialog itself, return false before any translation.
bool RouteDialogKeyToTextView(TView* dialog, const MSG& message) {
  if (message.message != WM_KEYDOWN || dialog == nullptr) return false;
  HWND focus = GetFocus();
  TView* view = focus != nullptr ? dialog->FindSubViewByWindow(focus) : nullptr;
  if (view == nullptr || view == dialog || view->GetClassID() != kTextViewClass) return false;
  // Must come before the handler call, which is given the shared key record.
  TranslateVirtualKey(int(message.wParam), message.lParam);
  return view->HandleEvent(kKeyDownEventCode, view, &KeyEventRecord()) != 0;
}

// An empty hook counts as no, so without a current tool clicks stay with the child controls.
bool ToolCapturesChildClicks() {
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  return hooks.hasCurrentTool && hooks.hasCurrentTool() && ToolCapturesClicks();
}

bool ToolCapturesClicks() {
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  return hooks.toolCapturesClicks && hooks.toolCapturesClicks(CurrentModifiers());
}
