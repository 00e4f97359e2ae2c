#pragma once
// The palettes' thumbnail sizes (the longer side is 30, 54 or 78 pixels)
// and the dialog that chooses one, with pictures beside its radio buttons.
#include <cstdint>

#include "framework/controls/UnitEditText.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

// kind 2 medium, 3 large, any other small; (v, h) keeps the bounds' shape,
// each side at least 1; with border, 2 more each.
ShortPoint ComputeThumbnailSize(int16_t kind, const LongRect& bounds, bool withBorder);

// The thumbnail size dialog for the kind (1: the Layers palette) on a
// setting of 0 (none) to 3; answers whether the setting changed. Cancel and
// the dialog shown with Alt held end with the silent failure.
bool ThumbnailSizeDialog(int16_t kind, int16_t& setting);

// A radio cluster whose pictures choose its buttons: a click on a picture
// whose identifier ends in digit d turns on button d + 1.
class TPictRadioCluster : public TRadioCluster {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

// Registers the cluster class and the dialog's position unit.
void InstallThumbnailSizeDialog();
