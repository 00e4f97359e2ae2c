#include "guided/GuidedPalettes.h"

#include <algorithm>

#include "framework/objects/ObjectDeque.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedFace.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/ShapeDrawing.h"
#include "framework/application/Application.h"
#include "framework/controls/Control.h"
#include "platform/user/Input.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PatternPixels.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/TextDrawing.h"
#include "platform/user/WindowTypes.h"
#include "appframe/IdleTick.h"
#include "appframe/MessageLoop.h"
#include "appframe/PaletteCaption.h"
#include "toolbox/WindowParts.h"

namespace {

// The standard-state rectangle every guided palette is given.
constexpr ShortRect kStandardState{148, 139, 322, 347};

}  // namespace

HWND FrameOf(TWindow* window) {
  HWND w = window != nullptr ? window->PortWindow() : nullptr;
  while (w != nullptr && (GetWindowLong(w, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = GetParent(w);
    if (parent == nullptr) break;
    w = parent;
  }
  return w;
}

TVXPalette::~TVXPalette() {
  // The guided palettes own their panels.
  while (PanelCount() > 0) {
    TPalettePanel* panel = GetPanel(PanelCount());
    RemovePanel(panel, false);
    panel->Free();
  }
}

void TVXPalette::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  TFloatPalette::ReadFromStream(document, superview, stream);
  standardState_ = kStandardState;
}

void TVXPalette::Draw(const LongRect&) { FillShortRectWithBackColor(RectToWindowShortRect(GetExtent())); }

void TVXGenericPanel::Draw(const LongRect&) { FillShortRectWithBackColor(RectToWindowShortRect(GetExtent())); }

void TVXPalette::BringForward() {
  if (HWND frame = FrameOf(this))
    SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TVXPalette::SetOuterFrame(const LongRect& outer) {
  // The palette's own frame and caption strip lie around its content.
  const LongRect content = GetFrame(), around = OuterFrame();
  SetFrame({outer.top + (content.top - around.top), outer.left + (content.left - around.left),
            outer.bottom - (around.bottom - content.bottom), outer.right - (around.right - content.right)},
           true);
}

void TVXPalette::ZoomToLimit(int16_t part) {
  LongRect frame = unzoomed_;
  if (part == kPartZoomOut) {
    unzoomed_ = GetFrame();
    frame = {standardState_.top, standardState_.left, standardState_.bottom, standardState_.right};
  } else if (unzoomed_.bottom <= unzoomed_.top) {
    return;  // never zoomed: nothing to come back to
  }
  ForceRedraw();
  SetFrame(frame, true);
}

namespace {

constexpr FourCharCode kChooserPanelID = FourCC("cata");
constexpr EventCode kChooserClosedEvent = 2606;

}  // namespace

void TVXPaletteModal::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  TVXPalette::ReadFromStream(document, superview, stream);
  MakeGuidedWindow(this);
}

void TVXPaletteModal::Close() {
  if (TView* chooser = FindSubView(kChooserPanelID)) chooser->HandleEvent(kChooserClosedEvent, this, nullptr);
  EndRun();
  TVXPalette::Close();
}

void TVXPaletteModal::RunModal() {
  running_ = true;
  // The run's idle work (thumbnails drawn a few at a time) goes on even when
  // the run began inside an idle pass, from a guide command it performed.
  NestedIdleTicks idle;
  // A run opened by a click began before the click's release was taken
  // (the button took it): the press is over, and idle ticks must not wait
  // for a release that never comes.
  if (!IsLeftButtonDown()) ClearMouseButtonState();
  FailureFrame frame;
  frame.Try([&] { RunModalDialog(); });
  running_ = false;
  frame.Pop();
}

void TVXPaletteModal::EndRun() {
  // Only its own run ends: a loop around it (a dialog it was opened from) goes on.
  if (running_) DismissModal();
}

void TVXPaletteModal::SetShown(bool shown, bool redraw) {
  HWND frame = FrameOf(this);
  if (frame == nullptr || PortWindow() == nullptr) return;
  if (!IsIconic(frame)) {
    ShowWindow(frame, shown ? SW_SHOWNORMAL : SW_HIDE);
    if (shown && PeerKind() == 1) PostMessage(frame, WM_USER, 1, 0);
  }
  if (shown) BringForward();
  if (modal_ && (gApplication == nullptr || gApplication->ModalLevel() <= 1)) ActivateSubviews(shown);
  TView::SetShown(shown, redraw);
  if (shown && redraw) {
    UpdateWindow(frame);
    if (TPalettePanel* front = GetFrontPanel()) {
      front->SetShown(true, true);
      front->ActivateSubviews(true);
    }
  }
}

void TVXPickerPalette::Close() {
  while (PanelCount() > 0) RemovePanel(GetPanel(PanelCount()), false);
  TVXPalette::Close();
}

void TVXDesktopPalette::PlaceOnScreen() {
  const ShortRect area = TGuideShell::ScreenArea();
  SetOuterFrame({area.top, area.left, area.bottom, area.right});
}

void TVXMainButtonPalette::PlaceOnScreen() {
  const ShortRect area = TGuideShell::ScreenArea();
  const LongRect around = OuterFrame();
  SetOuterFrame({area.top, area.left, area.bottom, area.left + (around.right - around.left)});
}

void TVXSplashPalette::PlaceOnScreen() {
  const ShortRect area = TGuideShell::ScreenArea();
  int32_t left = area.left;
  if (TGuideShell* shell = GetGuideShell(); shell != nullptr && shell->MainPalette() != nullptr)
    left = shell->MainPalette()->OuterFrame().right;
  const LongRect around = OuterFrame();
  SetOuterFrame({area.top, left, area.top + (around.bottom - around.top), area.right});
}

void MakeGuidedWindow(TFloatPalette* palette) {
  // The frame style code 8 of the window record: a guided window keeps no
  // caption of its own. Its content keeps its size; the frame shrinks
  // around it.
  if (HWND frame = FrameOf(palette)) {
    const LongRect content = palette->GetFrame();
    const LONG style = GetWindowLong(frame, GWL_STYLE);
    SetWindowLongPtr(frame, GWL_STYLE, (style & ~LONG(WS_CAPTION)) | LONG(kNoCaptionStripBit));
    SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    palette->ReadFrameInsets();
    palette->SetFrame(content, true);
  }
}

void CloseAndFreeGuidedWindow(TWindow* window) {
  if (window == nullptr) return;
  window->SetFreeOnClose(true);
  window->CloseAndFree();
}

namespace {

constexpr int16_t kTitlePattern = 2002;
constexpr int16_t kTitleFontSize = 9;
constexpr Rgb48Color kBlackRgb{0, 0, 0};
constexpr Rgb48Color kWhiteRgb{0xFFFF, 0xFFFF, 0xFFFF};

Rgb48Color ColourOf(const uint16_t (&c)[3]) { return {c[0], c[1], c[2]}; }

}  // namespace

void TVXPaletteTitle::DrawGuideTab(int16_t tab, bool front, const ShortRect& strip) {
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  const TabPlace place = PlaceOfTab(tab);
  const int16_t left = int16_t(strip.left + place.left);
  const int16_t width = place.width;
  const int16_t top = int16_t(strip.top + place.row * kRowHeight);
  // The engine's tab, one pixel taller at the bottom.
  const ShortRect rect{int16_t(top + 1), left, int16_t(top + kRowHeight), int16_t(left + width + 7)};
  const bool pressed = tab == pressed_ || (callback_ != nullptr && !callback_(nullptr, tab));
  const Rgb48Color normal = ColourOf(front ? colours_.front : colours_.other);
  const Rgb48Color body = pressed ? ColourOf(colours_.pressed) : normal;
  SetPortForeRGB(body);
  PaintRectWithForeColor(rect);
  const int16_t height = int16_t(rect.bottom - rect.top);
  // The right edge slopes outwards, one pixel more on each row.
  for (int16_t i = 2; i <= height - 2; ++i)
    PaintRectWithForeColor({int16_t(rect.top + i), rect.right, int16_t(rect.top + i + 1), int16_t(rect.right + i - 2)});
  CountedString title;
  if (palette != nullptr && tab <= palette->PanelCount()) palette->GetPanel(tab)->GetTitle(title);
  ApplyTextStyle({1, uint8_t(front ? 1 : 0), kTitleFontSize, {}});
  PortFontMetrics metrics;
  GetPortFontMetrics(metrics);
  const int16_t textLeft = int16_t(rect.left + 6), textRight = int16_t(rect.right - 1);
  const int16_t spare = int16_t((textRight - textLeft) - MeasureCountedString(title));
  SetPortForeRGB(pressed ? normal : kBlackRgb);
  SetPortBackRGB(pressed ? kBlackRgb : body);
  // In rows the text sits a little higher, so that the row below leaves
  // its descenders whole.
  const int16_t textTop = int16_t(rect.top + (PlaceOfTab(tabCount_).row > 0 ? 1 : 3));
  MovePenTo(int16_t(textLeft + spare / 2), int16_t(textTop + metrics.leading + metrics.ascent));
  DrawCountedStringAtPen(title);
  SetPortForeRGB(kBlackRgb);
  MovePenTo(rect.left, int16_t(rect.bottom - 1));
  DrawLineTo(rect.left, rect.top);
  DrawLineTo(int16_t(rect.right - 1), rect.top);
  DrawLineTo(int16_t(rect.right - 1 + height - 1), int16_t(rect.top + height - 1));
}

void TVXPaletteTitle::Draw(const LongRect&) {
  const ShortRect strip = GetExtent().OffsetBackCopy(GetLongOffset()).ToShortRect();
  PenState pen;
  SavePortPenState(pen);
  ResetPortPen();
  if (PixelPatternRecord* pattern = LoadPixelPattern(kTitlePattern))
    FillRectWithPixelPattern(strip, pattern);
  else
    FillShortRectWithBackColor(strip);
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  int16_t frontLeft = strip.right, frontRight = strip.right;
  if (panels != nullptr) {
    LayoutTabs(false);
    const int16_t count = int16_t(std::min<int32_t>(panels->GetSize(), 20));
    // Row by row from the top; in a row, as the engine draws its one row.
    const int16_t lastRow = count > 0 ? PlaceOfTab(count).row : 0;
    for (int16_t row = 0; row <= lastRow; ++row) {
      for (int16_t i = count; i > front; --i)
        if (PlaceOfTab(i).row == row) DrawGuideTab(i, false, strip);
      for (int16_t i = 1; i < front && i <= count; ++i)
        if (PlaceOfTab(i).row == row) DrawGuideTab(i, false, strip);
      if (front >= 1 && front <= count && PlaceOfTab(front).row == row) DrawGuideTab(front, true, strip);
    }
    // The front tab opens onto its panel when it lies in the last row.
    if (front >= 1 && front <= count && PlaceOfTab(front).row == lastRow) {
      frontLeft = int16_t(strip.left + PlaceOfTab(front).left);
      frontRight = int16_t(frontLeft + PlaceOfTab(front).width + 7);
    }
  }
  // The bottom row stays open under the front tab and its slope.
  const int16_t row = int16_t(strip.bottom - 1);
  SetPortForeRGB(kBlackRgb);
  PaintRectWithForeColor({row, strip.left, strip.bottom, frontLeft});
  const int16_t after = int16_t(frontRight + kRowHeight - 3);
  if (after < strip.right) PaintRectWithForeColor({row, after, strip.bottom, strip.right});
  RestorePortPenState(pen);
  SetPortForeRGB(kBlackRgb);
  SetPortBackRGB(kWhiteRgb);
}

void TVXPaletteTitle::FinishBuild(TBaseDocument* document) {
  TPaletteTitle::FinishBuild(document);
  SetTitleColors(this, 1);
}

bool TVXPaletteTitle::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  (void)event;
  (void)extra;
  if (clickGuard_ > 0 && gApplication != nullptr && gApplication->ModalLevel() > 1) return true;
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  if (panels == nullptr) return true;
  LayoutTabs(false);
  const int16_t tab = TabAt(point.ToShortPoint());
  if (tab <= 0) return true;
  // The tab under the mouse shows pressed while the button is held.
  pressed_ = tab;
  InvalidateRect(GetExtent());
  UpdateNow();
  InputEvent up;
  while (!TakeMouseButtonEvent(kMouseUpMask, up) && IsMouseStillDown()) {
    POINT mouse{};
    GetCursorPos(&mouse);
    TFloatPalette* palette = AsFloatPalette(GetWindow());
    const LongPoint at = palette != nullptr ? palette->GetLocation() : LongPoint{};
    const LongPoint local = RootToLocalPoint({mouse.y - at.v, mouse.x - at.h});
    const int16_t now = TabAt(local.ToShortPoint());
    if (now != pressed_) {
      pressed_ = now;
      InvalidateRect(GetExtent());
      UpdateNow();
    }
  }
  const bool same = pressed_ == tab;
  pressed_ = 0;
  InvalidateRect(GetExtent());
  // The tab answers as the button is released over it.
  if (same) ClickTab(tab);
  return true;
}

