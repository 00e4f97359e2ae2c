/*
 * Provides the eyedropper and the three point tools, which share a cursor number for precise mode
 * and pass a press on to a colour tracker. The eyedropper settles on foreground or background
 * before it starts tracking; a point tool passes its target number instead. The sample size is one
 * value for the whole program, read and set through the two functions below and put back to 0 by
 * the eyedropper's Reset.
 */
#include "tools/EyedropperTools.h"

#include "framework/commands/EventRecord.h"
#include "framework/dialogs/TGDialog.h"
#include "appframe/ModifierKeys.h"
#include "tools/ColorSampleTrackers.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

int16_t gSampleSize = 0;

constexpr int16_t kPreciseCursor = 1024;

}  // namespace

int16_t EyedropperSampleSize() { return gSampleSize; }
void SetEyedropperSampleSize(int16_t size) { gSampleSize = size; }

TEyedropperTool::TEyedropperTool()
    : TTool(ToolDescription{FourCC("eyed"), 1, 0, 10, 1017, kPreciseCursor, 2370, 15}) {}

TTool* TEyedropperTool::ToolForKey(const ModifierState& modifiers) {
  if (CurrentDialog() != nullptr) return TTool::ToolForKey(modifiers);
  return ControlVariantForKey(modifiers);
}

void TEyedropperTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (event == nullptr) return;
  const ToolServices& services = GetToolServices();
  bool foreground = true;
  // The service may not be installed, so it is tested before it is called.
  const bool lockedScratch = services.isLockedScratchView && services.isLockedScratchView(view);
  // When the eyedropper only stands in for another selected tool, Alt is ignored and the
  // foreground colour is picked, except in the locked scratch view.
  if (SelectedTool() == this || lockedScratch) {
    ModifierState keys;
    ReadModifierKeysFromEvent(keys, *event);
    if (keys.option != 0) foreground = false;
  }
  StartEyedropperTracking(view, *event, foreground);
}

void TEyedropperTool::Reset(bool refresh) {
  gSampleSize = 0;
  TTool::Reset(refresh);
}

// The target shifts two numbers of the description: target 2 gives 29 and cursor 1038.
TPointTool::TPointTool(int16_t target)
    : TTool(ToolDescription{kNoFourCC, 1, 0, int16_t(27 + target), int16_t(1036 + target), kPreciseCursor, 0, 0}),
      target_(target) {}

void TPointTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (event == nullptr) return;
  StartColorSampleTracking(view, *event, target_);
}

void TPointTool::SlotClicked() {
  if (TTool* eyedropper = GetToolShortcuts().eyedropper) SelectTool(eyedropper);
}

void TPointTool::SlotDoubleClicked() {
  if (const auto& pick = GetToolServices().pickTargetColor) pick(target_);
}

TEyedropperTool* GetEyedropperTool() {
  static TEyedropperTool tool;
  return &tool;
}

TPointTool* GetPointTool(int16_t target) {
  // All three are built at the first call, whichever is asked for. A target other than 0 or 1
  // gives the white tool.
  static TPointTool black(0), grey(1), white(2);
  switch (target) {
    case 0: return &black;
    case 1: return &grey;
    default: return &white;
  }
}
