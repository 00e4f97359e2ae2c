/*
 * Builds and drives the Win32 edit window of a dialog field. ReadClassFields reads the template,
 * chooses one line or several, settles the frame and only then creates the window. The other
 * methods act on that window and return early without one, though SetTextAndSelect stores its text
 * first.
 */
#include "framework/controls/EditText.h"

#include "framework/views/ViewTemplate.h"
#include "framework/views/WindowRoutines.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/Edit.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/FontServices.h"

namespace {

constexpr int16_t kDefaultMaximumLength = 255;

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }

int FontHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The old font goes back before the screen's device context is released.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return int(tm.tmHeight);
}

}  // namespace

void TEditText::ReadClassFields(TStreamBase* stream) {
  // The template's text is only kept: the field starts empty.
  StoreText(ReadTextFields(stream));
  const int16_t maximum = ReadTemplateShort(stream);
  maximum_ = maximum <= 0 ? kDefaultMaximumLength : maximum;
  // Reading it still moves the stream past this value.
  ReadTemplateShort(stream);  // not used

  HFONT font = GetUIFont(UIFontKind());
  bool multiline = false;
  if (TextStyle().size == 9) {
    // Small text: a field tall enough for two lines takes several, and the
    // frame grows to fit the small font's field.
    LongRect f = GetFrame();
    // With a font 11 high, a frame 24 high takes several lines and grows to 28; one 22 high stays
    // single-line and grows to 24.
    if (2 * FontHeight(font) < f.bottom - f.top) {
      multiline = true;
      f.bottom += 2;
    }
    f.bottom += 2;
    SetFrame(f, false);
  }
  uint32_t style = WS_BORDER | WS_TABSTOP | ShownAndDimmedStyle();
  style |= multiline ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  HWND own = CreateControlChildWindow(this, kEditClassName, "", style, frame, NextControlIdentifier());
  if (own == nullptr) return;
  SetWindowHandle(own);
  SendMessage(own, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SendMessage(own, EM_LIMITTEXT, WPARAM(maximum_), 0);
}

void TEditText::SetTextAndSelect(const CountedString& text) {
  StoreText(text);
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  SetWindowText(own, text.Text());
  UpdateWindow(own);
  SetFocus(own);
  SendMessage(own, EM_SETSEL, 0, -1);
}

void TEditText::SetSelection(int16_t start, int16_t end) {
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  SetFocus(own);
  // The start keeps its sign when widened, so -1 arrives as -1, which removes the selection.
  SendMessage(own, EM_SETSEL, WPARAM(intptr_t(start)), LPARAM(end));
}

void TEditText::SelectAll() {
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  SetFocus(own);
  SendMessage(own, EM_SETSEL, 0, -1);
}
