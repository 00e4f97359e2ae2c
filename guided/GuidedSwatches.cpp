/*
 * Lets the guided colour chooser pick from a swatch grid: the grid turns a press and drag into
 * events, and the panel turns those into a remembered colour and the end of its wait. StartWaiting
 * clears the last choice; a finished pick, a colour given to Choose or the closing event then ends
 * the wait through StopWaiting. A modal run watches that waiting state, so StopWaiting also wakes
 * its message loop.
 */
#include "guided/GuidedSwatches.h"

#include "color/PaintColors.h"
#include "framework/commands/EventRecord.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/Window.h"
#include "guided/GuidedPalettes.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "appframe/InputPlumbing.h"
#include "toolbox/EventPolling.h"
#include "tools/ColorSampleTrackers.h"
#include "editing/Tool.h"
#include "imageviews/InfoReadouts.h"

namespace {

constexpr int16_t kPickCursor = 1017;
constexpr int16_t kEyedropperCursor = 1018;
constexpr int16_t kEraserCursor = 1026;

}  // namespace

// ---------------------------------------------------------------------------
// The grid

int16_t TVXColorListView::CursorKindAt(LongPoint point) const {
  // While a dialog samples colours, the paint tool's id serves as the cursor number, which
  // HandleMouseDown then compares with the eyedropper and eraser cursors.
  if (IsDialogSamplingColors()) return GetActivePaintToolId();
  int32_t index = -1;
  return CellAt(point, index) ? kPickCursor : 0;
}

void TVXColorListView::ApplyCursor(LongPoint point, PortRegion*) { SetToolCursor(CursorKindAt(point)); }

bool TVXColorListView::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  int32_t index = -1;
  if (!CellAt(point, index)) {
    // A press beside the cells still ends the pick, so the panel stops waiting here too.
    Tell(kSwatchLeftEvent);
    Tell(kSwatchPickEndedEvent);
    return true;
  }
  SetSelected(index);
  const int16_t kind = CursorKindAt(point);
  if (kind == kEyedropperCursor) {
    // Alt counts if it is down now or was down when the event was recorded.
    uint8_t modifiers = CurrentModifiers();
    if (eventData != nullptr) modifiers |= static_cast<EventRecord*>(eventData)->modifiers;
    Tell((modifiers & kAltModifier) != 0 ? kGuideSwatchSampledAltEvent : kGuideSwatchSampledEvent);
    // Sampling returns without a pick-ended event, so it does not end the chooser's wait.
    return true;
  }
  if (kind == kEraserCursor) {
    DeleteSelected();
    Refit();
    ForceRedraw();
    Tell(kSwatchDeletedEvent);
    return true;
  }
  tracking_ = 0;
  Tell(kSwatchPickedEvent);
  // The cell under the mouse follows it while the button is held; leaving
  // the cells ends the following.
  FollowHeldButton(TrackingPass(), [&](ShortPoint screen) {
    if (!CellAt(ScreenToViewPoint(this, screen), index)) {
      Tell(kSwatchLeftEvent);
      return false;
    }
    // Told only when the cell changes, not at each mouse movement within one cell.
    if (index != Selected()) {
      SetSelected(index);
      Tell(kSwatchPickedEvent);
      tracking_ = 1;
    }
    return true;
  });
  // Reached after a release and after leaving the cells alike; the cell selected last is the one
  // chosen.
  tracking_ = 2;
  Tell(kSwatchPickedEvent);
  Tell(kSwatchPickEndedEvent);
  return true;
}

// ---------------------------------------------------------------------------
// The panel

void TVXSwatchesPanel::FinishBuild(TBaseDocument* document) {
  TSwatchesPanel::FinishBuild(document);
  // Set after the base class has finished, so that these values are the ones that stay.
  SetShowCommand(0);
  SetPopoutMenu(0);
  SetResizable(false);
}

void TVXSwatchesPanel::TakeSwatches() {
  // The panel must not merge from itself, and an absent or empty palette falls back to the default
  // swatches.
  TSwatchesPanel* palette = GetSwatchesPanel();
  if (palette != nullptr && palette != this && palette->List().Count() > 0)
    MergeSwatches(List(), palette->List(), false);
  else
    LoadDefaultSwatches(List());
  RedrawGrid();
}

void TVXSwatchesPanel::StartWaiting() {
  waiting_ = true;
  chosenCell_ = -1;
  chosen_ = TColorValue{};
}

void TVXSwatchesPanel::StopWaiting() {
  if (!waiting_) return;
  // Cleared before the wake-up message is posted, so the loop finds the wait over when it looks.
  waiting_ = false;
  // The modal loop ends the chooser's run when it finds the chooser no
  // longer waiting, at its next message: one is posted to wake it.
  auto* window = dynamic_cast<TVXPaletteModal*>(GetWindow());
  if (window != nullptr && window->Running())
    if (HWND port = window->PortWindow()) PostMessage(port, WM_NULL, 0, 0);
}

void TVXSwatchesPanel::Choose(const TColorValue& colour) {
  // A colour arriving after the wait has ended is dropped, so it cannot replace the choice already
  // made.
  if (!waiting_) return;
  chosen_ = colour;
  StopWaiting();
}

int32_t TVXSwatchesPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const bool fromGrid = Grid() != nullptr && source == Grid();
  if (fromGrid && code == kSwatchPickEndedEvent) {
    TColorValue colour;
    int32_t index = 0;
    if (Grid()->GetSelectedColor(colour, index)) {
      chosen_ = colour;
      // The grid's index is stored one lower: index 1 becomes cell 0, which leaves -1 to mean no
      // cell.
      chosenCell_ = int16_t(index - 1);
    }
    StopWaiting();
  } else if (code == kGuideChooserClosedEvent) {
    // Nothing is written to the choice here, so it keeps the blank values of StartWaiting.
    StopWaiting();
    return 1;
  }
  if (mode_ == 1) return TSwatchesPanel::DoEvent(code, source, data);
  if (fromGrid && code == kSwatchPickedEvent) {
    TColorValue colour;
    int32_t index = 0;
    if (Grid()->GetSelectedColor(colour, index)) {
      SetPaintColorFromPicker(colour, false, true);
      UpdateInfoFromColor(colour);
    }
  }
  // Mode 0 passes over TSwatchesPanel's own answer to a pick, having set the foreground colour
  // above.
  return TPalettePanel::DoEvent(code, source, data);
}

void TVXSwatchesPanel::SetShown(bool shown, bool redraw) { TPalettePanel::SetShown(shown, redraw); }
