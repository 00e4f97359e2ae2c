/*
 * Builds push buttons, check boxes and radio buttons from their templates and keeps the on/off
 * state of the latter two in step with their Win32 windows. Each ReadClassFields settles frame and
 * title before it makes the window, which takes both at creation. The state calls ask or set the
 * window when there is one and keep a copy in the object, which answers alone when there is none.
 */
#include "framework/controls/Button.h"

#include "framework/views/ViewTemplate.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

// Buttons smaller than this both ways draw themselves.
constexpr int32_t kOwnerDrawnBelow = 14;
// The system's check-box bitmap holds three rows of boxes of this height.
constexpr int32_t kCheckBoxHeight = 13;

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }

}  // namespace

// ---------------------------------------------------------------------------
// TButton

void TButton::ReadClassFields(TStreamBase* stream) {
  const CountedString title = ReadTemplateString(stream);
  const int32_t m = TextStyle().size == 9 ? 2 : 0;
  // The inset is folded into the frame and then cleared so that it cannot count twice. Size 9 text
  // gets 2 pixels back on each side: a top of 10 with an inset of 4 becomes 12.
  const LongRect f = GetFrame();
  const LongRect inset = Inset();
  SetFrame({f.top + inset.top - m, f.left + inset.left - m, f.bottom - inset.bottom + m, f.right - inset.right + m},
           false);
  SetInset({});
  const LongPoint size = GetSize();
  const bool ownerDrawn = size.h < kOwnerDrawnBelow && size.v < kOwnerDrawnBelow;
  SetTitle(title, false);
  CreateButtonWindow(title, WS_GROUP | WS_TABSTOP | (ownerDrawn ? BS_OWNERDRAW : BS_PUSHBUTTON));
}

// ---------------------------------------------------------------------------
// TCheckBox

void TCheckBox::ReadClassFields(TStreamBase* stream) {
  const LongRect f = GetFrame();
  const int32_t height = f.bottom - f.top;
  if (height < kCheckBoxHeight) {
    // The extra pixel below makes up for the halved difference being rounded down: a height of 12
    // gives d = 0 and grows to 13, a height of 10 gives d = 1 and also ends at 13.
    const int32_t d = (kCheckBoxHeight - height) / 2;
    SetFrame({f.top - d, f.left, f.bottom + d + 1, f.right}, false);
  }
  const bool state = (ReadTemplateShort(stream) & 0xFF) != 0;
  const CountedString title = ReadTemplateString(stream);
  SetTitle(title, false);
  CreateButtonWindow(title, WS_TABSTOP | BS_AUTOCHECKBOX);
  SetChecked(state, false);
}

bool TCheckBox::IsChecked() {
  // An auto check box flips itself on a click, so the window holds the current state and checked_
  // is refreshed from it.
  if (HWND own = OwnWindow(this)) checked_ = SendMessage(own, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  return checked_ != 0;
}

void TCheckBox::SetChecked(bool on, bool) {
  if (HWND own = OwnWindow(this)) SendMessage(own, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  checked_ = on ? 1 : 0;
}

void TCheckBox::Toggle() { SetChecked(!IsChecked(), false); }

// ---------------------------------------------------------------------------
// TRadio

void TRadio::ReadClassFields(TStreamBase* stream) {
  ReadTemplateShort(stream);  // not used
  const CountedString title = ReadTemplateString(stream);
  TView* superview = GetSuperview();
  const bool first = superview != nullptr && superview->SubviewAt(1) == this;
  SetTitle(title, false);
  CreateButtonWindow(title, BS_RADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0));
}

void TRadio::FinishBuild(TBaseDocument* document) {
  TValueControl::FinishBuild(document);
  if (IsOn()) HandleEvent(kRadioHitEvent, this, nullptr);
}

int32_t TRadio::DoEvent(EventCode code, THandlerNode* source, void* data) {
  switch (code) {
    // Leaves the switch so that the base class gets the hit as well; the two turn events end here
    // and are not passed on.
    case kRadioHitEvent: SetOn(true, true); break;
    case kRadioTurnOnEvent: SetOn(true, true); return 0;
    case kRadioTurnOffEvent: SetOn(false, true); return 0;
    default: break;
  }
  return TValueControl::DoEvent(code, source, data);
}

bool TRadio::IsOn() {
  if (HWND own = OwnWindow(this)) StoreValue(SendMessage(own, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  return GetValue() != 0;
}

void TRadio::SetOn(bool on, bool) {
  if (HWND own = OwnWindow(this)) SendMessage(own, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  StoreValue(on ? 1 : 0);
}
