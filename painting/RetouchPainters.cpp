/*
 * Sharpens or smudges by loading image pixels into result planes of the shared painting buffer,
 * computing new values there and blending the channels toward them through the dab's mask. For
 * each dab, LayDab asks the applier to prepare the region, works on the planes that ReadSourceTile
 * fills, and submits the rectangle that LayDabInChannels writes out. All of them find a channel's
 * plane through the result base, so that base and the channel list must be settled before a region
 * is prepared.
 */
#include "painting/RetouchPainters.h"

#include <algorithm>
#include <cstring>

#include "imagedata/BlendRecord.h"
#include "imagedata/TileLock.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "painting/RectExtents.h"
#include "painting/StrokeApplier.h"
#include "pixels/PaintingSuite.h"
#include "editing/PaintTools.h"

namespace {

// Both flags are copied into a painter by its Initialize, so a change affects the next painter
// made and not one already at work.
bool gSampleMerged = false;
bool gFingerPainting = false;

uint8_t* Cell(int16_t plane, int32_t row, int32_t col) {
  const PaintScratchBuffer& buffer = CurrentPaintBuffer();
  return buffer.base + int32_t(plane) * buffer.planeSize + row * buffer.stride + col;
}

LongRect Inset(const LongRect& r, int32_t by) { return {r.top + by, r.left + by, r.bottom - by, r.right - by}; }

// The colour planes of a bank multiplied by its transparency plane, or
// divided back by it, over a block of cells; the transparency itself stays.
void ScaleByTransparency(int16_t first, int16_t colours, int16_t transparency, int32_t row, int32_t col,
                         int32_t rows, int32_t cols, bool multiply) {
  // Both directions work in bytes, so a round trip may lose a little: 200 at coverage 128 becomes
  // 25727 / 255 = 100, and comes back as 25564 / 128 = 199. Coverage 0 gives 0 instead of a
  // division by zero, and the cap at 255 keeps a colour larger than its coverage from wrapping.
  for (int32_t r = row; r < row + rows; ++r) {
    const uint8_t* alpha = Cell(transparency, r, col);
    for (int16_t k = 0; k < colours; ++k) {
      uint8_t* value = Cell(int16_t(first + k), r, col);
      if (multiply) {
        for (int32_t x = 0; x < cols; ++x) value[x] = uint8_t((value[x] * alpha[x] + 127) / 255);
      } else {
        for (int32_t x = 0; x < cols; ++x)
          value[x] = alpha[x] == 0 ? 0 : uint8_t(std::min(255, (value[x] * 255 + alpha[x] / 2) / alpha[x]));
      }
    }
  }
}

}  // namespace

void SetRetouchSampleMerged(bool on) { gSampleMerged = on; }
void SetSmudgeFingerPainting(bool on) { gFingerPainting = on; }

// ---- Channel buffers ----

void TChannelBufferPainter::Initialize(const PainterSetup& setup) { TStrokePainter::Initialize(setup); }

// The channels are listed before the base class prepares, so that ExtraPlaneCount already answers
// the right number. Transparency goes last, which leaves the colours as one unbroken run of planes
// for the filters.
void TChannelBufferPainter::PrepareStroke() {
  channelCount_ = 0;
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, TargetMask())) channels_[size_t(channelCount_++)] = c;
  if (PaintsTransparency()) channels_[size_t(channelCount_++)] = kTransparencySlot;
  TStrokePainter::PrepareStroke();
  resultBase_ = FirstFreePlane();
}

// For example, with channels 0, 1, 2 and transparency and a result base of 5, channel 2 is found
// in plane 7 and transparency in plane 8.
int16_t TChannelBufferPainter::ResultIndex(int16_t channel) const {
  for (int16_t k = 0; k < channelCount_; ++k)
    if (channels_[size_t(k)] == channel) return int16_t(resultBase_ + k);
  return -1;
}

void TChannelBufferPainter::LayDabInChannels(const ChannelPlanes& planes, const LongRect& piece) {
  const LongPoint at = MaskOffset(piece);
  const int16_t row = int16_t(at.v), col = int16_t(at.h);
  const int16_t rows = int16_t(RectRows(piece)), cols = int16_t(RectColumns(piece));
  const int16_t mask = LayMask();
  const uint8_t strength = LayStrength();
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    // Channels that are absent, not 8 bits deep or not painted are left untouched.
    if (!planes.Holds(c) || planes[c]->Depth() != 8) continue;
    const int16_t result = ResultIndex(c);
    if (result < 0) continue;
    TTileWriteLock lock(planes[c], piece.top, piece.left);
    if (strength == 255)
      pntg::BlendToPlane::Call(mask, result, row, col, rows, cols, lock.Pixels(), lock.RowStride());
    else
      pntg::BlendToPlaneScaled::Call(mask, result, row, col, rows, cols, lock.Pixels(), lock.RowStride(), strength);
  }
}

// ---- Neighbourhood painters ----

