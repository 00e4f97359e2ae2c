#pragma once
// The activity handler run from the catalogue: its panels, its step rule and
// its own guide commands come from the activity's row; the few activities
// that change global settings put them back when they end.
#include <cstdint>

#include "guided/ActivityPanelHandler.h"
#include "guided/activities/ActivityCatalogue.h"
#include "tools/TypeSettings.h"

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
  bool HoldPhotoUsed() const { return holdPhotoUsed_; }
  void SetHoldPhotoUsed() { holdPhotoUsed_ = true; }
  void SetTransformCommandNumber(int32_t number) { transformCommand_ = number; }
  // The sign's words (guide string 88) go into the type settings, which are
  // applied.
  void ApplyTypeText();

 protected:
  void ReachTab(int16_t tab) override;
  bool ClosesHintOnTabs() const override;
  bool KeepsToolOnTab(int16_t tab) const override;

 private:
  const ActivityEntry& entry_;
  int32_t transformCommand_ = 1030;
  bool holdPhotoUsed_ = false;
  TypeSettingsRecord typeSettings_;
};
