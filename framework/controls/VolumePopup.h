#pragma once
// The button that opens a list of volumes in the guided interface: a click
// (event 3) is followed by event 1004, which its dialog answers.
#include "framework/controls/Button.h"

enum : int32_t {
  kVolumeChosenEvent = 1004,
};

class TVolumePopup : public TButton {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};
