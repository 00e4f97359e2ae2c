/*
 * Gives views the common behaviour of controls and ties them to a Win32 child window where one
 * exists. ReadFromStream reads the view's fields, then the shared control fields, then the
 * subclass's own, a step in which the window may be created. From then on dimming and title are
 * set on both the object and the window, while a control without a window handle relies on TView's
 * redrawing and its own fields. AttachControlWindow moves the window along when the view is
 * attached to a port.
 */
#include "framework/controls/Control.h"

#include <algorithm>

#include "framework/streams/Stream.h"
#include "framework/views/Adorner.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "framework/views/WindowServices.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/FontServices.h"

namespace {

constexpr int16_t kSmallUIFontNumber = 999;
constexpr int16_t kSmallTextSize = 9;
constexpr int16_t kDefaultTextSize = 12;
constexpr ErrorCode kParamErr = ErrorCode(-50);
// The longest font name a template may give (a face-name buffer of 32).
constexpr int kFontNameLimit = 31;
constexpr int8_t kFrameAdornerPriority = 64;

int16_t gNextControlIdentifier = 6000;

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }

// Names the classes whose template may ask for frame sides without getting an adorner;
// SetFrameAdorner drops the request for them.
bool DrawsNoFrameAdorner(FourCharCode classID) {
  for (FourCharCode c : {FourCC("edit"), FourCC("stat"), FourCC("chkb"), FourCC("radb"), FourCC("popp"),
                         FourCC("butn")})
    if (classID == c) return true;
  return false;
}

}  // namespace

void ApplyTextStyle(const ControlTextStyle& style) {
  SetPortFontNumber(style.fontNumber);
  SetPortTextStyle(style.face);
  SetPortTextSize(style.size);
}

void GetPortTextStyle(ControlTextStyle& style) {
  if (DrawingPort* port = GetCurrentPort()) {
    style.fontNumber = port->fontNumber;
    style.face = port->textStyle;
    style.size = port->textSize;
  }
}

int16_t NextControlIdentifier() { return gNextControlIdentifier++; }

