/*
 * Turns a selection mode (1 to 7) and a variant (0 to 2) into a current tool with its flags, and
 * keeps the main palette's selection cluster in step with it. SetGuidedSelectionMode drives both
 * tool and cluster; ModeOfCurrentTool reads the mode back from the tool's own state, so
 * UpdateGuidedToolButtons can also follow a tool chosen elsewhere. Only the variant is stored
 * here; the mode lives in the Tool view and in the tools. Without a shell, a main palette or a
 * cluster, the view work is skipped.
 */
#include "guided/GuidedSelectionModes.h"

#include "framework/controls/PictureControls.h"
#include "framework/controls/Popup.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuidedFace.h"
#include "guided/GuidedButton.h"
#include "tools/MarqueeTracker.h"
#include "tools/MoveTool.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "tools/WandTool.h"
#include "imageviews/palettes/FloatPalette.h"

namespace {

constexpr FourCharCode kClusterID = FourCC("Sele");
constexpr FourCharCode kToolViewID = FourCC("Tool");
constexpr FourCharCode kVariantButtons[] = {FourCC("SBt5"), FourCC("SBt6"), FourCC("SBt7")};
constexpr FourCharCode kMoveButtonID = FourCC("SBt8");
constexpr int32_t kFirstVariantPicture = 4177;
constexpr int16_t kFirstSlotId = 10001;

// Written only by SetGuidedSelectionMode, which turns values outside 0 to 2 into 0 first.
int32_t gVariant = 0;

TView* ToolView() {
  TView* cluster = SelectionCluster();
  return cluster != nullptr ? cluster->FindSubView(kToolViewID) : nullptr;
}

void ShowModeInToolView(int16_t mode) {
  TView* view = ToolView();
  if (auto* popup = dynamic_cast<TPopup*>(view))
    popup->SetCurrentItem(mode, true);
  else if (auto* control = dynamic_cast<TValueControl*>(view))
    control->SetValue(mode, true);
}

// The marquee's shape as the modes count it: 0 rectangle, 1 ellipse.
void ChooseMarquee(int16_t shape, bool constrain) {
  // The shape is chosen only when it differs, but the square flag is written each time, since
  // modes 3 and 5 share the rectangle and differ in that flag alone.
  TMarqueeTool* marquee = GetMarqueeTool();
  const int16_t wanted = shape == 0 ? TMarqueeTool::kRectangle : TMarqueeTool::kEllipse;
  if (marquee->shape != wanted) marquee->ChooseShape(wanted);
  SetGuidedSquareMarquee(constrain ? 1 : 0);
}

void PressButton(FourCharCode id, bool pressed) {
  TView* cluster = SelectionCluster();
  auto* button = cluster != nullptr ? dynamic_cast<TVXButton*>(cluster->FindSubView(id)) : nullptr;
  if (button == nullptr) return;
  const uint8_t state = pressed ? 1 : 0;
  // An unchanged button is left alone, so repeated updates cause no needless redraw.
  if (button->GetState() != state) button->SetState(state, true);
}

}  // namespace

TView* SelectionCluster() {
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr || shell->MainPalette() == nullptr) return nullptr;
  return shell->MainPalette()->FindSubView(kClusterID);
}

int16_t GetGuidedSelectionMode() {
  TView* view = ToolView();
  int32_t mode = 3;
  if (auto* popup = dynamic_cast<TPopup*>(view))
    mode = popup->GetCurrentItem();
  else if (auto* control = dynamic_cast<TValueControl*>(view))
    mode = control->GetValue();
  // A missing view, one of another class or a value outside 1 to 7 gives 3, so callers can compute
  // with the result unchecked.
  return mode >= 1 && mode <= 7 ? int16_t(mode) : int16_t(3);
}

int32_t GetGuidedSelectionVariant() { return gVariant; }

