#include "imagedata/document/ChannelModeConversion.h"

#include <algorithm>
#include <vector>

#include "colour/ColorValue.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/ConversionSuite.h"
#include "toolbox/ChannelLists.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Rows per pass of the row-wise conversions.
constexpr int32_t kBandRows = 64;

// Calls body(rows, band) for the rectangle in bands of rows.
template <class Body>
void EachBand(const LongRect& rect, Body&& body) {
  for (int32_t top = rect.top; top < rect.bottom; top += kBandRows) {
    PollEventsAndCheckCancel(true);
    body(LongRect{top, rect.left, std::min(rect.bottom, top + kBandRows), rect.right});
  }
}

// Every destination pixel through a 256-byte table from the source pixel.
void MapChannelThroughTable(const TTiledPlane& source, TTiledPlane& destination, const uint8_t* table,
                            const LongRect& rect) {
  const int32_t width = rect.right - rect.left;
  std::vector<uint8_t> rows(size_t(width) * kBandRows);
  EachBand(rect, [&](const LongRect& band) {
    CopyPlaneRowsOut(source, band, rows.data(), width);
    const size_t count = size_t(width) * size_t(band.bottom - band.top);
    for (size_t i = 0; i < count; ++i) rows[i] = table[rows[i]];
    CopyPlaneRowsIn(destination, band, rows.data(), width);
  });
}

void RGBPlanesToGray(const ChannelPlanes& rgb, const int16_t* slots, TTiledPlane& destination, const LongRect& rect) {
  const int32_t width = rect.right - rect.left;
  std::vector<uint8_t> red(size_t(width) * kBandRows), green(red.size()), blue(red.size()), grey(red.size());
  EachBand(rect, [&](const LongRect& band) {
    CopyPlaneRowsOut(*rgb[slots[0]], band, red.data(), width);
    CopyPlaneRowsOut(*rgb[slots[1]], band, green.data(), width);
    CopyPlaneRowsOut(*rgb[slots[2]], band, blue.data(), width);
    conv::PlanarRGBToGrayGamma::Call(red.data(), green.data(), blue.data(), grey.data(),
                                     int16_t(band.bottom - band.top), int16_t(width), width, width);
    CopyPlaneRowsIn(destination, band, grey.data(), width);
  });
}

// The grey level of every colour-table entry.
void GrayMapOfTable(const std::array<uint8_t, 768>& table, uint8_t map[256]) {
  for (int i = 0; i < 256; ++i) {
    map[i] = TColorValue::RGB8(table[size_t(i)], table[size_t(256 + i)], table[size_t(512 + i)]).GetGrayLevel();
  }
}

bool GreyLike(ImageMode mode) { return mode == kModeGrayscale || mode == kModeMultichannel || mode == kModeDuotone; }

}  // namespace

