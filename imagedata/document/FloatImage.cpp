/*
 * Blends a floating image, with its own shape, layer mask and blend settings, into the channels of
 * a target image. BlendFloatIntoTarget clips the rectangle to the target and decides whether its
 * transparency takes part; BlendInto then either copies the planes directly or composites them
 * band by band. The compositing path depends on the channel map, which is worked out from the
 * document's mode and the channels present. Changes to the float's composite are passed on to the
 * target it lies over.
 */
#include "imagedata/document/FloatImage.h"

#include <functional>
#include <vector>

#include "imagedata/CompositeChannels.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/TileIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

// One value shared by the whole program, handed out by reference so that it can be changed. It
// packs two 16-bit numbers, which BlendInto takes apart.
int32_t& GlobalDissolveOrigin() {
  static int32_t origin = 0;
  return origin;
}

void ResetFloatBlendSettings(FloatBlendSettings& settings) {
  settings = FloatBlendSettings{};
  // Copied at this moment: a later change of the global value does not reach settings already
  // reset.
  settings.dissolveOrigin = GlobalDissolveOrigin();
}

// The dissolve origin and the option flag take no part, so settings that differ only in those
// count as equal.
bool EqualFloatBlendSettings(const FloatBlendSettings& a, const FloatBlendSettings& b) {
  return a.blendMode == b.blendMode && a.opacity == b.opacity && a.protectTransparency == b.protectTransparency &&
         a.ranges == b.ranges;
}

// Plain settings let BlendInto copy pixels without compositing. A single blend-if range that is
// not full is enough to rule that out.
bool FloatBlendIsPlain(const FloatBlendSettings& settings) {
  if (settings.blendMode != 0 || settings.opacity != 255 || settings.protectTransparency != 0 ||
      settings.optionFlag != 0)
    return false;
  for (const BlendIfRange& range : settings.ranges)
    if (!IsFullBlendIfRange(range)) return false;
  return true;
}

// Decides whether BlendFloatIntoTarget fetches the target's transparency. Modes 0 to 9, 17 to 19
// and 23 answer the opposite of their flag; 16, 22 and 24 answer true whatever it is; the rest,
// such as 12, answer false.
bool BlendStateModeTest(const FloatBlendSettings& settings) {
  const BlendMode mode = settings.blendMode;
  const bool flag = BlendModeFlag(mode, settings.protectTransparency);
  if ((mode >= 0 && mode <= 9) || (mode >= 17 && mode <= 19) || mode == 23) return !flag;
  return mode == 16 || mode == 22 || mode == 24;
}

TFloatImage::TFloatImage() {
  ResetFloatBlendSettings(blend_);
  channelMap_.fill(-1);
}

// The image is completed in a local reference and handed over last, so if a step throws, out keeps
// what it held.
void NewFloatImage(FloatImageRef& out, TImageDocument* document, const LongRect& rect) {
  FloatImageRef image(new TFloatImage);
  image->SetDocument(document);
  image->SetBounds(rect);
  out = image;
}

void NewFloatFromPlanes(FloatImageRef& out, TImageDocument* document, const ChannelPlanes& planes) {
  FloatImageRef image;
  NewFloatImage(image, document, ChannelPlanesBounds(planes));
  image->SetTargetChannels(planes);
  out = image;
}

// The shape has to move with the image, since BlendInto intersects the bounds of the two; left
// behind, it would cut off the wrong part.
void TFloatImage::Offset(LongPoint by) {
  if (shape_) shape_->Offset(by);
  TLayeredImage::Offset(by);
}

// Clipped twice, to the float and then to the target, so the target is not made stale where the
// float does not reach.
void TFloatImage::InvalidateCompositeRect(const LongRect& rect) {
  const LongRect area = rect.Intersect(Bounds());
  TLayeredImage::InvalidateCompositeRect(area);
  if (target_ != nullptr) target_->InvalidateCompositeRect(area.Intersect(target_->Bounds()));
}

void TFloatImage::InvalidateComposite() {
  TLayeredImage::InvalidateComposite();
  if (target_ != nullptr) target_->InvalidateCompositeRect(Bounds().Intersect(target_->Bounds()));
}