HWND CreateControlChildWindow(TView* view, const char* className, const char* title, uint32_t style,
                              const LongRect& frame, intptr_t identifier) {
  HWND parent = GetControlParentWindow(view);
  if (parent == nullptr) return nullptr;
  // For a child window the menu argument carries the control's identifier, hence the cast.
  return CreateWindowEx(0, className, title, style | WS_CHILD, frame.left, frame.top, frame.right - frame.left,
                        frame.bottom - frame.top, parent, reinterpret_cast<HMENU>(identifier), nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// TControl

void TControl::InitControl(TView* superview, LongPoint location, LongPoint size, int32_t horizontalSizing,
                           int32_t verticalSizing) {
  InitView(nullptr, superview, location, size, horizontalSizing, verticalSizing);
}

void TControl::SetTextStyle(const ControlTextStyle& style) {
  textStyle_ = style;
  // Size 9 overrides whatever font the template or caller named; number 999 is used instead.
  if (textStyle_.size == kSmallTextSize) textStyle_.fontNumber = kSmallUIFontNumber;
}

// Reads the fields in their fixed stream order into locals and applies them only once all have
// arrived, so an overlong font name fails before the control's settings are touched. The reads
// must not be reordered, since each one moves the stream.
void TControl::ReadControlFields(TStreamBase* stream) {
  const uint8_t sides = uint8_t(ReadTemplateShort(stream) & 0xFF);
  const int32_t templateValue = ReadTemplateLong(stream);
  uint8_t flags = 0;
  // Each flag takes a whole short, of which the low bit counts. The shorts 1, 0, 0, 1 give flags
  // 9: the inset is kept and the event becomes kDismissEvent.
  for (int bit = 0; bit < 4; ++bit)
    if (ReadTemplateShort(stream) & 1) flags |= uint8_t(1 << bit);
  ShortRect inset;
  inset.top = ReadTemplateShort(stream);
  inset.left = ReadTemplateShort(stream);
  inset.bottom = ReadTemplateShort(stream);
  inset.right = ReadTemplateShort(stream);
  ControlTextStyle style;
  style.face = uint8_t(ReadTemplateShort(stream) & 0xFF);
  style.size = ReadTemplateShort(stream);
  if (style.size == 0) style.size = kDefaultTextSize;
  style.colour.red = uint16_t(ReadTemplateShort(stream));
  style.colour.green = uint16_t(ReadTemplateShort(stream));
  style.colour.blue = uint16_t(ReadTemplateShort(stream));
  uint8_t length = 0;
  stream->Read(&length, 1);
  if (length > kFontNameLimit) RaiseFailure(kParamErr, 0);
  CountedString fontName;
  if (length > 0) stream->Read(fontName.Bytes() + 1, length);
  fontName.SetLength(length);

  SetTemplateValue(templateValue);
  if (sides != 0) SetFrameAdorner(sides);
  keepInset_ = flags & 1;
  SetHilite((flags & 4) != 0, false);
  // Set before the subclass makes its window, which picks the state up through
  // ShownAndDimmedStyle.
  SetDimmed((flags & 2) != 0, false);
  if (flags & 8) eventCode_ = kDismissEvent;
  inset_ = LongRect::FromShortRect(inset);
  style.fontNumber = FindFontNumberByName(fontName);
  SetTextStyle(style);
}

void TControl::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  TView::ReadFromStream(document, superview, stream);
  FailureFrame frame;
  // TView's part is read outside the frame; a failure in the two steps here frees the control.
  if (!frame.Try([&] {
        ReadControlFields(stream);
        ReadClassFields(stream);
      }))
    Free();
  frame.Pop();
}

void TControl::Redraw(int16_t kind) {
  HWND own = OwnWindow(this);
  if (own == nullptr) {
    TView::Redraw(kind);
    return;
  }
  switch (kind) {
    case kRedrawUpdateNow:
      if (IsVisibleInTree()) {
        ::InvalidateRect(own, nullptr, FALSE);
        UpdateWindow(own);
      }
      break;
    case kRedrawInvalidate:
      if (IsVisibleInTree()) ::InvalidateRect(own, nullptr, FALSE);
      break;
    case kRedrawFocusFrame: SetDimmed(true, false); break;
    default: break;
  }
}

void TControl::Locate(const LongRect& frame, bool redraw) {
  const LongPoint before = GetSize();
  SetFrame(frame, false);
  // A pure move is not redrawn from here, only a change of size.
  if (redraw && GetSize() != before) Redraw(kRedrawInvalidate);
}

void TControl::FrameFromSizing(LongRect& rect) const {
  TView::FrameFromSizing(rect);
  if (keepInset_ != 0) return;
  // The growth goes into the inset, so the area inside it keeps its size: a control 100 wide that
  // becomes 120 adds 20 to the right inset. GetSize must still give the old size at this point.
  const LongPoint now = GetSize();
  inset_.bottom += (rect.bottom - rect.top) - now.v;
  inset_.right += (rect.right - rect.left) - now.h;
}

bool TControl::FocusDrawing() {
  if (!TView::FocusDrawing()) return false;
  // The style is meant for the port that is being drawn in, so focus has to be gained first.
  ApplyTextStyle(textStyle_);
  return true;
}

void TControl::MakeMouseCommand(LongPoint point, void*, int32_t) {
  auto* tracker = new TControlTracker;
  tracker->InitTrackingCommand(kTrackingCommandNumber, this, false, false, nullptr, this, nullptr, point);
  PostCommand(tracker);
}

void TControl::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  switch (phase) {
    case kTrackBegin: SetHilite(true, true); break;
    // Dragging off the control removes the highlight and dragging back restores it; a release
    // outside sends no event, which lets the user cancel a press.
    case kTrackContinue: SetHilite(IsPointInside(current), true); break;
    case kTrackEnd:
      if (IsPointInside(current)) HandleEvent(eventCode_, this, nullptr);
      break;
    default: break;
  }
}

void TControl::SetDimmed(bool dimmed, bool redraw) {
  if ((dimmed_ != 0) == dimmed) return;
  dimmed_ = dimmed ? 1 : 0;
  if (HWND own = OwnWindow(this)) {
    EnableWindow(own, dimmed ? FALSE : TRUE);
    // A popup's label is a window of its own and has to be enabled or disabled along with it.
    if (GetClassID() == FourCC("popp"))
      if (HWND label = static_cast<HWND>(LabelWindow())) EnableWindow(label, dimmed ? FALSE : TRUE);
  }
  if (redraw) Redraw(kRedrawInvalidate);
}

void TControl::AbstractControlOperation() { RaiseFailure(kUnimplemented, 0); }

uint32_t TControl::ShownAndDimmedStyle() const {
  return (IsVisibleInTree() ? WS_VISIBLE : 0) | (IsDimmed() ? WS_DISABLED : 0);
}