void ConvertChannelsBetweenModes(const TImageDocument& source, const ChannelPlanes& sourcePlanes,
                                 const LongRect& sourceRect, const TImageDocument& destination,
                                 const ChannelPlanes& destinationPlanes, const LongRect& destinationRect) {
  const LongRect sourceBounds = ChannelPlanesBounds(sourcePlanes);
  if (sourceRect != sourceBounds) {
    ChannelPlanes part;
    for (int16_t i = 0; i < kChannelSlotCount; ++i)
      if (sourcePlanes[i]) sourcePlanes[i]->CopyRectToNew(part[i], sourceRect, false);
    ConvertChannelsBetweenModes(source, part, sourceRect, destination, destinationPlanes, destinationRect);
    return;
  }
  // The source seen in destination coordinates.
  ChannelPlanes from;
  const LongPoint shift{destinationRect.top - sourceRect.top, destinationRect.left - sourceRect.left};
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (!sourcePlanes[i]) continue;
    if (shift.v == 0 && shift.h == 0)
      from[i] = sourcePlanes[i];
    else
      NewPlaneView(from[i], sourcePlanes[i], shift);
  }
  const LongRect rect = destinationRect.Intersect(ChannelPlanesBounds(destinationPlanes));
  if (rect.IsEmpty()) return;

  // The source entries: slots, or planes of a constant value for the
  // composite codes.
  int16_t list[kChannelListLength];
  const ImageMode sourceMode =
      ImageMode(GetChannelListForMode(source.Mode(), ChannelPlanesMask(sourcePlanes), list));
  std::vector<PlaneRef> entries;
  for (int16_t code : list) {
    if (code == kNoChannel) continue;
    PlaneRef plane;
    if (code >= 0) {
      plane = from[code];
    } else {
      const uint8_t value = code == -8 ? 0 : code == -9 ? 255 : 128;
      NewSingleBlockPlane(plane, rect, source.Depth(), value);
    }
    entries.push_back(plane);
  }
  int16_t destinationList[kChannelListLength];
  const ImageMode destinationMode =
      ImageMode(GetChannelListForMode(destination.Mode(), ChannelPlanesMask(destinationPlanes), destinationList));
  std::vector<int16_t> slots;
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (destinationPlanes[i]) slots.push_back(i);

  size_t consumed = 0, produced = 0;
  const auto present = [&](size_t n) { return entries.size() >= n; };
  const auto copy = [&](const PlaneRef& plane, int16_t slot) { plane->CopyOverlapTo(destinationPlanes[slot], rect, false); };
  if (!slots.empty() && !entries.empty() && entries[0]) {
    const int16_t first = slots[0];
    const ImageMode m = sourceMode;
    if (destinationMode == kModeBitmap && m == kModeBitmap) {
      copy(entries[0], first);
      consumed = produced = 1;
    } else if (GreyLike(destinationMode) && (m == kModeBitmap || GreyLike(m))) {
      copy(entries[0], first);
      consumed = produced = 1;
    } else if (GreyLike(destinationMode) && m == kModeIndexed) {
      uint8_t map[256];
      GrayMapOfTable(source.ColorTable(), map);
      MapChannelThroughTable(*entries[0], *destinationPlanes[first], map, rect);
      consumed = produced = 1;
    } else if (GreyLike(destinationMode) && m == kModeRGB && present(3)) {
      ChannelPlanes rgb;
      for (int16_t k = 0; k < 3; ++k) rgb[k] = entries[size_t(k)];
      const int16_t order[3] = {0, 1, 2};
      RGBPlanesToGray(rgb, order, *destinationPlanes[first], rect);
      consumed = 3;
      produced = 1;
    } else if (destinationMode == kModeIndexed && (m == kModeIndexed || m == kModeDuotone) &&
               source.ColorTable() ==
                   destination.ColorTable()) {
      copy(entries[0], first);
      consumed = produced = 1;
    } else if (destinationMode == kModeRGB && slots.size() >= 3) {
      if (m == kModeBitmap || GreyLike(m)) {
        for (size_t k = 0; k < 3; ++k) copy(entries[0], slots[k]);
        consumed = 1;
        produced = 3;
      } else if (m == kModeIndexed) {
        const auto& table = source.ColorTable();
        for (size_t k = 0; k < 3; ++k)
          MapChannelThroughTable(*entries[0], *destinationPlanes[slots[k]], table.data() + 256 * k, rect);
        consumed = 1;
        produced = 3;
      } else if (m == kModeRGB && present(3)) {
        for (size_t k = 0; k < 3; ++k) copy(entries[k], slots[k]);
        consumed = produced = 3;
      }
    }
  }
  // Channels still left: the next source entries, then the empty value.
  for (size_t k = produced; k < slots.size(); ++k) {
    const int16_t slot = slots[k];
    if (consumed < entries.size() && entries[consumed]) {
      copy(entries[consumed++], slot);
    } else {
      destinationPlanes[slot]->FillRect(rect, destination.ChannelEmptyValue(false, slot));
    }
  }
}
