/*
 * Stores the caller's pointer, not a copy, so the record must outlive its registration.
 */
#include "appframe/GuidedImageView.h"

namespace {
const GuidedImageViewRecord* gCurrent = nullptr;
}  // namespace

const GuidedImageViewRecord* GuidedCurrentImageView() { return gCurrent; }

void SetGuidedCurrentImageView(const GuidedImageViewRecord* record) { gCurrent = record; }
