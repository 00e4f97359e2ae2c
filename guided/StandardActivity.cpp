/*
 * Builds an activity's panel window from its picture panel and two shared step panels, and posts
 * an extra guide command as the first activity moves between neighbouring tabs.
 */
#include "guided/StandardActivity.h"

#include "guided/GuideCommand.h"
#include "views/palettes/FloatPalette.h"

namespace {
constexpr int32_t kFirstActivityStepCommand = 15000;
constexpr int16_t kStepPanels[] = {kFirstStepPanel, kSecondStepPanel};
}  // namespace

TStandardActivity::TStandardActivity(int32_t command, int16_t picturePanel) : command_(command) {
  BuildPanelWindow(picturePanel, true, kStepPanels, 2);
}

bool TStandardActivity::StepTab(int16_t tab) {
  // The first activity posts 15000 as its tab 6 or 8 is entered.
  if (command_ == kFirstActivityCommand && (tab == 6 || tab == 8) && PanelWindow() != nullptr &&
      tab != PanelWindow()->PanelCount()) {
    int16_t front = 0;
    PanelWindow()->GetPanelList(front);
    // Only a one-tab move posts: for tab 6, a front tab of 5 or 7 does, 4 does not.
    if (front - tab == 1 || front - tab == -1) PostGuideCommand(kFirstActivityStepCommand);
  }
  return TActivityPanelHandler::StepTab(tab);
}
