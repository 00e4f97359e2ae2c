#pragma once
// The activity started by an activity command: the heading panel, the
// activity's picture panel (in front), the photo source panel, two step
// panels and the closing tab. The activities' own steps and rules come with
// their handlers; until then each activity walks these steps.
#include <cstdint>

#include "guided/ActivityPanelHandler.h"

constexpr int16_t kFirstStepPanel = 10043;
constexpr int16_t kSecondStepPanel = 10044;
constexpr int32_t kFirstActivityCommand = 10006;

class TStandardActivity : public TActivityPanelHandler {
 public:
  TStandardActivity(int32_t command, int16_t picturePanel);
  bool StepTab(int16_t tab) override;
  int32_t Command() const { return command_; }

 private:
  int32_t command_;
};