void TControl::AttachControlWindow(DrawingPort* port, bool showOrHide) {
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  HWND label = static_cast<HWND>(LabelWindow());
  HWND portWindow = port != nullptr && port->pixels != nullptr ? port->pixels->window : nullptr;
  if (portWindow == nullptr) {
    // Parked in the window that holds controls outside any window.
    const WindowServices& services = GetWindowServices();
    if (HWND holder = services.controlHoldingWindow ? services.controlHoldingWindow() : nullptr) {
      SetParent(own, holder);
      if (label != nullptr) SetParent(label, holder);
    }
    return;
  }
  // The control becomes a sibling of the port window, not its child.
  HWND parent = GetParent(portWindow);
  SetParent(own, parent);
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  // A label stands in front of the control's own window.
  const int32_t labelWidth = LabelWidth();
  // With a frame from 10 to 110 and a label width of 30 the control's window runs from 40 to 110,
  // and the label from 10 to 32, or to 36 when the label style is 9.
  SetWindowPos(own, nullptr, frame.left + labelWidth, frame.top, frame.right - frame.left - labelWidth,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const int show = IsVisibleInTree() ? SW_SHOWNOACTIVATE : SW_HIDE;
  if (showOrHide) ShowWindow(own, show);
  if (label != nullptr) {
    SetParent(label, parent);
    SetWindowPos(label, nullptr, frame.left, frame.top + 2, std::max<int32_t>(0, labelWidth - (LabelStyle() == kSmallTextSize ? 4 : 8)),
                 frame.bottom - frame.top - 2, SWP_NOZORDER | SWP_NOACTIVATE);
    if (showOrHide) ShowWindow(label, show);
  }
}

void TControl::SetFrameAdorner(uint16_t sides) {
  if (DrawsNoFrameAdorner(GetClassID())) return;
  auto* adorner = static_cast<TSidesAdorner*>(FindAdorner(kSidesAdornerKey));
  // An adorner already there only has its sides changed; just a new one needs adding.
  const bool isNew = adorner == nullptr;
  if (isNew) adorner = new TSidesAdorner;
  adorner->SetSides(sides);
  if (isNew) AddAdorner(adorner, kFrameAdornerPriority, false);
}

// ---------------------------------------------------------------------------
// TValueControl

TValueControl::~TValueControl() { delete title_; }

void TValueControl::DoChoice(void* event) { HandleEvent(GetEventCode(), this, event); }

void TValueControl::SetValue(int32_t value, bool redraw) {
  // The outer max wins if the limits cross, so the result is then the minimum.
  value_ = std::max(minimum_, std::min(maximum_, value));
  if (redraw) Redraw(kRedrawInvalidate);
}

void TValueControl::SetValues(int32_t value, int32_t minimum, int32_t maximum, bool redraw) {
  // The limits go in before the value, which is clamped against them: moving from 0 to 10 over to
  // 20 to 30 with a value of 25, the old maximum would have cut it to 10.
  SetMaximum(maximum, false);
  SetMinimum(minimum, false);
  SetValue(value, redraw);
}

void TValueControl::GetTitle(CountedString& out) {
  if (title_ == nullptr) title_ = new CountedString;
  if (HWND own = OwnWindow(this)) {
    // The window's text takes precedence and refreshes the copy in title_. A text longer than
    // kMaxLength is cut, as the buffer has room for that many characters and the terminator.
    char text[CountedString::kMaxLength + 1] = {};
    GetWindowText(own, text, sizeof text);
    out.SetFromTerminated(text);
    *title_ = out;
  } else {
    out = *title_;
  }
}

int32_t TValueControl::TitleQuery() {
  if (title_ != nullptr) RaiseFailure(kUnimplemented, 0);
  return 0;
}

int32_t TValueControl::TitleQueryIfTitled() { return title_ != nullptr ? TitleQuery() : 0; }

void TValueControl::SetTitle(const CountedString& title, bool) {
  if (title_ == nullptr) title_ = new CountedString;
  *title_ = title;
  if (HWND own = OwnWindow(this)) {
    SetWindowText(own, title.Text());
    UpdateWindow(own);
  }
}

void TValueControl::AttachPort(DrawingPort* port) {
  TView::AttachPort(port);
  AttachControlWindow(port);
}

void TValueControl::CreateButtonWindow(const CountedString& title, uint32_t style) {
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  // Nowhere to put a child window: the control draws itself.
  HWND own = CreateControlChildWindow(this, kButtonClassName, title.Text(), style | ShownAndDimmedStyle(), frame,
                                      NextControlIdentifier());
  // With no handle stored here, methods that test OwnWindow work on the object's fields alone.
  if (own == nullptr) return;
  SetWindowHandle(own);
  // A new button window starts with the system font, so the control's own is sent to it; the final
  // 0 asks for no immediate redraw.
  SendMessage(own, WM_SETFONT, reinterpret_cast<WPARAM>(GetUIFont(UIFontKind())), 0);
}
