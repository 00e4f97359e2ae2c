#pragma once
// The activity handler run from the catalogue: its panels, its step rule and
// its own guide commands come from the activity's row; the few activities
// that change global settings put them back when they end.
#include <cstdint>

#include "guided/ActivityPanelHandler.h"
#include "guided/activities/ActivityCatalogue.h"
#include "guided/activities/CatalogueActivityState.h"

class TCatalogueActivity : public TActivityPanelHandler {
 public:
  explicit TCatalogueActivity(const ActivityEntry& entry);
  ~TCatalogueActivity() override;

  bool ShowsHoldTip() override;
  int32_t TransformCommandNumber() override;
  bool AllowsMove() override;
  bool WantsSaveTip() override;
  bool DoGuideCommand(int32_t command) override;
  bool MoveTrackerFlag() override;

  const ActivityEntry& Entry() const { return entry_; }
  int32_t Command() const { return entry_.command; }
  bool HoldPhotoUsed() const { return state_.holdPhotoUsed; }
  CatalogueActivityState& State() { return state_; }

 protected:
  void ReachTab(int16_t tab) override;
  bool ClosesHintOnTabs() const override;
  bool KeepsToolOnTab(int16_t tab) const override;

 private:
  const ActivityEntry& entry_;
  CatalogueActivityState state_;
};