void TNeighbourhoodPainter::Initialize(const PainterSetup& setup) {
  TChannelBufferPainter::Initialize(setup);
  sampleMerged_ = gSampleMerged;
  TImageDocument* document = Document();
  const TLayeredImage* image = document->GetLayeredImage();
  const bool layerTargeted = (TargetMask() & document->LayerChannelsMask()) != 0;
  bool holdsTransparency = false;
  if (layerTargeted && image != nullptr) {
    // A merged sample counts as transparent only if no visible plain layer exists; a single one is
    // enough to make it opaque.
    if (sampleMerged_) {
      holdsTransparency = true;
      for (int16_t i = 0; i < image->CountLayers(); ++i)
        if (image->IsLayerVisible(i) && image->IsPlainLayer(i)) holdsTransparency = false;
    } else {
      holdsTransparency = image->CurrentLayerHasTransparency(true);
    }
  }
  paintsTransparency_ = holdsTransparency;
}

// Turns normal into revert when the dab has to replace colour and transparency together: the
// current layer is visible and has transparency, all layer channels are targeted, and the sample
// is not a composite of several layers. The image needs no null test, because paintsTransparency_
// is set only when Initialize found one.
BlendMode TNeighbourhoodPainter::GetBlendMode() {
  const BlendMode mode = TPainter::GetBlendMode();
  if (mode != kBlendNormal || !paintsTransparency_) return mode;
  TImageDocument* document = Document();
  const TLayeredImage* image = document->GetLayeredImage();
  const ChannelMaskBits layers = document->LayerChannelsMask();
  const int16_t current = image->GetCurrentLayerIndex();
  if ((!sampleMerged_ || !image->NeedsComposite(false)) && image->LayerHasTransparency(current) &&
      (TargetMask() & layers) == layers && image->IsLayerVisible(current))
    return kBlendRevert;
  return kBlendNormal;
}

void TNeighbourhoodPainter::ReadSourceTile(const ChannelPlanes& source, const LongRect&, const LongRect& piece) {
  // A prepared region can reach beyond the dab, but the result planes have room only for the dab
  // rectangle, so the piece is clipped to it first.
  const LongRect part = piece.Intersect(DabRect());
  if (part.IsEmpty()) return;
  const LongPoint at = MaskOffset(part);
  const int16_t rows = int16_t(RectRows(part)), cols = int16_t(RectColumns(part));
  for (int16_t k = 0; k < ChannelCount(); ++k) {
    const int16_t c = Channels()[size_t(k)];
    const int16_t plane = int16_t(ResultBase() + k);
    if (!source.Holds(c) || source[c]->Depth() != 8) {
      // A source without transparency is opaque.
      if (c == kTransparencySlot)
        for (int16_t r = 0; r < rows; ++r) std::memset(Cell(plane, at.v + r, at.h), 255, size_t(cols));
      continue;
    }
    TTileReadLock lock(source[c], part.top, part.left);
    pntg::LoadPlane::Call(plane, int16_t(at.v), int16_t(at.h), rows, cols, lock.Pixels(), lock.RowStride());
  }
}

// ---- Sharpen ----

void TSharpenPainter::LayDab(LongPoint unitPoint, uint8_t pressure) {
  PrepareDab(unitPoint, pressure);
  if (DabStrength() == 0 || Applier() == nullptr) return;
  // The region must be prepared before the filter runs, since that is what brings the source into
  // the result planes. The outermost pixel on each side serves only as a neighbour for the 3 x 3
  // filter and is not submitted.
  Applier()->PrepareRegion(DabRect());
  FilterDab();
  SubmitDab(Inset(DabRect(), 1));
}

void TSharpenPainter::FilterDab() {
  const LongRect dab = DabRect();
  const LongRect source = dab.Intersect(Document()->BoundsRef());
  const LongRect area = Inset(dab, 1).Intersect(source);
  if (area.IsEmpty()) return;
  const int16_t row = int16_t(area.top - dab.top), col = int16_t(area.left - dab.left);
  const int16_t rows = int16_t(RectRows(area)), cols = int16_t(RectColumns(area));
  const int16_t transparency = ResultIndex(kTransparencySlot);
  const int16_t colours = int16_t(ChannelCount() - (transparency >= 0 ? 1 : 0));
  if (transparency >= 0) {
    const int16_t srow = int16_t(source.top - dab.top), scol = int16_t(source.left - dab.left);
    pntg::SpreadAcrossMaskEdges::Call(ResultBase(), colours, transparency, srow, scol, int16_t(RectRows(source)),
                                      int16_t(RectColumns(source)));
  }
  // The four flags mark sides where the area ends at the image edge and has no neighbours beyond.
  // A dab with top -3 gives source and area top 0, so the flag is set; a dab with top 10 gives 10
  // and 11, so it is clear.
  pntg::SharpenPlanes::Call(ResultBase(), ChannelCount(), row, col, rows, cols, area.top == source.top,
                            area.bottom == source.bottom, area.left == source.left, area.right == source.right);
  // The filter leaves the result of a pixel one row up and one column left
  // of it; bring the results back under their pixels.
  for (int16_t k = 0; k < ChannelCount(); ++k) {
    const int16_t plane = int16_t(ResultBase() + k);
    // Runs from the bottom row up because each row is taken from the one above; downwards, the
    // first row would be copied over all the others. The inset keeps row and col at 1 or more, so
    // r - 1 and col - 1 stay inside the dab.
    for (int32_t r = row + rows - 1; r >= row; --r) std::memmove(Cell(plane, r, col), Cell(plane, r - 1, col - 1), size_t(cols));
  }
}

