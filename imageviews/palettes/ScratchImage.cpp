/*
 * Computes a hue, saturation and brightness spectrum into a document's three channels, and streams
 * those channels to and from storage. The plane loops are shared: the file routines only put a
 * version word in front of them. Planes are fetched through ChannelOf, so a missing one raises a
 * failure instead of being dereferenced.
 */
#include "imageviews/palettes/ScratchImage.h"

#include <algorithm>
#include <array>
#include <vector>

#include "color/LookupTableBuilders.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/HSxDocument.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int16_t kScratchChannels = 3;

const PlaneRef& ChannelOf(const TImageDocument& document, int16_t channel) {
  const PlaneRef& plane = document.GetChannelRef(channel);
  if (!plane) RaiseFailure(kPlaneMismatchError);
  return plane;
}

}  // namespace

LongPoint ScratchImageSize(LongPoint frame) {
  return {std::clamp<int32_t>(frame.v, 1, kScratchMaxSide), std::clamp<int32_t>(frame.h, 1, kScratchMaxSide)};
}

void FillScratchSpectrum(TImageDocument& document) {
  const LongRect bounds = ChannelOf(document, 0)->Bounds();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return;
  // Larger images would run past the tables; the image is made no larger.
  if (width > kScratchMaxSide || height > kScratchMaxSide) RaiseFailure(kPlaneMismatchError);
  // With a height of 256, saturation climbs over rows 0 to 128 and stays at 255 below. Brightness
  // is its mirror, 255 down to row 127 and falling to 0 at row 255. So the top row is white and
  // the bottom row black.
  std::array<uint8_t, 256> hue{}, saturation{}, brightness{};
  FillTableLinearRamp(hue.data(), 0, width - 1, 0, 255);
  FillTableLinearRamp(saturation.data(), 0, height / 2, 0, 255);
  FillTableRange(saturation.data(), height / 2 + 1, height - 1, 255);
  for (int32_t k = 0; k < height; ++k) brightness[size_t(k)] = saturation[size_t(height - 1 - k)];
  TTiledPlane& h = *ChannelOf(document, 0);
  TTiledPlane& s = *ChannelOf(document, 1);
  TTiledPlane& b = *ChannelOf(document, 2);
  for (int32_t y = 0; y < height; ++y) {
    const LongRect row{bounds.top + y, bounds.left, bounds.top + y + 1, bounds.right};
    CopyPlaneRowsIn(h, row, hue.data(), width);
    s.FillRect(row, saturation[size_t(y)]);
    b.FillRect(row, brightness[size_t(y)]);
  }
  // The planes hold HSB values at this point, so the mode must say so before the conversion.
  document.SetMode(kModeHSB);
  ConvertHSxDocumentToRGB(document);
}

void WriteScratchPlanes(TStreamWriter& writer, const TImageDocument& document) {
  for (int16_t c = 0; c < kScratchChannels; ++c) {
    PollEventsAndCheckCancel(true);
    ChannelOf(document, c)->Write(writer);
  }
}

// Nothing is undone here: planes read before a failure or a cancel stay replaced, and the caller
// has to put the image right.
void ReadScratchPlanes(TStreamReader& reader, TImageDocument& document) {
  for (int16_t c = 0; c < kScratchChannels; ++c) {
    PollEventsAndCheckCancel(true);
    ChannelOf(document, c)->Read(reader);
  }
}

void WriteScratchFile(TStreamWriter& writer, const TImageDocument& document) {
  writer.WriteShort(kScratchFileVersion);
  WriteScratchPlanes(writer, document);
}

void ReadScratchFile(TStreamReader& reader, TImageDocument& document) {
  if (reader.ReadShort() != kScratchFileVersion) RaiseFailure(kPlaneMismatchError);
  // Armed only after the version check, and disarmed once the last plane is in, or the fresh image
  // would be blanked.
  FailureCleanup blank([&] { document.FillChannelsWithBackground(true); });
  ReadScratchPlanes(reader, document);
  blank.Unregister();
}
