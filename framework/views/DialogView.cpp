/*
 * Reads a dialog's default and second item codes from its template and, once the subviews are
 * open, turns the default item into the dialog's Enter button. The button is changed through its
 * Win32 window, so the base class has to open the subviews first.
 */
#include "framework/views/DialogView.h"

#include "framework/views/ViewTemplate.h"
#include "framework/views/Window.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/Failure.h"

namespace {
constexpr FourCharCode kPushButtonClass = FourCC("butn");
constexpr LONG kDefaultPushButtonStyle = 0x1;  // BS_DEFPUSHBUTTON
constexpr LONG_PTR kDefaultButtonIdentifier = 1;  // IDOK
}  // namespace

void TDialogView::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  TView::ReadFromStream(document, superview, stream);
  FailureFrame frame;
  if (!frame.Try([&] {
        defaultItem_ = ReadTemplateCode(stream);
        secondItem_ = ReadTemplateCode(stream);
      }))
    Free();
  frame.Pop();
}

void TDialogView::OpenSubviews() {
  TView::OpenSubviews();
  TWindow* window = GetWindow();
  TView* item = window != nullptr ? window->FindSubView(defaultItem_) : nullptr;
  // A missing item, one of another class or one without a window leaves the dialog as the base
  // class opened it.
  if (item == nullptr || item->GetClassID() != kPushButtonClass || item->GetWindowHandle() == nullptr) return;
  // The default push button: Enter reaches it as IDOK.
  HWND button = static_cast<HWND>(item->GetWindowHandle());
  SetWindowLongPtr(button, GWL_STYLE, GetWindowLongPtr(button, GWL_STYLE) | kDefaultPushButtonStyle);
  SetFocus(button);
  SetWindowLongPtr(button, GWL_ID, kDefaultButtonIdentifier);
  ::InvalidateRect(button, nullptr, TRUE);
}