int16_t TVXPaletteTitle::MeasureRows(int32_t stripWidth) {
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  tabCount_ = panels != nullptr ? int16_t(std::min<int32_t>(panels->GetSize(), 20)) : 0;
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  ApplyTextStyle({1, 1, kTitleFontSize, {}});
  int16_t row = 0, left = 4;
  for (int16_t i = 1; i <= tabCount_; ++i) {
    CountedString title;
    if (palette != nullptr) palette->GetPanel(i)->GetTitle(title);
    const int16_t width = int16_t(MeasureCountedString(title) + 1);
    // A tab goes on in its row while it ends clear of the strip's end.
    if (left > 4 && left + width + 22 > stripWidth) {
      ++row;
      left = 4;
    }
    places_[size_t(i - 1)] = {row, left, width};
    left = int16_t(left + width + 14);
  }
  return int16_t(row + 1);
}

void TVXPaletteTitle::LayoutTabs(bool focus) {
  if (focus) FocusDrawing();
  if (MeasureRows(GetSize().h) > 1) return;
  // One row: as the engine lays its tabs out, pulled together when needed.
  TPaletteTitle::LayoutTabs(false);
  for (int16_t i = 1; i <= tabCount_; ++i) places_[size_t(i - 1)] = {0, TabLeft(i), TabWidth(i)};
}

