#include "guided/GuidedPalettes.h"

#include <algorithm>

#include "framework/objects/ObjectDeque.h"
#include "guided/GuideShell.h"
#include "platform/user/Window.h"
#include "toolbox/EventPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "platform/user/WindowTypes.h"
#include "shell/PaletteCaption.h"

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

bool TVXPaletteTitle::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  (void)event;
  (void)extra;
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  if (panels == nullptr) return true;
  LayoutTabs(false);
  ShortRect rect;
  const int16_t tab = GetTabRect(point.ToShortPoint(), front, int16_t(panels->GetSize()), rect);
  if (tab <= 0) return true;
  // The tab answers as the button is released.
  InputEvent up;
  while (!TakeMouseButtonEvent(kMouseUpMask, up) && IsMouseStillDown()) {
  }
  ClickTab(tab);
  return true;
}

bool TVXPaletteTitle::ClickTab(int16_t tab) {
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  if (palette == nullptr || tab < 1 || tab > palette->PanelCount()) return false;
  if (callback_ != nullptr && !callback_(this, tab)) return false;
  const int32_t before = palette->GetFrame().bottom - palette->GetFrame().top;
  palette->SelectPanelAt(tab, true);
  const LongRect after = palette->GetFrame();
  if (after.bottom - after.top != before)
    if (TGuideShell* shell = GetGuideShell()) shell->NudgeDocumentWindow(after, after.bottom - after.top);
  return true;
}
