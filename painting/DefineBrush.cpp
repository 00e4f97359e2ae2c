/*
 * Makes a sampled brush from the pixels under a view's selection. MakeBrushFromSelection picks or
 * computes one grey plane from the targeted channels, fades it to white by the selection mask,
 * inverts it so that dark pixels carry the paint, and trims it to the part that paints.
 * DefineBrush puts the result in the brush list and selects it for the current tool. Failures are
 * raised before the list is touched.
 */
#include "painting/DefineBrush.h"

#include <algorithm>
#include <vector>

#include "imagedata/ChannelConversions.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/BrushFiles.h"
#include "painting/BrushList.h"
#include "painting/SampledBrush.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"
#include "editing/Tool.h"
#include "imageviews/RasterView.h"

namespace {

// The rows of a plane over the rectangle, 8 bits a pixel.
std::vector<uint8_t> RowsOf(const PlaneRef& plane, const LongRect& rect) {
  std::vector<uint8_t> rows(size_t(RectRows(rect)) * size_t(RectColumns(rect)));
  CopyPlaneRowsOut(*plane, rect, rows.data(), RectColumns(rect));
  return rows;
}

}  // namespace

std::unique_ptr<TSampledBrush> MakeBrushFromSelection(TRasterView* view) {
  TImageDocument* document = view->Document();
  LongRect rect;
  PlaneRef mask;
  bool full = false;
  document->GetSelectionAreaClipped(rect, mask, full);
  // An empty mask reference stands for a wholly selected rectangle and skips the weighting below.
  if (full) mask.Clear();
  if (rect.IsEmpty()) RaiseFailure(kEmptyBrushSample);
  PollEventsAndCheckCancel(true);
  ChannelPlanes channels;
  document->GetFlattenedChannelRefsRect(channels, rect, false);
  const ChannelMaskBits targets = view->TargetMask();
  PlaneRef grey;
  const ImageMode mode = document->Mode();
  // Channel 0 goes through the color table here, because its values alone are not used as greys in
  // these modes.
  if ((mode == kModeIndexed || mode == kModeDuotone) && ChannelInMask(0, targets) && channels.Holds(0)) {
    grey = NewTiledPlane(channels[0]->Bounds(), 8);
    ConvertIndexedChannelToGray(channels[0], grey, document->ColorTable());
  } else if (mode == kModeRGB && (targets & FirstChannelsMask(3)) == FirstChannelsMask(3) && channels.Holds(0) &&
             channels.Holds(1) && channels.Holds(2)) {
    grey = NewTiledPlane(channels[0]->Bounds(), 8);
    ConvertRGBPlanesToGray(channels[0], channels[1], channels[2], grey);
  } else {
    // Any other choice of targets, such as two channels of an RGB image, samples just the first
    // targeted one. The transparency slot and those above it cannot be sampled.
    const int16_t first = FirstChannelInMask(targets);
    if (first < 0 || first >= kTransparencySlot || !channels.Holds(first)) RaiseFailure(kEmptyBrushSample);
    grey = channels[first];
  }
  const int32_t width = RectColumns(rect), height = RectRows(rect);
  std::vector<uint8_t> pixels;
  if (grey->Depth() == 1) {
    // A set bit is black.
    pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        pixels[size_t(y) * size_t(width) + size_t(x)] = grey->GetPixel(rect.top + y, rect.left + x) != 0 ? 0 : 255;
  } else {
    pixels = RowsOf(grey, rect);
  }
  // Unselected pixels end white; then dark pixels paint.
  if (mask) {
    const std::vector<uint8_t> weights = RowsOf(mask, rect);
    // The mask weighs the pixel against white, rounding to nearest: weight 255 keeps the pixel and
    // weight 0 gives 255. A pixel of 0 at weight 128 becomes 127, which the inversion below turns
    // into 128.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint8_t((pixels[i] * weights[i] + 255 * (255 - weights[i]) + 127) / 255);
  }
  // The bounds start inside out, so bottom stays at 0 when no pixel paints and the test after the
  // loop catches it.
  int32_t top = height, left = width, bottom = 0, right = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
      p = uint8_t(255 - p);
      if (p == 0) continue;
      top = std::min(top, y), bottom = std::max(bottom, y + 1);
      left = std::min(left, x), right = std::max(right, x + 1);
    }
  if (bottom <= top) RaiseFailure(kEmptyBrushSample);
  // Measured after the trimming, so a large selection with a small mark in it still passes.
  if (bottom - top > kMaxSampleSide || right - left > kMaxSampleSide) RaiseFailure(kBrushSampleTooLarge);
  PlaneRef sample = NewTiledPlane({0, 0, bottom - top, right - left}, 8);
  // Starts at the trimmed corner but steps by the full selection width, since the rows still lie
  // in the untrimmed array.
  CopyPlaneRowsIn(*sample, sample->Bounds(), pixels.data() + size_t(top) * size_t(width) + size_t(left), width);
  return NewSampledBrush(sample);
}

void DefineBrush(TRasterView* view) {
  std::unique_ptr<TSampledBrush> brush = MakeBrushFromSelection(view);
  // Read before the move, which leaves brush null. The brush is in the list before the tool gets
  // its id, and the notice comes last, when both are set.
  const int32_t id = brush->Id();
  GetBrushList().Append(std::move(brush));
  if (TTool* tool = SelectedTool()) tool->SetBrushIndex(id);
  NotifyBrushListChanged();
}
