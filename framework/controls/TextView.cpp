/*
 * Runs a multi-line Win32 edit window as a view and moves its text to and from a memory block.
 * ReadFromStream takes the text limit and size from the template, removes the scroll bar of a
 * surrounding scroller and creates the window; AttachPort later moves it under the parent of the
 * port's window. SetText expands carriage returns for the window, and GetText removes line feeds
 * on the way back into the block. Without a window, the block alone is the text.
 */
#include "framework/controls/TextView.h"

#include <cstring>
#include <string>

#include "framework/controls/ControlText.h"
#include "framework/views/Adorner.h"
#include "framework/views/Scroller.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/WindowRoutines.h"
#include "framework/views/WindowServices.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Edit.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/FontServices.h"

namespace {

constexpr int16_t kDefaultMaximum = 2048;
constexpr int32_t kOwnScrollBarWidth = 16;

// The one font of every text view.
HFONT gTextViewFont = nullptr;

void DeleteSharedFont() {
  if (gTextViewFont != nullptr) DeleteObject(gTextViewFont);
  gTextViewFont = nullptr;
}

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }

// Copies by the block's logical size, so the text needs no terminating null.
std::string BlockText(MemoryHandle block) {
  if (block == nullptr) return {};
  return std::string(HandleData<char>(block), size_t(GetHandleLogicalSize(block)));
}

}  // namespace

TTEView::~TTEView() {
  // The block is disposed only if the template, through ownsText_, made the view its owner.
  if (ownsText_ != 0 && text_ != nullptr) DisposeMemoryHandle(text_);
  text_ = nullptr;
  DeleteSharedFont();
}

void TTEView::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  TView::ReadFromStream(document, superview, stream);
  FailureFrame frame;
  int16_t textSize = 12;
  if (!frame.Try([&] {
        // Values that are not used must still be read, in this order, as each read moves the
        // stream on to the next field.
        for (int i = 0; i < 3; ++i) ReadTemplateShort(stream);
        ownsText_ = uint8_t(ReadTemplateShort(stream) & 0xFF);
        ReadTemplateShort(stream);
        const int16_t maximum = ReadTemplateShort(stream);
        // Zero or a negative limit becomes 2048.
        maximum_ = maximum <= 0 ? kDefaultMaximum : maximum;
        for (int i = 0; i < 6; ++i) ReadTemplateShort(stream);
        textSize = ReadTemplateShort(stream);
        for (int i = 0; i < 3; ++i) ReadTemplateShort(stream);
        ReadTemplateString(stream);
      })) {
    // A failed read gives the view up before any window is made or the scroller is changed.
    Free();
    frame.Pop();
    return;
  }
  frame.Pop();
  style_.size = textSize;

  // The edit window scrolls itself: a scroller around the view loses its
  // vertical bar, and a control around that scroller its frame.
  if (auto* scroller = dynamic_cast<TScroller*>(GetSuperview())) {
    if (TView* bar = scroller->ScrollBarView(0)) {
      // The window handle is fetched while the bar still exists, and the scroller drops the bar
      // before it is freed, so it never points to a freed view.
      HWND barWindow = static_cast<HWND>(bar->GetWindowHandle());
      scroller->SetScrollBarObject(nullptr, 0);
      if (barWindow != nullptr) DestroyWindow(barWindow);
      bar->Free();
    }
    if (TView* around = scroller->GetSuperview(); around != nullptr && around->GetClassID() == kControlClassID)
      around->RemoveAdorners(kSidesAdornerKey, false);
  }
  // The view grows to the right by the width of the edit window's own scroll bar: a right edge of
  // 200 becomes 216. This comes before the window position is computed, so the window covers the
  // added strip.
  LongRect f = GetFrame();
  f.right += kOwnScrollBarWidth;
  SetFrame(f, false);
  LongRect at = GetFrame();
  FrameToWindowClient(this, at);
  const uint32_t style = WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE |
                         (IsVisibleInTree() ? WS_VISIBLE : 0);
  HWND own = CreateControlChildWindow(this, kEditClassName, "", style, at, NextControlIdentifier());
  if (own == nullptr) return;
  SetWindowHandle(own);
  SendMessage(own, WM_SETFONT, reinterpret_cast<WPARAM>(GetUIFont(textSize == 9 ? 0 : 2)), 0);
  SendMessage(own, EM_LIMITTEXT, WPARAM(maximum_), 0);
}

