/*
 * Turns the points of a stroke into brush dabs and lays them in planes. Applier and painter call
 * each other: the applier passes points to BeginAt and LineTo, LayDab fixes the mask, strength and
 * paint values of a dab and reports its rectangle, and AddDab then calls back LayDabInMask and
 * LayDabInChannels piece by piece. Those two read the state of the current dab, so it must be
 * settled before SubmitDab. PrepareStroke has to come first in each stroke, as it provides the dab
 * masks and spacing.
 */
#include "painting/StrokePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagedata/TileLock.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/BrushTip.h"
#include "painting/BrushList.h"
#include "painting/StrokeApplier.h"
#include "pixels/ArithmeticTables.h"
#include "pixels/BlendSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/MathRoutines.h"
#include "pixels/PaintingSuite.h"
#include "editing/PaintTools.h"
#include "imageviews/RasterView.h"

namespace {

constexpr uint8_t kThreshold = 1;

// T[i] = 16384 / sqrt(1 + (i / 32)^2), rounded.
const std::array<uint16_t, 33>& StepTable() {
  static const std::array<uint16_t, 33> table = [] {
    std::array<uint16_t, 33> t{};
    for (int i = 0; i <= 32; ++i) t[size_t(i)] = uint16_t(std::lround(16384.0 / std::sqrt(1.0 + (i / 32.0) * (i / 32.0))));
    return t;
  }();
  return table;
}

bool IsPalettedMode(ImageMode mode) { return mode == kModeBitmap || mode == kModeIndexed; }

}  // namespace

// Converts a spacing along the line into a step along its longer axis, in 14-bit fixed point. For
// spacing 10 on a diagonal, i is 32, the table gives 11585 and the result is 7, about 9.9 along
// the line. major must not be 0; LineTo returns before that.
int32_t SpacingStep(int32_t spacing, int32_t major, int32_t minor) {
  const int32_t i = (minor * 32 + major / 2) / major;
  return (spacing * StepTable()[size_t(std::clamp(i, 0, 32))] + 8192) >> 14;
}

// Divides and rounds to the nearest whole number, with halves going up on both sides of zero: 5 /
// 10 gives 1, -5 / 10 gives 0 and -6 / 10 gives -1. major must be positive.
int32_t RoundedShare(int32_t product, int32_t major) {
  return product >= 0 ? (product + (major >> 1)) / major : (product - ((major - 1) >> 1)) / major;
}

int32_t FlushArea(int32_t area, int32_t dabSize, int32_t spacing, int16_t zoom) {
  const double z = zoom > 0 ? double(zoom) : zoom < 0 ? 1.0 / -zoom : 1.0;
  // e is how far a dab reaches beyond the spacing. The side found has a square equal to the scaled
  // area plus twice e times that side, so large dabs set closely get bigger batches. Area 10000,
  // dab 40, spacing 10 and zoom 1 give e = 30, a side of about 134.4 and an answer of 18064.
  const double e = std::max(dabSize - spacing, 0);
  const double root = std::sqrt(area / (z * z) + e * e) + e;
  return int32_t(std::min(std::lround(root * root), long(INT32_MAX)));
}

TStrokePainter::~TStrokePainter() {
  // The brush belongs to the shared list and another painter may have taken over its dab buffer,
  // so it is released only while this painter is the owner.
  if (brush_ != nullptr && brush_->HasDabBuffer() && brush_->DabOwner() == this) brush_->ReleaseDabBuffer();
}

void TStrokePainter::Initialize(const PainterSetup& setup) {
  TPainter::Initialize(setup);
  auto* brushTool = dynamic_cast<TBrushTool*>(Tool());
  TBrushList& list = GetBrushList();
  if (list.Count() == 0) AddDefaultBrushes(&list);
  brush_ = list.FindBrush(brushTool != nullptr ? brushTool->GetBrushIndex() : 0, false);
  // Reached when the tool's index names no brush; the list has been given default brushes above if
  // it was empty.
  if (brush_ == nullptr) brush_ = list.BrushAt(0);
  soft_ = AllowsSoftPainting();
  subPixel_ = soft_ && brush_->WantsSubPixel();
  scatterRadius_ = soft_ ? brush_->GetScatterRadius() : 0;
  stylusSize_ = PressureStroke() && ToolStylus(0);
  stylusColour_ = PressureStroke() && ToolStylus(1);
  stylusOpacity_ = PressureStroke() && ToolStylus(2);
  stylusStrength_ = PressureStroke() && ToolStylus(3);
  fadeout_ = ToolFadeout();
  strengthTool_ = IsStrengthTool();
}

