#pragma once
// The pop-up that chooses the guided selection mode, and the preference unit
// that keeps the guided drop-shadow dialog's settings between runs ("vxds").
#include <cstdint>

#include "color/ColorValue.h"
#include "framework/controls/Popup.h"
#include "framework/prefs/PrefsUnit.h"

// Its items are the selection modes (1-based).
class TVXSelectionPopUp : public TVXPopup {
 public:
  void DoChoice(void* event) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

// The mode of the guided tool palette's "Tool" pop-up becomes the mode.
void UpdateToolPaletteTool();

class TDropShadowSettings final : public TPrefsUnit {
 public:
  TDropShadowSettings();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  int16_t distance = 1;   // 1 small, 2 medium, 3 large
  int16_t direction = 1;  // 1 to 8
  int16_t amount = 50;
  TColorValue colour;
};
TDropShadowSettings& DropShadowSettings();
