/*
 * Raises the volume-chosen event once the base class has handled a hit on this button.
 */
#include "framework/controls/VolumePopup.h"

int32_t TVolumePopup::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const int32_t result = TButton::DoEvent(code, source, data);
  if (code == kButtonHitEvent && source == this) HandleEvent(kVolumeChosenEvent, this, data);
  return result;
}