int16_t TVXPaletteTitle::RowsNeeded() {
  FocusDrawing();
  return MeasureRows(GetSize().h);
}

bool TVXPaletteTitle::FitRows() {
  const int16_t height = int16_t(RowsNeeded() * kRowHeight);
  const LongPoint size = GetSize();
  if (size.v == height) return false;
  SetSizeDirect({height, size.h}, false);
  if (TFloatPalette* palette = AsFloatPalette(GetWindow())) palette->InitPalette();
  return true;
}

int16_t TVXPaletteTitle::TabAt(ShortPoint point) const {
  const int16_t row = int16_t(point.v / kRowHeight);
  if (point.v < 0) return 0;
  // The tab drawn on top wins: the front one, then those nearer it.
  int16_t front = 0;
  GetPanelList(front);
  auto hit = [&](int16_t tab) {
    const TabPlace& place = places_[size_t(tab - 1)];
    if (place.row != row) return false;
    const ShortRect rect{int16_t(row * kRowHeight + 1), place.left, int16_t((row + 1) * kRowHeight),
                         int16_t(place.left + place.width + 7)};
    return TabHit({int16_t(point.v), point.h}, rect);
  };
  if (front >= 1 && front <= tabCount_ && hit(front)) return front;
  for (int16_t i = int16_t(front - 1); i >= 1; --i)
    if (i <= tabCount_ && hit(i)) return i;
  for (int16_t i = int16_t(front + 1); i <= tabCount_; ++i)
    if (hit(i)) return i;
  return 0;
}

bool TVXPaletteTitle::ClickTab(int16_t tab) {
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  if (palette == nullptr || tab < 1 || tab > palette->PanelCount()) return false;
  if (callback_ != nullptr && !callback_(this, tab)) return false;
  const int32_t before = palette->GetFrame().bottom - palette->GetFrame().top;
  palette->SelectPanelAt(tab, true);
  const LongRect after = palette->GetFrame();
  if (TGuideShell* shell = GetGuideShell()) {
    if (after.bottom - after.top != before) shell->NudgeDocumentWindow(palette);
    // Whatever the nudge did, the front photo's title stays in sight.
    shell->KeepCaptionClear();
  }
  return true;
}