// Gives each channel the index of its pair of blend-if ranges, or -1 for none. Colour channel i
// gets 2 * i, the range for the float's pixels, with the target's range right after it: channel 2
// uses 4 and 5.
void TFloatImage::UpdateChannelMap() {
  const TImageDocument* document = Document();
  const ImageMode mode = document != nullptr ? document->Mode() : ImageMode(kModeGrayscale);
  const ChannelMaskBits present = TargetChannelsMask();
  const int16_t colours = ModeColorChannels(mode);
  compositeGrey_ = (mode == kModeRGB || mode == kModeCMYK) ? 1 : 0;
  bool earlier = false;
  bool any = false;
  for (int16_t i = 0; i < 25; ++i) {
    channelMap_[size_t(i)] = -1;
    if (ChannelInMask(i, present)) {
      // Channel 0 gets no ranges in bitmap and indexed modes. A channel past the colours borrows
      // pair 0, but only when no lower channel is present.
      if ((i > 0 || (mode != kModeBitmap && mode != kModeIndexed)) && (i < colours || !earlier))
        channelMap_[size_t(i)] = i < colours ? int16_t(2 * i) : int16_t(0);
      earlier = true;
    } else if (i < colours) {
      // The grey ranges need every colour channel, so one missing channel turns them off.
      compositeGrey_ = 0;
    }
    any = any || channelMap_[size_t(i)] != -1;
  }
  blendIf_ = (any || compositeGrey_ != 0) ? 1 : 0;
}

// The clone covers only the part inside the shape, or the whole image when there is none. Its
// pixels are copied, and out is assigned last, so an exception on the way leaves it unchanged.
void TFloatImage::CloneWithMask(FloatImageRef& out, const PlaneRef& shape) const {
  LongRect area = Bounds();
  if (shape) area = area.Intersect(shape->Bounds());
  FloatImageRef clone;
  NewFloatImage(clone, Document(), area);
  ChannelPlanes mine, copies;
  GetTargetChannels(mine);
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (!mine[i]) continue;
    PollEventsAndCheckCancel(true);
    mine[i]->CopyRectToNew(copies[i], area, false);
  }
  clone->SetTargetChannels(copies);
  clone->blend_ = blend_;
  clone->shape_ = shape;
  clone->layerMask_ = layerMask_;
  clone->maskInverted_ = maskInverted_;
  // Has to follow SetTargetChannels, because the map depends on the channels present.
  clone->UpdateChannelMap();
  out = clone;
}

namespace {

bool PlaneIsUniform255(const PlaneRef& plane) { return plane && plane->IsUniform(255, true); }

// Calls body with pieces of the rectangle that each lie in one tile of every
// plane given.
void WalkCommonPieces(const std::vector<const TTiledPlane*>& planes, size_t level, const LongRect& rect,
                      const std::function<void(const TilePiece&)>& body) {
  // Each level splits the piece from the level above along the tiles of its own plane. If one
  // plane has a tile edge at column 64 and the next at 32 and 96, columns 0 to 100 come out as
  // 0-32, 32-64, 64-96 and 96-100.
  TTileIterator pieces;
  pieces.InitOnPlane(level < planes.size() ? planes[level] : nullptr, rect, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    if (level + 1 < planes.size())
      WalkCommonPieces(planes, level + 1, piece.rect, body);
    else
      body(piece);
  }
}

}  // namespace

