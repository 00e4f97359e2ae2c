/*
 * Runs an activity from its catalogue row: the constructor builds the panels from it,
 * DoGuideCommand looks up the row's own commands before falling back to the base class, and
 * ReachTab acts by the row's step rule. Step actions share state_ with the handler, so what one
 * changes, such as the next resize's command number, a later call reads. Some activities also
 * touch global tools or settings, which the constructor and destructor handle by command number.
 */
#include "guided/activities/CatalogueActivity.h"

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/GuideCommand.h"
#include "guided/GuideStrings.h"
#include "guided/PostedCommands.h"
#include "guided/activities/ActivityActions.h"
#include "tools/BrushTools.h"
#include "editing/PaintTools.h"
#include "editing/Tool.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kRedEyeActivity = 10006;
constexpr int32_t kSignActivity = 10126;
constexpr int32_t kWebPhotoActivity = 10900;
constexpr int32_t kWallpaperActivity = 10906;
constexpr int32_t kCharcoalActivity = 11040;
constexpr int32_t kCutOutActivity = 10124;
constexpr int16_t kHoldClueCard = 25;
constexpr int16_t kSignFontItem = 89;

bool ShuttingDown() { return gApplication != nullptr && gApplication->Quitting(); }

// The paintbrush paints normally again and the default tool comes back.
void ResetPaintbrush() {
  // Selecting the brush makes it the current tool, so the default tool has to be chosen last.
  if (TPaintbrushTool* brush = GetPaintbrushTool()) {
    SelectTool(brush);
    brush->SetMode(kBlendNormal);
  }
  MakeDefaultToolCurrent();
}

void ShowRulersOfActiveView(bool show) {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  if (auto* window = dynamic_cast<TImageWindow*>(view->GetWindow())) window->ShowRulers(show);
}

bool ScreenActivity(int32_t command) { return command == kWebPhotoActivity || command == kWallpaperActivity; }

}  // namespace

// The row is kept by reference and not copied, so it must outlive the handler.
TCatalogueActivity::TCatalogueActivity(const ActivityEntry& entry) : entry_(entry) {
  switch (entry.command) {
    case kSignActivity: {
      TTypeSettings& type = GetTypeSettings();
      // Pairs with RestoreState in the destructor. The values below go into the activity's own
      // record and not into the global settings.
      type.SaveState();
      state_.typeSettings.hasText = false;
      state_.typeSettings.size = 72;
      state_.typeSettings.style = 0;
      state_.typeSettings.leading = 0;
      state_.typeSettings.spacing = 0;
      state_.typeSettings.unitsArePoints = 1;
      state_.typeSettings.antiAlias = 1;
      state_.typeSettings.fontName = CountedString(GetGuideString(kSignFontItem));
      state_.typeSettings.fontItem = 0;
      state_.typeSettings.verticalUnderline = 0;
      state_.typeSettings.showSize = 1;
      state_.typeSettings.showFont = 1;
      break;
    }
    case kCharcoalActivity: SetPaintColor(true, TColorValue::RGB8(51, 51, 51), true); break;
    default: break;
  }
  BuildPanelWindow(entry.heading, entry.picture, entry.steps);
}

TCatalogueActivity::~TCatalogueActivity() {
  // While the program quits, nothing is put back, and tools, settings and windows are left alone.
  if (ShuttingDown()) return;
  switch (entry_.command) {
    case kRedEyeActivity: ResetPaintbrush(); break;
    case kSignActivity: GetTypeSettings().RestoreState(); break;
    case kWebPhotoActivity:
    case kWallpaperActivity: ShowRulersOfActiveView(false); break;
    default: break;
  }
}

// Activities with these two rules show their own hold card from ReachTab, so the general tip is
// held back.
bool TCatalogueActivity::ShowsHoldTip() {
  return entry_.rule != StepRule::kHoldHint7 && entry_.rule != StepRule::kHoldHint6;
}

int32_t TCatalogueActivity::TransformCommandNumber() {
  if (!ScreenActivity(entry_.command)) return TActivityPanelHandler::TransformCommandNumber();
  // A number set by a step action serves a single resize: it is handed out once and the next call
  // gets 1030 again.
  const int32_t number = state_.transformCommand;
  state_.transformCommand = 1030;
  return number;
}

bool TCatalogueActivity::AllowsMove() { return !(entry_.command == kWallpaperActivity && Step() == 8); }

bool TCatalogueActivity::WantsSaveTip() { return ScreenActivity(entry_.command); }

bool TCatalogueActivity::MoveTrackerFlag() { return entry_.command == kCutOutActivity; }

// Every action of the command runs, even after one returns false, and the answer is that of the
// last one. A command with no actions counts as handled.
bool TCatalogueActivity::DoGuideCommand(int32_t command) {
  const ActivityCommand* own = FindActivityCommand(entry_, command);
  if (own == nullptr) return TActivityPanelHandler::DoGuideCommand(command);
  bool handled = true;
  for (const ActionStep& step : own->steps) handled = RunActivityAction(*this, state_, command, step);
  return handled;
}

void TCatalogueActivity::ReachTab(int16_t tab) {
  // Step still gives the tab being left at this point; the rule for tabs 8 and 9 depends on it.
  const int16_t from = Step();
  switch (entry_.rule) {
    case StepRule::kFifteenThousand:
      if (tab == 6 || tab == 8) PostGuideCommand(kRedEyeStepGuideCommand);
      break;
    case StepRule::kRulers:
    case StepRule::kRulersAndDesktop:
      if (tab == 5 || tab == 7) PostGuideCommand(25500);
      if (tab == 4 || tab == 8) PostGuideCommand(25501);
      if (tab == 7) PostGuideCommand(kScreenFrameTipGuideCommand);
      break;
    case StepRule::kHoldHint7:
      if (tab == 7 && !state_.holdPhotoUsed) ShowClueCardLater(kHoldClueCard);
      break;
    case StepRule::kHoldHint6:
      // Fires when moving between tabs 8 and 9 in either direction, but not when coming to 8 from
      // 7.
      if ((tab == 9 && from == 8) || (tab == 8 && from == 9)) PostGuideCommand(kRaiseTopLayerGuideCommand);
      if (tab == 6 && !state_.holdPhotoUsed) ShowClueCardLater(kHoldClueCard);
      break;
    case StepRule::kType:
      if (tab == 5 || tab == 6) PostGuideCommand(kDeselectGuideCommand);
      break;
    default: break;
  }
}

bool TCatalogueActivity::ClosesHintOnTabs() const { return entry_.rule != StepRule::kType; }

bool TCatalogueActivity::KeepsToolOnTab(int16_t tab) const {
  return entry_.rule == StepRule::kStep5KeepsTool && tab == 5;
}