bool TStrokePainter::AllowsSoftPainting() { return Tool() == nullptr || Tool()->IsAvailable(); }

bool TStrokePainter::HasSpacing() { return brush_->GetSpacingStep() != 0; }

int32_t TStrokePainter::GetSpacing32() { return brush_->GetSpacingStep() * 8; }

LongPoint TStrokePainter::ToUnits(LongPoint point) const {
  // Points come in 1/32 pixel. Sub-pixel painting works in quarter pixels, other painting in whole
  // ones: 100 becomes 12 quarters or pixel 3.
  const int shift = subPixel_ ? 3 : 5;
  return {point.v >> shift, point.h >> shift};
}

void TStrokePainter::PrepareStroke() {
  dabCount_ = 0;
  // When the colour varies along the stroke, both end colours are kept and MixPaintValues sets the
  // paint values for each dab; otherwise they are fixed here.
  const bool mixing = stylusColour_ || fadeout_ < 0;
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if (!ChannelInMask(c, TargetMask())) continue;
    if (mixing) {
      foreground_[size_t(c)] = PaintValueOf(c);
      background_[size_t(c)] = View()->BackgroundFillValue(c);
    } else {
      paintValues_[size_t(c)] = PaintValueOf(c);
    }
  }
  if (!brush_->HasDabBuffer() || brush_->DabOwner() != this) {
    // Planes are numbered in order: phases, the scaled mask, the work plane, then extras.
    // Sub-pixel painting with stylus size has phases 0 to 15, scaled mask 16, work plane 17 and
    // first free plane 18. The layout lasts as long as this painter owns the buffer.
    int16_t planes = subPixel_ ? 16 : 1;
    phasePlanes_ = planes;
    if (stylusSize_) {
      ++planes;
      minimumSize_ = brush_->GetMinimumSizeFraction();
      // No scale is negative, so -1 makes the first scaled dab resample.
      cacheScale_ = -1;
    }
    const bool usable = Applier() != nullptr && Applier()->UsableTransparency();
    workPlane_ = -1;
    // A soft dab into a usable transparency always has the work plane for
    // the dab's share of the new transparency.
    if ((usable && soft_) || PaintsTransparency() || (!UsesStrokeBuffer() && soft_) || stylusSize_)
      workPlane_ = planes++;
    firstFreePlane_ = planes;
    planes = int16_t(planes + ExtraPlaneCount());
    brushRect_ = brush_->RenderDabMasks(soft_, subPixel_, planes, GetExtraMargin());
    brush_->SetDabOwner(this);
  } else {
    brush_->ReregisterDabBuffer();
  }
  baseStrength_ = GetBaseStrength();
  dabCoverage_ = 255;
  dabStrength_ = baseStrength_;
  const int32_t step = brush_->GetSpacingStep();
  // The brush's step is in quarter pixels. For whole-pixel painting it is rounded, so 10 becomes
  // 2, and raised to at least 1, while a step of 0 stays 0.
  spacing_ = subPixel_ ? step : step == 0 ? 0 : std::max((step + 1) >> 2, 1);
}

int32_t TStrokePainter::UndoFlushArea() {
  const int32_t size = std::max(RectRows(brushRect_), RectColumns(brushRect_));
  const int32_t spacing = subPixel_ ? (spacing_ + 1) >> 2 : spacing_;
  return FlushArea(blnd::BlendSuiteLimit::Call(), size, spacing, 1);
}

int32_t TStrokePainter::DisplayFlushArea() {
  const int32_t size = std::max(RectRows(brushRect_), RectColumns(brushRect_));
  const int32_t spacing = subPixel_ ? (spacing_ + 1) >> 2 : spacing_;
  return FlushArea(disp::DisplayChunkArea::Call(), size, spacing, View()->Zoom());
}

