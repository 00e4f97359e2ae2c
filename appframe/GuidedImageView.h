#pragma once
// The image view the guided interface is working on, as the application frame's menu rules
// ask for it. The guided layer sets it while one of its steps works on a
// document; until then there is none.
#include <cstdint>

struct GuidedImageViewRecord {
  // Non-zero while the guided step keeps the document windows where it put
  // them (the window arrangement commands are then off).
  uint32_t windowsPlaced = 0;
};

// None when the guided interface has no current image view.
const GuidedImageViewRecord* GuidedCurrentImageView();
void SetGuidedCurrentImageView(const GuidedImageViewRecord* record);
