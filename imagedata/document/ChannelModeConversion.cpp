/*
 * Converts a rectangle of channels from one document's mode to another's.
 * ConvertChannelsBetweenModes cuts both plane sets to the rectangles asked for, moves the source
 * into destination coordinates and lists its channels in order. ConvertChannelSetMode then
 * converts the colour part and reports how many entries it used and the slot where the rest
 * begins. From there the remaining entries are copied one to one, and slots without an entry get
 * the empty value. Going from grey to bitmap needs a routine installed beforehand through
 * SetGrayToBitmapDiffusion.
 */
#include "imagedata/document/ChannelModeConversion.h"

#include <vector>

#include "imagedata/ChannelConversions.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/ChannelLists.h"
#include "toolbox/Failure.h"

namespace {

GrayToBitmapDiffusion gGrayToBitmap = nullptr;

// Duotone counts as grey only for bitmap and grey-like destinations. For indexed and RGB ones it
// is handled beside indexed, through the source's colour table.
bool GreyLike(ImageMode mode) { return mode == kModeGrayscale || mode == kModeMultichannel || mode == kModeDuotone; }

void Diffuse(const PlaneRef& gray, const PlaneRef& bits, const LongRect& rect, const uint8_t* table) {
  // There is no fallback, so the conversion fails here until a routine has been installed.
  if (gGrayToBitmap == nullptr) FailUnimplemented();
  gGrayToBitmap(gray, bits, rect, table);
}

// The three source entries as an RGB triple (null when the listing has fewer).
bool HasEntries(const PlaneRef* entries, int16_t count, int16_t n) {
  if (count < n) return false;
  for (int16_t k = 0; k < n; ++k)
    if (!entries[k]) return false;
  return true;
}

}  // namespace

void SetGrayToBitmapDiffusion(GrayToBitmapDiffusion routine) { gGrayToBitmap = routine; }