void TStrokePainter::BeginAt(LongPoint point, uint8_t pressure, bool scatter) {
  LongPoint at = ToUnits(point);
  if (scatter && scatterRadius_ != 0) {
    const int32_t r = scatterRadius_;
    const int32_t first = CallRandom(), second = CallRandom();
    // The low 12 bits are scaled to 0 to 2r, then shifted to -r to r: with r = 2, a value of 0
    // gives -2 and 4095 gives 2. The offset is in whole pixels, hence the factor 4 for
    // quarter-pixel units.
    int32_t dh = (((first & 0xFFF) * (2 * r + 1)) >> 12) - r;
    int32_t dv = (((second & 0xFFF) * (2 * r + 1)) >> 12) - r;
    if (subPixel_) {
      dh *= 4;
      dv *= 4;
    }
    at = {at.v + dv, at.h + dh};
  }
  LayDab(at, pressure);
  // With both at 1, the next segment places its first dab one full step away. lastPoint_ keeps the
  // unscattered point, so scatter does not bend the line.
  carry_ = 1;
  previousStep_ = 1;
  lastPoint_ = point;
  lastPressure_ = pressure;
}

void TStrokePainter::LineTo(LongPoint point, uint8_t pressure) {
  const LongPoint a = ToUnits(lastPoint_), b = ToUnits(point);
  const int32_t dv = b.v - a.v, dh = b.h - a.h;
  const int32_t major = std::max(std::abs(dv), std::abs(dh)), minor = std::min(std::abs(dv), std::abs(dh));
  // The last point stays as it was, so movements smaller than a unit add up until they count.
  if (major == 0) return;
  if (major > kLongestSegment) {
    // Halving keeps the products of l with dv, dh and dp bounded. The first call leaves lastPoint_
    // at the middle, from which the second goes on.
    const LongPoint middle{(lastPoint_.v + point.v) / 2, (lastPoint_.h + point.h) / 2};
    LineTo(middle, uint8_t((lastPressure_ + pressure) >> 1));
    LineTo(point, pressure);
    return;
  }
  int32_t step = SpacingStep(spacing_, major, minor);
  if (stylusSize_) {
    // Dabs shrink with pressure, so the step shrinks by the same scale, taken from the lighter
    // end. With minimum 51 and pressure 128 the scale is 153 of 255, and a step of 10 becomes 6.
    const int32_t q = std::min(lastPressure_, pressure);
    step = (step * (minimumSize_ + q * (255 - minimumSize_) / 255) + 127) / 255;
  }
  step = std::max(step, subPixel_ ? 4 : 1);
  // carry_ is the distance left to the next dab, measured against the previous step. It is
  // rescaled when the step changes: 2 left of a step of 8 becomes 1 of a step of 4.
  int32_t l = (step * carry_ + previousStep_ / 2) / previousStep_;
  const int32_t dp = int32_t(pressure) - lastPressure_;
  for (; l <= major; l += step) {
    const LongPoint dab{a.v + RoundedShare(l * dv, major), a.h + RoundedShare(l * dh, major)};
    LayDab(dab, uint8_t(lastPressure_ + RoundedShare(l * dp, major)));
  }
  carry_ = l - major;
  previousStep_ = step;
  lastPoint_ = point;
  lastPressure_ = pressure;
}