// ---- Smudge ----

void TSmudgePainter::Initialize(const PainterSetup& setup) {
  TNeighbourhoodPainter::Initialize(setup);
  finger_ = gFingerPainting;
}

void TSmudgePainter::PrepareStroke() {
  TNeighbourhoodPainter::PrepareStroke();
  if (Spacing() != 0) SetSpacing(SubPixel() ? 4 : 1);
  strength_ = Tool() != nullptr ? OpacityPercentToEngine(Tool()->GetOpacity()) : 255;
  carried_ = 0;
  carryArea_ = LongRect{};
  // Finger painting starts with bank 0 full of paint colour and a carry area covering the whole
  // buffer, so the first dab already smears. Otherwise the carry area is empty and the first dab
  // only picks up colour.
  if (finger_) {
    for (int16_t k = 0; k < ChannelCount(); ++k) {
      const int16_t c = Channels()[size_t(k)];
      pntg::FillPlane::Call(int16_t(Bank(0) + k), c == kTransparencySlot ? 255 : PaintValueOf(c));
    }
    const PaintScratchBuffer& buffer = CurrentPaintBuffer();
    carryArea_ = {0, 0, buffer.rows, buffer.columns};
  }
}

// Two banks of result planes take turns: one holds the colour carried from the previous dab, the
// other receives the image under this dab. Their mix is laid down and becomes the carried colour
// for the next dab.
void TSmudgePainter::LayDab(LongPoint unitPoint, uint8_t pressure) {
  PrepareDab(unitPoint, pressure);
  if (Applier() == nullptr) return;
  uint8_t s = strength_;
  // Pressure scales the strength down: pressure 128 at strength 200 gives 25600 / 255 = 100.
  if (PressureStroke() && ToolStylus(3) && pressure < 255) s = uint8_t(pressure * s / 255);
  const LongRect dab = DabRect();
  const LongRect clip = dab.Intersect(Document()->BoundsRef());
  // A dab wholly outside the image empties the carry area, so the stroke picks up fresh colour
  // when it returns.
  if (clip.IsEmpty()) {
    carried_ ^= 1;
    carryArea_ = LongRect{};
    return;
  }
  const LongRect overlap =
      carryArea_.IsEmpty() ? LongRect{} : clip.Intersect(carryArea_.OffsetCopy({dab.top, dab.left}));
  // At full strength, with carried colour under the whole dab, nothing of the image would enter
  // the mix, so reading it is skipped and the same bank stays carried.
  if (s == 255 && overlap == clip) {
    SetResultBase(Bank(carried_));
    SubmitDab(overlap);
  } else {
    const int active = 1 - carried_;
    // The base must point to the active bank before the region is prepared, because ReadSourceTile
    // writes there; otherwise it could overwrite the carried colour.
    SetResultBase(Bank(active));
    Applier()->PrepareRegion(clip);
    if (!overlap.IsEmpty()) {
      const LongPoint at = MaskOffset(overlap);
      const int16_t rows = int16_t(RectRows(overlap)), cols = int16_t(RectColumns(overlap));
      // With transparency the colours mix in proportion to their coverage:
      // a transparent pixel's colour does not tint the carried one.
      const int16_t t = int16_t(ResultIndex(kTransparencySlot) - ResultBase());
      const bool alpha = t >= 0 && ResultIndex(kTransparencySlot) >= 0;
      auto scale = [&](bool multiply) {
        for (const int bank : {carried_, active})
          ScaleByTransparency(Bank(bank), t, int16_t(Bank(bank) + t), at.v, at.h, rows, cols, multiply);
      };
      if (alpha) scale(true);
      pntg::BlendPlanesByAmount::Call(Bank(carried_), Bank(active), ChannelCount(), int16_t(at.v), int16_t(at.h),
                                      rows, cols, s);
      // Dividing back has to follow the blend, which also mixes the transparency planes, so that
      // colours are divided by the mixed coverage.
      if (alpha) scale(false);
      SubmitDab(overlap);
    }
    // The banks swap even without an overlap; that is how the first dab's pixels become the
    // carried colour.
    carried_ = active;
  }
  carryArea_ = clip.OffsetCopy({-dab.top, -dab.left});
}

TPainter* NewSharpenPainter(const PainterSetup& setup) { return MakePainter<TSharpenPainter>(setup); }
TPainter* NewSmudgePainter(const PainterSetup& setup) { return MakePainter<TSmudgePainter>(setup); }