ModeStepResult ConvertChannelSetMode(const TImageDocument& source, ImageMode sourceMode, const PlaneRef* entries,
                                     int16_t entryCount, const LongRect& rect, const TImageDocument& destination,
                                     ImageMode destinationMode, ChannelPlanes& planes) {
  const int16_t first = FirstChannelIndex(planes);
  // Without a destination plane or a first entry there is nothing to convert. Mode pairs that are
  // not handled get the same default result.
  if (first >= kChannelSlotCount || !HasEntries(entries, entryCount, 1)) return {};
  const PlaneRef& entry = entries[0];
  // The first plane present need not be slot 0: if only slot 2 is asked for, the target is slot 2.
  const PlaneRef& target = planes[first];
  // An RGB source with fewer than three planes does not count as RGB here and ends in the default
  // result.
  const bool rgbSource = sourceMode == kModeRGB && HasEntries(entries, entryCount, 3);
  const auto rgbToGray = [&](const PlaneRef& into) { ConvertRGBPlanesToGray(entries[0], entries[1], entries[2], into); };

  if (destinationMode == kModeBitmap) {
    if (sourceMode == kModeBitmap) {
      entry->CopyTo(target, rect, false, true);
    } else if (GreyLike(sourceMode)) {
      Diffuse(entry, target, rect, nullptr);
    } else if (sourceMode == kModeIndexed) {
      uint8_t map[256];
      // Each index maps to the grey of its table colour, so the diffusion reads the index plane
      // directly and no grey copy is needed.
      GrayMapOfColorTable(source.ColorTable(), map);
      Diffuse(entry, target, rect, map);
    } else if (rgbSource) {
      PlaneRef gray = NewTiledPlane(rect, 8);
      rgbToGray(gray);
      Diffuse(gray, target, rect, nullptr);
      // Three entries went into one plane, so the caller goes on with the fourth entry and slot 1.
      return {3, 1};
    } else {
      return {};
    }
    return {1, 1};
  }

  if (GreyLike(destinationMode)) {
    // Counted from the first plane present: with slots 2 and 3 asked for, slot 2 is converted here
    // and the caller resumes at slot 3.
    const ModeStepResult result{1, int16_t(first + 1)};
    if (sourceMode == kModeBitmap || GreyLike(sourceMode)) {
      entry->CopyTo(target, rect, false, true);
    } else if (sourceMode == kModeIndexed) {
      ConvertIndexedChannelToGray(entry, target, source.ColorTable());
    } else if (rgbSource) {
      rgbToGray(target);
      return {3, result.produced};
    } else {
      return {};
    }
    return result;
  }

  if (destinationMode == kModeIndexed) {
    const ColorTable768& table = destination.ColorTable();
    if (sourceMode == kModeBitmap) {
      entry->CopyTo(target, rect, false, true);
      // The copied bits are expected as 0 and 255. Only these two values are moved, to the table
      // entries nearest black and white.
      uint8_t map[256];
      for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
      map[0] = destination.NearestTableColor(0, 0, 0);
      map[255] = destination.NearestTableColor(255, 255, 255);
      target->ApplyTableToRect(rect, map);
    } else if (sourceMode == kModeGrayscale || sourceMode == kModeMultichannel) {
      // The one plane serves as red, green and blue, so each pixel is matched as a neutral grey.
      ConvertRGBPlanesToIndexed(entry, entry, entry, target, table);
    } else if (sourceMode == kModeIndexed || sourceMode == kModeDuotone) {
      // Under equal tables an index means the same colour on both sides and can be copied.
      // Otherwise the same number could name another colour.
      if (source.ColorTable() == table) {
        entry->CopyTo(target, rect, false, true);
      } else {
        // The index plane through each part of its own table, then matched
        // against this document's table.
        ChannelPlanes rgb;
        for (int16_t c = 0; c < 3; ++c) rgb[c] = NewTiledPlane(rect, 8);
        ConvertIndexedChannelToRGB(entry, rgb[0], rgb[1], rgb[2], source.ColorTable());
        ConvertRGBPlanesToIndexed(rgb[0], rgb[1], rgb[2], target, table);
      }
    } else if (rgbSource) {
      ConvertRGBPlanesToIndexed(entries[0], entries[1], entries[2], target, table);
      return {3, 1};
    } else {
      return {};
    }
    return {1, 1};
  }

  if (destinationMode == kModeRGB) {
    if (sourceMode == kModeBitmap) {
      int16_t copied = 0;
      // The single bit plane is repeated into the first three planes present, passing over empty
      // slots.
      for (int16_t slot = first; slot < kChannelSlotCount && copied < 3; ++slot) {
        if (!planes[slot]) continue;
        entry->CopyTo(planes[slot], rect, false, true);
        ++copied;
      }
    } else if (sourceMode == kModeGrayscale || sourceMode == kModeMultichannel) {
      // The converter writes three planes, so absent ones are added. If only slot 1 was asked for,
      // slots 0 and 2 exist just in the caller's working set.
      FillMissingPlanes(planes, rect, 3);
      ConvertGrayChannelToRGB(entry, planes[0], planes[1], planes[2]);
    } else if (sourceMode == kModeIndexed || sourceMode == kModeDuotone) {
      FillMissingPlanes(planes, rect, 3);
      ConvertIndexedChannelToRGB(entry, planes[0], planes[1], planes[2], source.ColorTable());
    } else if (rgbSource) {
      // Slots not asked for are skipped but still reported as used, which keeps entries and slots
      // in step for the channels after them.
      for (int16_t k = 0; k < 3; ++k)
        if (planes[k]) entries[k]->CopyTo(planes[k], rect, false, true);
      return {3, 3};
    } else {
      return {};
    }
    return {1, 3};
  }
  return {};
}