void TStrokePainter::PrepareDab(LongPoint q, uint8_t pressure) {
  LongPoint at = q;
  maskPlane_ = 0;
  if (subPixel_) {
    // Picks the mask rendered for this quarter-pixel position. For q = (13, 6) the phase is (1,
    // 2), so plane 6 is used at pixel (3, 1).
    maskPlane_ = int16_t((q.v & 3) * 4 + (q.h & 3));
    at = {q.v >> 2, q.h >> 2};
  }
  dabRect_ = brushRect_.OffsetCopy(at);
  changedRect_ = dabRect_;
  if (stylusSize_ && pressure < 255) {
    int32_t cv = -4 * brushRect_.top, ch = -4 * brushRect_.left;
    if (subPixel_) {
      cv += q.v & 3;
      ch += q.h & 3;
    }
    const int32_t s = minimumSize_ + pressure * (255 - minimumSize_) / 255;
    const int16_t scaled = phasePlanes_;
    // Resampling is skipped when scale and centre match the last dab; the centre includes the
    // phase, so a different phase plane is not mistaken for the cached one.
    if (s != cacheScale_ || cv != cacheV_ || ch != cacheH_) {
      pntg::ResamplePlane::Call(maskPlane_, scaled, workPlane_, int16_t(cv), int16_t(ch), int16_t(s));
      cacheScale_ = s;
      cacheV_ = cv;
      cacheH_ = ch;
    }
    maskPlane_ = scaled;
    const LongRect d = dabRect_;
    // Cuts the rectangle to the rows and columns the scaled mask can reach. For a brush from -10
    // to 10 at scale 128 without sub-pixels, cv is 40 and rows 5 to 15 of the 20 remain, the end
    // not included.
    changedRect_.top = d.top + std::max(0, ((-4 - cv) * s + 255 * cv + 1019) / 1020);
    changedRect_.left = d.left + std::max(0, ((-4 - ch) * s + 255 * ch + 1019) / 1020);
    changedRect_.bottom = std::min(d.top + ((4 * (d.bottom - d.top) - 4 - cv) * s + 255 * cv) / 1020 + 1, d.bottom);
    changedRect_.right = std::min(d.left + ((4 * (d.right - d.left) - 4 - ch) * s + 255 * ch) / 1020 + 1, d.right);
  }
  dabStrength_ = baseStrength_;
  if (stylusStrength_ && strengthTool_) dabStrength_ = uint8_t(pressure * baseStrength_ / 255);
  dabCoverage_ = stylusOpacity_ ? pressure : 255;
  if (fadeout_ > 0) {
    uint8_t& faded = strengthTool_ ? dabStrength_ : dabCoverage_;
    // The fade starts at full value and ends at 0: with fadeout_ 4 and a start of 255, the dabs
    // get 255, 191, 127, 63 and 0, and later ones stay at 0.
    if (dabCount_ <= fadeout_) {
      faded = uint8_t(faded * (fadeout_ - dabCount_) / fadeout_);
      ++dabCount_;
    } else {
      faded = 0;
    }
  }
  // A dab laid straight into the channels (no coverage pass first) uses the
  // dab's own mask and strength.
  layMask_ = maskPlane_;
  layStrength_ = dabStrength_;
}

void TStrokePainter::LayDab(LongPoint unitPoint, uint8_t pressure) {
  PrepareDab(unitPoint, pressure);
  if (stylusColour_ || fadeout_ < 0) {
    int32_t w = 255;
    if (fadeout_ < 0) {
      const int32_t n = -fadeout_;
      if (dabCount_ < n) {
        // A negative fadeout_ fades from foreground to background instead. For -4 the weights are
        // 255, 191, 127 and 63, then 0, which is pure background.
        w = (n - dabCount_) * 255 / n;
        ++dabCount_;
      } else {
        w = 0;
      }
    }
    if (stylusColour_) w = pressure * w / 255;
    MixPaintValues(uint8_t(w));
  }
  // A dab without coverage or strength is not sent to the applier, though it has already counted
  // towards the fade.
  if (dabCoverage_ != 0 && dabStrength_ != 0) SubmitDab(changedRect_);
}

void TStrokePainter::SubmitDab(const LongRect& changed) {
  if (Applier() != nullptr) Applier()->AddDab(changed);
}

