/*
 * Keeps a label's text and shows it either in a Win32 "static" window or by drawing it in the
 * view. ReadClassFields makes that choice once, and the other methods follow it by testing for a
 * window. SetText always stores the full text and then updates the window or asks for a redraw.
 * GetText prefers the window's text, which can be shorter than the stored one.
 */
#include "framework/controls/StaticText.h"

#include "framework/controls/ControlText.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/WindowRoutines.h"
#include "platform/user/Message.h"
#include "platform/user/Static.h"
#include "platform/user/WindowManager.h"
#include "toolbox/DitherFill.h"
#include "toolbox/FontServices.h"
#include "toolbox/StringList.h"
#include "toolbox/TextCompare.h"
#include "toolbox/TextDrawing.h"

namespace {

constexpr int kWindowTextLimit = 254;
// The style bit of a window that looks like a dialog (a standard caption).
constexpr LONG kDialogStyleFlag = 0x20;

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }

}  // namespace

TStaticText::~TStaticText() { delete text_; }

void TStaticText::StoreText(const CountedString& text) {
  if (text_ == nullptr) text_ = new CountedString;
  *text_ = text;
}

CountedString TStaticText::ReadTextFields(TStreamBase* stream) {
  justification_ = ReadTemplateShort(stream);
  return ReadTemplateString(stream);
}

void TStaticText::ReadClassFields(TStreamBase* stream) {
  const CountedString text = ReadTextFields(stream);
  // A subclass with its own class id gets no window here. TVXTransparentStaticText keeps this id,
  // so MayHaveWindow is what stops it.
  if (GetClassID() == kStaticTextClassID && MayHaveWindow()) {
    // Small text in a window without the dialog look is drawn by the view.
    HWND parent = GetControlParentWindow(this);
    const bool dialogLook = parent != nullptr && (GetWindowLong(parent, GWL_STYLE) & kDialogStyleFlag) != 0;
    // Size 9 gets a window only under a parent with the dialog look, while size 12 gets one under
    // any parent. A missing parent counts as no dialog look.
    if (!(TextStyle().size == 9 && !dialogLook)) {
      const uint32_t alignment = justification_ == -1 ? SS_RIGHT : justification_ == 1 ? SS_CENTER : SS_LEFT;
      LongRect frame = GetFrame();
      FrameToWindowClient(this, frame);
      if (HWND own = CreateControlChildWindow(this, kStaticClassName, text.Text(), alignment | ShownAndDimmedStyle(),
                                              frame, NextControlIdentifier())) {
        SetWindowHandle(own);
        SendMessage(own, WM_SETFONT, reinterpret_cast<WPARAM>(GetUIFont(UIFontKind())), 0);
      }
    }
  }
  // Runs after the window exists, so the text reaches it with its carriage returns expanded. An
  // empty text equals the empty stored one and leaves text_ null.
  SetText(text, false);
}

void TStaticText::AttachPort(DrawingPort* port) {
  TControl::AttachPort(port);
  AttachControlWindow(port);
}

void TStaticText::GetText(CountedString& out) {
  if (HWND own = OwnWindow(this)) {
    char text[CountedString::kMaxLength + 1] = {};
    const int length = GetWindowText(own, text, sizeof text);
    // Line feeds are taken out again, as SetText expands carriage returns for the window.
    out = CountedString(RemoveLineFeeds({text, size_t(length)}, length));
    return;
  }
  out = StoredText();
}

void TStaticText::SetText(const CountedString& text, bool redraw) {
  // The comparison is with the stored text, not the window's, and an equal text causes no repaint.
  if (CompareCountedStrings(text, StoredText(), true) == 0) return;
  StoreText(text);
  if (HWND own = OwnWindow(this)) {
    // The cut to 254 characters comes before the expansion, so the string sent may end up longer
    // than that.
    std::string shown(text.View().substr(0, kWindowTextLimit));
    shown = ExpandLoneCarriageReturns(shown, int32_t(shown.size()));
    SetWindowTextAndUpdate(own, shown.c_str());
    return;
  }
  if (redraw) Redraw(kRedrawInvalidate);
}

void TStaticText::SetTextFromList(int16_t list, int16_t index, bool redraw) {
  std::string text;
  GetIndexedString(uint16_t(list), uint16_t(index), text);
  SetText(CountedString(text), redraw);
}

void TStaticText::Draw(const LongRect&) {
  // A label with a window is painted by that window; drawing here too would paint the text twice.
  if (OwnWindow(this) != nullptr || text_ == nullptr) return;
  const ShortRect rect = GetExtentInWindow();
  const bool dimmed = IsDimmed();
  // The result is passed on to EndDimmedDrawing, which runs for every dimmed label whatever that
  // result was.
  const bool began = dimmed && BeginDimmedDrawing(rect);
  DrawTextInShortRect(text_->Text(), text_->Length(), rect, justification_);
  if (dimmed) EndDimmedDrawing(rect, began);
}