void ConvertChannelsBetweenModes(const TImageDocument& source, const ChannelPlanes& sourcePlanes,
                                 const LongRect& sourceRect, const TImageDocument& destination,
                                 const ChannelPlanes& destinationPlanes, const LongRect& destinationRect) {
  // Several converters take no rectangle and work on whole planes, so the planes must cover
  // exactly the area wanted. The cut planes have the bounds of sourceRect, which ends the
  // recursion.
  if (sourceRect != ChannelPlanesBounds(sourcePlanes)) {
    ChannelPlanes part;
    for (int16_t i = 0; i < kChannelSlotCount; ++i)
      if (sourcePlanes[i]) sourcePlanes[i]->CopyRectToNew(part[i], sourceRect, false);
    ConvertChannelsBetweenModes(source, part, sourceRect, destination, destinationPlanes, destinationRect);
    return;
  }
  if (destinationRect != ChannelPlanesBounds(destinationPlanes)) {
    // Converted into planes of the rectangle, then copied into place.
    ChannelPlanes part;
    for (int16_t i = 0; i < kChannelSlotCount; ++i)
      if (destinationPlanes[i]) part[i] = NewTiledPlane(destinationRect, destinationPlanes[i]->Depth());
    ConvertChannelsBetweenModes(source, sourcePlanes, sourceRect, destination, part, destinationRect);
    for (int16_t i = 0; i < kChannelSlotCount; ++i)
      if (part[i]) part[i]->CopyOverlapTo(destinationPlanes[i], destinationRect, false);
    return;
  }
  if (destinationRect.IsEmpty()) return;
  // The source seen in destination coordinates.
  ChannelPlanes from;
  // A source at top 10 and a destination at top 50 give a shift of 40 down. Only the position is
  // adjusted, so the two rectangles should be of equal size.
  const LongPoint shift{destinationRect.top - sourceRect.top, destinationRect.left - sourceRect.left};
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (!sourcePlanes[i]) continue;
    if (shift.v == 0 && shift.h == 0)
      from[i] = sourcePlanes[i];
    else
      from[i] = NewPlaneView(sourcePlanes[i], shift);
  }
  const LongRect& rect = destinationRect;

  // The source entries: slots, or planes of a constant value for the
  // composite codes.
  int16_t list[kChannelListLength];
  // The mode returned with the list steers the conversion, rather than the document's own mode.
  const ImageMode sourceMode = ImageMode(GetChannelListForMode(source.Mode(), ChannelPlanesMask(from), list));
  std::vector<PlaneRef> entries;
  for (int16_t code : list) {
    if (code == kNoChannel) continue;
    PlaneRef plane;
    if (code >= 0) {
      plane = from[code];
    } else {
      // Code -8 becomes a plane of 0, -9 a plane of 255 and any other negative code one of 128, so
      // the code keeps its place in the order of entries.
      const uint8_t value = code == -8 ? 0 : code == -9 ? 255 : 128;
      plane = NewSingleBlockPlane(rect, source.Depth(), value);
    }
    entries.push_back(plane);
  }
  // A copy of the references: planes added during conversion stay out of the caller's set, while
  // pixels written to the existing planes reach the destination.
  ChannelPlanes working = destinationPlanes;
  int16_t destinationList[kChannelListLength];
  const ImageMode destinationMode =
      ImageMode(GetChannelListForMode(destination.Mode(), ChannelPlanesMask(working), destinationList));

  const ModeStepResult step = ConvertChannelSetMode(source, sourceMode, entries.data(), int16_t(entries.size()),
                                                    rect, destination, destinationMode, working);
  // Channels still left: the next source entries, then the empty value.
  size_t next = size_t(step.consumed);
  // After RGB to grey in slot 0, three entries are used and slot 1 is next. Slot 1 takes the
  // fourth entry if there is one, and a slot 2 with no entry left is filled with its empty value.
  for (int16_t slot = step.produced; slot < kChannelSlotCount; ++slot) {
    if (!working[slot]) continue;
    if (next < entries.size() && entries[next])
      entries[next++]->CopyTo(working[slot], rect, false, true);
    else
      working[slot]->FillRect(rect, destination.ChannelEmptyValue(false, slot));
  }
}