void TStrokePainter::MixPaintValues(uint8_t w) {
  const ArithmeticTables& tables = PixelTables();
  std::array<uint8_t, kChannelSlotCount> fg = foreground_, bg = background_;
  const ChannelMaskBits target = TargetMask();
  bool skipFirst = false;
  if (IsPalettedMode(Document()->Mode()) && ChannelInMask(0, target)) {
    // Values in these modes are not tones and cannot be averaged, so slot 0 takes whichever end
    // colour has the greater weight.
    paintValues_[0] = w < 128 ? bg[0] : fg[0];
    skipFirst = true;
  }
  const bool transparency = PaintsTransparency();
  // Colours are weighted by their own transparency before mixing and divided by the mixed
  // transparency afterwards, so a nearly clear end colour hardly tints the result.
  if (transparency)
    for (int16_t c = 0; c < kTransparencySlot; ++c) {
      if (!ChannelInMask(c, target)) continue;
      fg[size_t(c)] = tables.mul1[fg[size_t(c)] * 256 + fg[kTransparencySlot]];
      bg[size_t(c)] = tables.mul1[bg[size_t(c)] * 256 + bg[kTransparencySlot]];
    }
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    const bool mixed = ChannelInMask(c, target) || (transparency && c == kTransparencySlot);
    if (!mixed || (c == 0 && skipFirst)) continue;
    // Foreground 200, background 100 and w = 64 give 125. The transparency slot must be mixed in
    // this loop, because the division below uses its new value.
    paintValues_[size_t(c)] = uint8_t((bg[size_t(c)] * (255 - w) + w * fg[size_t(c)]) / 255);
  }
  if (transparency)
    for (int16_t c = 0; c < kTransparencySlot; ++c) {
      if (!ChannelInMask(c, target) || (c == 0 && skipFirst)) continue;
      paintValues_[size_t(c)] = tables.div1[paintValues_[size_t(c)] * 256 + paintValues_[kTransparencySlot]];
    }
}

LongPoint TStrokePainter::MaskOffset(const LongRect& piece) const {
  return {piece.top - dabRect_.top, piece.left - dabRect_.left};
}

int16_t TStrokePainter::LayUnion(int16_t mask, uint8_t strength, uint8_t coverage, uint8_t* pixels,
                                 int16_t stride, const LongRect& piece) {
  const LongPoint at = MaskOffset(piece);
  const int16_t row = int16_t(at.v), col = int16_t(at.h);
  const int16_t rows = int16_t(RectRows(piece)), cols = int16_t(RectColumns(piece));
  // The scaled copy goes to the work plane, since the dab's own mask is used again for later
  // pieces and dabs.
  if (strength < 255) {
    pntg::ScalePlane::Call(mask, workPlane_, row, col, rows, cols, strength);
    mask = workPlane_;
  }
  if (coverage == 255)
    pntg::ScreenIntoPlane::Call(mask, workPlane_, row, col, rows, cols, pixels, stride);
  else
    pntg::BuildUpToLimit::Call(mask, workPlane_, row, col, rows, cols, pixels, stride, coverage);
  return workPlane_;
}

void TStrokePainter::LayDabInMask(const PlaneRef& coverage, const LongRect& piece) {
  TTileWriteLock lock(coverage, piece.top, piece.left);
  uint8_t* pixels = lock.Pixels();
  const int16_t stride = lock.RowStride();
  const LongPoint at = MaskOffset(piece);
  const int16_t row = int16_t(at.v), col = int16_t(at.h);
  const int16_t rows = int16_t(RectRows(piece)), cols = int16_t(RectColumns(piece));
  layMask_ = maskPlane_;
  layStrength_ = dabStrength_;
  if (!soft_) {
    pntg::ThresholdRaise::Call(maskPlane_, kThreshold, row, col, rows, cols, pixels, stride, dabCoverage_);
  } else if (UsesStrokeBuffer()) {
    if (dabStrength_ == 255)
      pntg::RaiseToValue::Call(maskPlane_, row, col, rows, cols, pixels, stride, dabCoverage_);
    else
      pntg::BlendToValueScaled::Call(maskPlane_, row, col, rows, cols, pixels, stride, 255, dabStrength_);
  } else {
    // The returned mask already includes the strength, so layStrength_ becomes 255;
    // LayDabInChannels would otherwise apply the strength a second time.
    layMask_ = LayUnion(maskPlane_, dabStrength_, dabCoverage_, pixels, stride, piece);
    layStrength_ = 255;
  }
}