void TFloatImage::BlendInto(const ChannelPlanes& target, const PlaneRef& t, int16_t c, const LongRect& rect) {
  ChannelPlanes source;
  GetTargetChannels(source);
  const int16_t n = CountChannelPlanes(source);
  LongRect r = rect.Intersect(Bounds());
  if (shape_) r = r.Intersect(shape_->Bounds());
  if (layerMask_) r = r.Intersect(layerMask_->Bounds());
  if (r.IsEmpty() || blend_.opacity == 0) return;
  // A mask of 255 throughout changes no pixel and is dropped, which can open the way to the direct
  // copy. Its bounds still count, so the clipping above must come first.
  const PlaneRef shape = PlaneIsUniform255(shape_) ? PlaneRef() : shape_;
  const PlaneRef mask = PlaneIsUniform255(layerMask_) ? PlaneRef() : layerMask_;

  // With nothing to weaken the source, its pixels replace the target's, and the target's
  // transparency, if given, becomes 255 there.
  if (!shape && !mask && FloatBlendIsPlain(blend_) && !source[kTransparencySlot]) {
    if (t) {
      // The fill and the n planes share the progress evenly: with three planes each step is a
      // quarter.
      TProgressRange step(1.0 / double(n + 1));
      t->FillRect(r, 255);
    }
    for (int16_t i = 0; i < kTransparencySlot; ++i) {
      if (!source[i] || !target[i]) continue;
      TProgressRange step(1.0 / double(n + 1));
      source[i]->CopyTo(target[i], r, false);
    }
    return;
  }

  // Refreshed on each blend, so the map matches the document's present mode and channels.
  UpdateChannelMap();
  int16_t first = 0;
  const PlaneRef& targetFirst = FirstChannelPlaneSlot(target, first);
  const PlaneRef& sourceFirst = FirstChannelPlaneSlot(source, first);
  // The first plane of each side stands in for its other channels, which relies on them being
  // tiled alike.
  std::vector<const TTiledPlane*> grids;
  for (const PlaneRef* plane : {&targetFirst, &sourceFirst, &mask, &shape})
    if (*plane) grids.push_back(plane->Get());
  const TImageDocument* document = Document();
  const ImageMode mode = document != nullptr ? document->Mode() : ImageMode(kModeGrayscale);
  const int32_t page = VMPageSize();
  WalkCommonPieces(grids, 0, r, [&](const TilePiece& piece) {
    // A band holds at most a page's worth of pixels, but at least one row: with a page of 4096 and
    // 128 columns it is 32 rows.
    const int32_t bandRows = std::max<int32_t>(1, page / std::max<int32_t>(1, piece.columns));
    for (int32_t top = piece.rect.top; top < piece.rect.bottom; top += bandRows) {
      TilePiece band = piece;
      band.rect.top = top;
      band.rect.bottom = std::min(piece.rect.bottom, top + bandRows);
      band.rows = int16_t(band.rect.bottom - band.rect.top);
      TCompositeState state(band);
      // The mask is built up in order: shape, option step, layer mask, opacity. The option step
      // therefore sees the shape before the layer mask is applied. A false answer skips the band.
      if (shape && !state.MaskValueAt(shape, false)) continue;
      if (blend_.optionFlag != 0) state.StepRow();
      if (mask && !state.MaskValueAt(mask, false)) continue;
      if (!state.CombineMask(blend_.opacity)) continue;
      // An origin of 0x00100020 is passed as 16 and 32.
      if (blend_.blendMode == kBlendDissolve)
        state.BeginRow(int16_t(blend_.dissolveOrigin >> 16), int16_t(blend_.dissolveOrigin & 0xFFFF));
      bool excluded = false;
      if (blendIf_ != 0) {
        for (int16_t i = 0; i < 25 && !excluded; ++i) {
          const int16_t h = channelMap_[size_t(i)];
          if (h < 0) continue;
          // The first range of the pair tests the float's channel and the second the target's. A
          // false answer from either ends the loop and leaves the band unblended.
          excluded = !state.ApplyBlendIf(blend_.ranges[size_t(h)], h, source[i], PlaneRef()) ||
                     !state.ApplyBlendIf(blend_.ranges[size_t(h + 1)], int16_t(h + 1), target[i], t);
        }
        if (!excluded && compositeGrey_ != 0) {
          const PlaneRef sourcePlanes[4] = {source[0], source[1], source[2], source[3]};
          const PlaneRef targetPlanes[4] = {target[0], target[1], target[2], target[3]};
          state.ApplyGreyBlendIf(blend_.ranges[kGreyBlendIfSlot], kGreyBlendIfSlot, sourcePlanes, mode, PlaneRef());
          state.ApplyGreyBlendIf(blend_.ranges[kGreyBlendIfSlot + 1], kGreyBlendIfSlot + 1, targetPlanes, mode, t);
        }
      }
      if (excluded) continue;
      CompositeChannels(source, target, source[kTransparencySlot], t, blend_.blendMode, mode, c, state, band);
    }
  });
}

// Clips to the target only; BlendInto clips to the float. A target spanning columns 0 to 100 and a
// float spanning 60 to 160 meet in 60 to 100.
void BlendFloatIntoTarget(TFloatImage& floatImage, TLayeredImage& target, const LongRect& rect) {
  const LongRect r = rect.Intersect(target.Bounds());
  if (r.IsEmpty()) return;
  ChannelPlanes planes;
  target.GetTargetChannels(planes);
  const PlaneRef t = BlendStateModeTest(floatImage.Blend())
                         ? target.GetUsableTransparency(floatImage.TargetChannelsMask())
                         : PlaneRef();
  floatImage.BlendInto(planes, t, target.LayerChannelCount(), r);
}