void SetGuidedSelectionMode(int16_t mode, int32_t variant) {
  TGuideLayerBehavior::CloseHintPanel();
  if (mode < 1 || mode > 7) mode = 3;
  if (variant < 0 || variant > 2) variant = 0;
  TTool* tool = nullptr;
  switch (mode) {
    case 1:
    case 2:
      SetGuidedPolygonLasso(mode == 1 ? 1 : 0);
      tool = GetLassoTool(false);
      break;
    case 3: ChooseMarquee(0, false); tool = GetMarqueeTool(); break;
    case 4: ChooseMarquee(1, false); tool = GetMarqueeTool(); break;
    case 5: ChooseMarquee(0, true); tool = GetMarqueeTool(); break;
    case 6: ChooseMarquee(1, true); tool = GetMarqueeTool(); break;
    default: tool = GetWandTool(); break;
  }
  // Stored before UpdateGuidedToolButtons runs below, as that picks the pressed button from it.
  gVariant = variant;
  // The variant is how a drag combines with the selection: new, add, subtract.
  SetForcedCombineMode(variant);
  ShowModeInToolView(mode);
  SelectTool(tool);
  // The slot goes to the tool that is current after SelectTool, so this must follow it. Mode 5
  // with variant 1 gives 10001 + 3 * 4 + 1 = 10014.
  if (TTool* current = SelectedTool()) current->SetSlotId(int16_t(kFirstSlotId + 3 * (mode - 1) + variant));
  UpdateGuidedToolButtons();
}

// The reverse of the switch in SetGuidedSelectionMode: an ellipse with the square flag set gives
// 6, without it 4.
int16_t ModeOfCurrentTool() {
  TTool* tool = SelectedTool();
  if (tool == nullptr) return 0;
  if (tool == GetLassoTool(false)) return GuidedPolygonLasso() != 0 ? 1 : 2;
  if (tool == GetMarqueeTool()) {
    const bool constrain = GuidedSquareMarquee() != 0;
    switch (GetMarqueeTool()->shape) {
      case TMarqueeTool::kRectangle: return constrain ? 5 : 3;
      case TMarqueeTool::kEllipse: return constrain ? 6 : 4;
      default: return 0;
    }
  }
  if (tool == GetWandTool()) return 7;
  return 0;
}

void UpdateGuidedToolButtons() {
  TView* cluster = SelectionCluster();
  if (cluster == nullptr) return;
  const int16_t current = ModeOfCurrentTool();
  const bool selecting = current != 0;
  // With no selection tool current, the pictures keep the mode last shown while the three variant
  // buttons are released.
  const int16_t mode = selecting ? current : GetGuidedSelectionMode();
  if (selecting && mode != GetGuidedSelectionMode()) ShowModeInToolView(mode);
  // Each mode has three consecutive pictures: mode 5 gives base 12, so the buttons take 4189, 4190
  // and 4191.
  const int32_t base = 3 * (mode - 1);
  for (int i = 0; i < 3; ++i)
    if (auto* picture = dynamic_cast<TPicture*>(cluster->FindSubView(kVariantButtons[i])))
      if (picture->PictureId() != kFirstVariantPicture + i + base) picture->SetPicture(kFirstVariantPicture + i + base, true);
  const int32_t variant = gVariant < 0 ? 0 : gVariant;
  for (int i = 0; i < 3; ++i) PressButton(kVariantButtons[i], selecting && variant == i);
  PressButton(kMoveButtonID, SelectedTool() == GetMoveTool());
}

void ShowSelectionCluster(bool shown, bool redraw) {
  TView* cluster = SelectionCluster();
  if (cluster == nullptr) return;
  cluster->SetShown(shown, redraw);
  cluster->SetEnabledAndRedraw(shown, redraw);
  cluster->EachSubview([shown](TView* view) { view->SetEnabledAndRedraw(shown, false); });
  // The buttons may have gone stale while hidden, so they are brought up to date on showing.
  if (shown) UpdateGuidedToolButtons();
}
