#pragma once
// The display set-up as the image views' drawing computes and reads it: the
// view it was prepared for, the display state, the primary channel, the
// overlays and their colours, and how the pixels are transferred.
#include <array>
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/RasterView.h"

struct PreparedDisplaySetup {
  const TRasterView* prepared = nullptr;
  int32_t state = kDisplayState32Bit;
  int16_t primary = kNoAlphaChannel;
  std::array<bool, kChannelSlotCount> overlay{};
  bool anyOverlay = false;
  bool layerComposite = false;
  bool colorTableDisplay = false;
  int16_t alpha = kNoAlphaChannel;
  std::array<uint8_t, kChannelSlotCount> red{}, green{}, blue{};
  int16_t transferMode = 0;
};

// The one set-up all views share.
PreparedDisplaySetup& PreparedDisplay();
