/*
 * Keeps three program-wide default channel records and turns an image mode and channel index into
 * a display name. The records are handed out by reference, so a change made through one accessor
 * is seen by later callers until the reset. Names come from string lists, either as a fixed item
 * or as a common text with a number added.
 */
#include "imagedata/document/ChannelInfo.h"

#include <string>

#include "toolbox/StringList.h"

void ChannelInfo::SetName(const CountedString& text) {
  // Shorter text, including empty text, is kept whole.
  name = CountedString(text.View().substr(0, kChannelNameLimit));
}

bool ChannelInfo::operator==(const ChannelInfo& other) const {
  return name == other.name && colour.IsEqual(other.colour) && opacity == other.opacity && kind == other.kind;
}

namespace {

ChannelInfo MakeDefault() {
  ChannelInfo record;
  record.colour.SetRGB8(255, 0, 0);
  record.opacity = 50;
  record.kind = 1;
  return record;
}

ChannelInfo gChannelDefault = MakeDefault();
ChannelInfo gQuickMaskDefault = MakeDefault();
ChannelInfo gConversionDefault = MakeDefault();

// The item of list 1003 for a channel, 0 for the numbered name.
uint16_t ChannelNameItem(ImageMode mode, int16_t index, int16_t ink) {
  // These codes are settled before the mode is looked at, so they give the same name in every
  // mode.
  switch (index) {
    case -1: return 1;
    case -2: return 2;
    case -7: return 3;
    case -5: return 4;
    case -3: return 18;
    default: break;
  }
  switch (mode) {
    case kModeGrayscale:
      if (index == 0) return 5;
      break;
    case kModeIndexed:
      if (index == 0) return 10;
      break;
    case kModeRGB:
      if (index >= 0 && index <= 2) return uint16_t(11 + index);
      break;
    case kModeCMYK:
      if (index >= 0 && index <= 2) return uint16_t(14 + index);
      if (index == 3) return 5;
      break;
    case kModeDuotone:
      // The ink count picks the item: 2 inks give item 7.
      if (index == 0) return uint16_t(5 + ink);
      break;
    case kModeLab:
      if (index >= 0 && index <= 2) return uint16_t(19 + index);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

ChannelInfo& ChannelDefaultRecord() { return gChannelDefault; }
ChannelInfo& QuickMaskDefaultRecord() { return gQuickMaskDefault; }
ChannelInfo& ConversionDefaultRecord() { return gConversionDefault; }

void ResetChannelDefaultRecords() {
  gChannelDefault = gQuickMaskDefault = gConversionDefault = MakeDefault();
}

void GetChannelName(ImageMode mode, int16_t index, CountedString& name, int16_t ink) {
  const uint16_t item = ChannelNameItem(mode, index, ink);
  if (item != 0) {
    name = CountedString(IndexedString(kChannelNameList, item));
    return;
  }
  // The number shown counts from 1: index 4 of an RGB image has no item of its own and gets the
  // text of item 17 followed by 5.
  name = CountedString(IndexedString(kChannelNameList, 17) + std::to_string(index + 1));
}

void GetCompositeChannelName(ImageMode mode, CountedString& name, bool upperCase) {
  // These items belong to the composite name list, not to the list ChannelNameItem numbers.
  const uint16_t item = mode == kModeRGB ? 1 : mode == kModeCMYK ? 2 : mode == kModeLab ? 3 : 0;
  name = item != 0 ? CountedString(IndexedString(kCompositeChannelNameList, item)) : CountedString();
  if (upperCase) name.Uppercase();
}
