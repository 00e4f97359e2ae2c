#include "guided/ColorChooser.h"

#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/commands/SwapCallbackCommand.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/ViewBuilder.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedPalettes.h"
#include "guided/GuidedSwatches.h"
#include "guided/TemplateBuilding.h"
#include "platform/user/Input.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/Tool.h"

namespace {

constexpr int32_t kBelowCaption = 15;
constexpr CommandNumber kColorSampleCommand = 5053;
constexpr int32_t kFromRightEdge = 154;

TVXSwatchesPanel* gChooser = nullptr;

// The application's busy count is 0 while a window is shown, so that the
// window's views come live inside a modal run.
template <class Body>
void WithBusyCountZero(Body&& body) {
  int16_t lowered = 0;
  if (gApplication != nullptr)
    for (; gApplication->ModalLevel() > 0; ++lowered) gApplication->LowerModalLevel();
  auto restore = [&] {
    for (; lowered > 0; --lowered) gApplication->RaiseModalLevel();
  };
  FailureCleanup onFailure(restore);
  body();
  onFailure.Unregister();
  restore();
}

TVXPaletteModal* BuildChooserWindow() { return BuildGuidedWindow<TVXPaletteModal>(kColorChooserWindowView); }

TVXSwatchesPanel* BuildChooserPanel() {
  return BuildGuidedView<TVXSwatchesPanel>(kColorChooserPanelView);
}

// Its top left at the mouse, kept below the caption height and left of the
// screen's right edge.
void PlaceChooser(TVXPalette* window) {
  POINT mouse{};
  GetCursorPos(&mouse);
  const LongRect outer = window->OuterFrame();
  const int32_t width = outer.right - outer.left, height = outer.bottom - outer.top;
  int32_t top = mouse.y, left = mouse.x;
  const int32_t caption = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  if (top < caption + kBelowCaption) top = caption + kBelowCaption;
  const int32_t right = TGuideShell::ScreenArea().right;
  if (left >= right - kFromRightEdge) left = right - kFromRightEdge;
  window->SetOuterFrame({top, left, top + height, left + width});
}

}  // namespace

TVXSwatchesPanel* OpenColorChooser() { return gChooser; }

bool RunColorChooser(TColorValue& colour, uint8_t mode) {
  colour.space = kNoColorSpace;
  if (gChooser != nullptr) {
    if (auto* open = dynamic_cast<TVXPalette*>(gChooser->GetWindow()))
      WithBusyCountZero([&] {
        open->SetShown(true, true);
        open->BringForward();
      });
    return false;
  }
  TVXPaletteModal* window = nullptr;
  TVXSwatchesPanel* panel = nullptr;
  TTool* remembered = nullptr;
  bool toolChanged = false;
  auto finish = [&] {
    if (gChooser == panel) gChooser = nullptr;
    if (toolChanged) SelectTool(remembered);
    if (window != nullptr)
      CloseAndFreeGuidedWindow(window);
    else if (panel != nullptr)
      panel->Free();
  };
  FailureCleanup onFailure(finish);
  window = BuildChooserWindow();
  MakeGuidedWindow(window);
  panel = BuildChooserPanel();
  panel->SetTitle(CountedString(GetGuideString(kColorChooserTitle)), false);
  panel->TakeSwatches();
  panel->SetMode(mode);
  window->AddPanel(panel, true, false);
  window->Resize(kZoomBaseSize);
  PlaceChooser(window);
  WithBusyCountZero([&] {
    window->SetShown(true, true);
    window->BringForward();
  });
  remembered = SelectedTool();
  toolChanged = true;
  if (TTool* picker = GetToolShortcuts().eyedropper) SelectTool(picker);
  gChooser = panel;
  panel->StartWaiting();
  window->CancelCentring();
  // A close during the run only hides it: the window goes once the run is over.
  window->SetFreeOnClose(false);
  window->RunModal();
  // A run that ended any other way (the program quitting) chose nothing.
  if (panel->Waiting()) panel->HandleEvent(kGuideChooserClosedEvent, window, nullptr);
  colour = panel->Chosen();
  onFailure.Unregister();
  finish();
  return colour.space != kNoColorSpace;
}

void CommitPendingPickerColor() {
  if (gChooser == nullptr || !gChooser->Waiting()) return;
  TColorValue colour;
  GetPickerTargetColor(colour);
  gChooser->Choose(colour);
  // A dialog in front that waits for a colour too gets the pick as a step of
  // its own ("Color Sample"). The application carries it: the dialog may be
  // gone before the step is undone.
  if (IsDialogSamplingColors()) PostDocumentHelperCommand(kColorSampleCommand, gApplication, nullptr, nullptr);
}