void TStrokePainter::LayDabInChannels(const ChannelPlanes& source, const LongRect& piece) {
  ChannelPlanes planes = source;
  int16_t mask = layMask_;
  uint8_t strength = layStrength_;
  const LongPoint at = MaskOffset(piece);
  const int16_t row = int16_t(at.v), col = int16_t(at.h);
  const int16_t rows = int16_t(RectRows(piece)), cols = int16_t(RectColumns(piece));

  if (planes.Holds(kTransparencySlot)) {
    // Transparency goes before colour because a soft dab's union returns the mask the colours are
    // laid with. When transparency is painted in revert mode, the plane is left alone and the mask
    // stays as it was.
    if (!(PaintsTransparency() && GetBlendMode() == kBlendRevert)) {
      TTileWriteLock lock(planes[kTransparencySlot], piece.top, piece.left);
      if (soft_) {
        const uint8_t value = PaintsTransparency() ? paintValues_[kTransparencySlot] : 255;
        mask = LayUnion(mask, strength, value, lock.Pixels(), lock.RowStride(), piece);
        strength = 255;
      } else {
        pntg::ThresholdToValue::Call(mask, kThreshold, row, col, rows, cols, lock.Pixels(), lock.RowStride(), 255);
      }
    }
    // Emptied in the local copy so that the loop over the remaining planes does not paint it as a
    // colour; the groups of four and three below are cleared for the same reason.
    planes[kTransparencySlot] = PlaneRef();
  }

  const auto& v = paintValues_;
  if (planes.Holds(0) && planes.Holds(1) && planes.Holds(2) && planes.Holds(3)) {
    TTileWriteLock l0(planes[0], piece.top, piece.left), l1(planes[1], piece.top, piece.left),
        l2(planes[2], piece.top, piece.left), l3(planes[3], piece.top, piece.left);
    // The first plane's stride serves the whole group, so the grouped planes need the same tile
    // layout.
    const int16_t stride = l0.RowStride();
    if (!soft_)
      pntg::ThresholdToValue4::Call(mask, kThreshold, row, col, rows, cols, l0.Pixels(), l1.Pixels(), l2.Pixels(),
                                    l3.Pixels(), stride, v[0], v[1], v[2], v[3]);
    else if (strength == 255)
      pntg::BlendToValue4::Call(mask, row, col, rows, cols, l0.Pixels(), l1.Pixels(), l2.Pixels(), l3.Pixels(),
                                stride, v[0], v[1], v[2], v[3]);
    else
      pntg::BlendToValueScaled4::Call(mask, row, col, rows, cols, l0.Pixels(), l1.Pixels(), l2.Pixels(),
                                      l3.Pixels(), stride, v[0], v[1], v[2], v[3], strength);
    for (int16_t c = 0; c < 4; ++c) planes[c] = PlaneRef();
  } else if (planes.Holds(0) && planes.Holds(1) && planes.Holds(2)) {
    TTileWriteLock l0(planes[0], piece.top, piece.left), l1(planes[1], piece.top, piece.left),
        l2(planes[2], piece.top, piece.left);
    const int16_t stride = l0.RowStride();
    if (!soft_)
      pntg::ThresholdToValue3::Call(mask, kThreshold, row, col, rows, cols, l0.Pixels(), l1.Pixels(), l2.Pixels(),
                                    stride, v[0], v[1], v[2]);
    else if (strength == 255)
      pntg::BlendToValue3::Call(mask, row, col, rows, cols, l0.Pixels(), l1.Pixels(), l2.Pixels(), stride, v[0],
                                v[1], v[2]);
    else
      pntg::BlendToValueScaled3::Call(mask, row, col, rows, cols, l0.Pixels(), l1.Pixels(), l2.Pixels(), stride,
                                      v[0], v[1], v[2], strength);
    for (int16_t c = 0; c < 3; ++c) planes[c] = PlaneRef();
  }

  const bool indexed = Document()->Mode() == kModeIndexed;
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if (!planes.Holds(c)) continue;
    TTiledPlane* plane = planes[c].Get();
    TTileWriteLock lock(plane, piece.top, piece.left);
    const uint8_t value = v[size_t(c)];
    if (plane->Depth() == 1)
      pntg::ThresholdToBits::Call(mask, kThreshold, row, col, rows, cols, lock.Pixels(), plane->BitOffset(piece.left),
                                  lock.RowStride(), value != 0 ? 1 : 0);
    else if (!soft_ || (c == 0 && indexed))
      pntg::ThresholdToValue::Call(mask, kThreshold, row, col, rows, cols, lock.Pixels(), lock.RowStride(), value);
    else if (strength == 255)
      pntg::BlendToValue::Call(mask, row, col, rows, cols, lock.Pixels(), lock.RowStride(), value);
    else
      pntg::BlendToValueScaled::Call(mask, row, col, rows, cols, lock.Pixels(), lock.RowStride(), value, strength);
  }
}