void TTEView::AttachPort(DrawingPort* port) {
  TView::AttachPort(port);
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  HWND portWindow = port != nullptr && port->pixels != nullptr ? port->pixels->window : nullptr;
  // Without a port window the edit window is parked under the holding window, if there is one, and
  // its position and visibility are left alone.
  if (portWindow == nullptr) {
    const WindowServices& services = GetWindowServices();
    if (HWND holder = services.controlHoldingWindow ? services.controlHoldingWindow() : nullptr)
      SetParent(own, holder);
    return;
  }
  SetParent(own, GetParent(portWindow));
  // Child windows are placed relative to their parent, so the position is set again after the
  // change of parent.
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  SetWindowPos(own, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(own, IsVisibleInTree() ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void TTEView::SetSelection(int32_t start, int32_t end) {
  // The cast through intptr_t keeps the sign: a start of -1 reaches the edit window as -1, which
  // removes the selection. From 0 to -1 selects all the text.
  if (HWND own = OwnWindow(this)) SendMessage(own, EM_SETSEL, WPARAM(intptr_t(start)), LPARAM(end));
}

int32_t TTEView::GetTextLength() {
  HWND own = OwnWindow(this);
  // This counts the window's characters, line feeds included, so it can be more than the size of
  // the block GetText returns.
  return own != nullptr ? int32_t(SendMessage(own, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// Refreshes text_ from the window and returns that same handle, not a copy, so a later call
// overwrites what the caller holds. Without a window the result may be null.
MemoryHandle TTEView::GetText() {
  HWND own = OwnWindow(this);
  if (own == nullptr) return text_;
  const int32_t length = GetTextLength();
  if (text_ == nullptr) text_ = NewMemoryHandle(0);
  if (text_ == nullptr || length == 0) {
    if (text_ != nullptr) SetMemoryHandleSize(text_, 0);
    return text_;
  }
  // One extra character leaves room for the terminating null that GetWindowText writes.
  std::string window(size_t(length) + 1, '\0');
  GetWindowText(own, window.data(), length + 1);
  // The reported length can exceed what is really copied, so the string is cut at the first null.
  window.resize(std::strlen(window.c_str()));
  const std::string text = RemoveLineFeeds(window, int32_t(window.size()));
  SetMemoryHandleSize(text_, int32_t(text.size()));
  // If the block could not be resized nothing is copied, as the text might not fit.
  if (GetMemoryError() == 0) std::memcpy(HandleData(text_), text.data(), text.size());
  return text_;
}

void TTEView::SetText(MemoryHandle text) {
  if (HWND own = OwnWindow(this)) {
    // The text is copied out before any block is disposed. A null or empty block clears the
    // window.
    const std::string plain = BlockText(text);
    if (plain.empty()) {
      SetWindowText(own, "");
    } else {
      const std::string shown = ExpandLoneCarriageReturns(plain, int32_t(plain.size()));
      SetWindowText(own, shown.c_str());
    }
  }
  // Setting the same handle again must not dispose it. With ownsText_ set, the new block passes to
  // the view, which disposes it later.
  if (ownsText_ != 0 && text_ != nullptr && text_ != text) DisposeMemoryHandle(text_);
  text_ = text;
}

void TTEView::SetStyle(const ControlTextStyle& style) {
  style_ = style;
  LOGFONT lf{};
  // A negative height asks for the character height without internal leading, so size 12 becomes
  // -12.
  lf.lfHeight = -style.size;
  // Face bits are 1 bold, 2 italic, 4 underline and 16 strike-out; face 5 is bold and underlined.
  // Other bits are ignored.
  lf.lfWeight = (style.face & 1) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style.face & 2) ? 1 : 0;
  lf.lfUnderline = (style.face & 4) ? 1 : 0;
  lf.lfStrikeOut = (style.face & 16) ? 1 : 0;
  lf.lfOutPrecision = OUT_DEVICE_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  if (style.fontNumber < kInstalledFontBase) {
    lf.lfCharSet = GetSystemFontCharset();
    // Far-eastern character sets pick their own face.
    if (lf.lfCharSet != SHIFTJIS_CHARSET && lf.lfCharSet != HANGUL_CHARSET && lf.lfCharSet != CHINESEBIG5_CHARSET)
      std::strncpy(lf.lfFaceName, "TGStock", sizeof lf.lfFaceName - 1);
  } else {
    // Numbers from kInstalledFontBase on are positions in the list of installed fonts, the base
    // itself being position 0. A position past the end leaves the face name empty, and the system
    // then picks a face from the other fields.
    const int index = style.fontNumber - kInstalledFontBase;
    const auto& names = InstalledFontNames();
    // The copy stops one byte short of the array, and lf starts zeroed, so a long name is cut but
    // still ends in a null.
    if (index < int(names.size())) std::strncpy(lf.lfFaceName, names[size_t(index)].c_str(), sizeof lf.lfFaceName - 1);
    lf.lfCharSet = InstalledFontCharset(index);
  }
  DeleteSharedFont();
  gTextViewFont = CreateFontIndirect(&lf);
  // If the font cannot be created, the window gets a standard interface font instead.
  HFONT font = gTextViewFont != nullptr ? gTextViewFont : GetUIFont(2);
  if (HWND own = OwnWindow(this)) {
    SendMessage(own, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    ::InvalidateRect(own, nullptr, TRUE);
  }
}
