#pragma once
// The record a document keeps for each channel index (0..25): a name (empty
// for the default name), the colour and opacity the channel is shown in over
// the image, and its kind (1: the colour marks masked areas, 0: the colour
// marks selected areas). The channel display names come from string list
// 1003 by image mode and index.
#include <cstdint>

#include "color/ColorValue.h"
#include "imagedata/ImageMode.h"
#include "toolbox/CountedString.h"

inline constexpr int kChannelNameLimit = 31;
inline constexpr uint16_t kChannelNameList = 1003;
inline constexpr uint16_t kCompositeChannelNameList = 1312;

struct ChannelInfo {
  CountedString name;
  TColorValue colour;
  int16_t opacity = 50;
  int32_t kind = 1;

  // Stores the text cut to 31 characters.
  void SetName(const CountedString& text);
  bool operator==(const ChannelInfo&) const;
};

// The program-wide default records: given to a channel whose record is
// reset, and used for the quick mask while a document has none. Red at 50 %
// marking masked areas until the preferences say otherwise.
ChannelInfo& ChannelDefaultRecord();
ChannelInfo& QuickMaskDefaultRecord();
ChannelInfo& ConversionDefaultRecord();
// All three back to red, 50 %, kind 1, without names.
void ResetChannelDefaultRecords();

// The display name of channel index of a mode: the colour channels by name,
// -1..-3 and -5, -7 the composite and special names, any other index
// "Channel n+1". ink is the duotone ink count (mode 8).
void GetChannelName(ImageMode mode, int16_t index, CountedString& name, int16_t ink);
// The name of a mode's composite channel (RGB, CMYK, Lab; empty for the
// other modes), upper-cased when asked.
void GetCompositeChannelName(ImageMode mode, CountedString& name, bool upperCase);
