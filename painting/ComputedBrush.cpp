/*
 * Turns the numbers of an elliptical brush into dab masks, an outline and a thumbnail.
 * ComputeTipGeometry derives radii, rotation and edge width from them, TipExtents and
 * TipRectFromExtents find the pixels the tip covers, and RenderTip draws it there. Both
 * RenderDabMasks and RebuildImages take this path, and both move the centre so that it counts from
 * the top-left of the rectangle. Changing a number does not in itself redraw the images: Rebuild
 * has to follow.
 */
#include "painting/ComputedBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "pixels/PaintingSuite.h"
#include "toolbox/Failure.h"

namespace {

constexpr int16_t kReducedDiameter = 17;
constexpr int16_t kReducedThumbnail = 19;

int32_t RoundHalfAway(double x) { return int32_t(std::lround(x)); }

// Floor division by 4 for negative numbers too.
int32_t FloorQuarter(int32_t x) { return x >= 0 ? x / 4 : -((-x + 3) / 4); }

// Renders the tip with its centre at (cv, ch) quarter pixels from the
// rectangle's top-left into rows of the given stride.
void RenderTip(const TipGeometry& tip, uint8_t* destination, const LongRect& rect, int32_t stride,
               int32_t cv, int32_t ch, int16_t mode) {
  pntg::RenderBrushTip::Call(destination, int16_t(RectRows(rect)), int16_t(RectColumns(rect)), int16_t(stride),
                             int16_t(cv), int16_t(ch), int16_t(tip.longRadius), int16_t(tip.shortRadius),
                             tip.cosine, tip.sine, mode, tip.edgeWidth);
}

}  // namespace

// Adds the rotated axes' shares, which is never less than the ellipse needs, and caps the sum at R
// - 1. The shift removes the 14 fraction bits of sine and cosine. With R = r = 34 at angle 0 both
// extents are 33; at 45 degrees the sum gives 48 and the cap brings it back to 33.
LongPoint TipExtents(const TipGeometry& tip) {
  const int32_t c = std::abs(int32_t(tip.cosine)), s = std::abs(int32_t(tip.sine));
  const int32_t R = tip.longRadius, r = tip.shortRadius;
  const int32_t eh = std::min((s * r + c * R - 1) >> 14, R - 1);
  const int32_t ev = std::min((c * r + s * R - 1) >> 14, R - 1);
  return {ev, eh};
}

// For extents of 33 around centre 2 the edges are FloorQuarter(-30) = -8 and FloorQuarter(37) = 9,
// which makes 17 pixels for a hard tip of diameter 17.
LongRect TipRectFromExtents(LongPoint e, int32_t cv, int32_t ch) {
  return {FloorQuarter(cv - e.v + 1), FloorQuarter(ch - e.h + 1), FloorQuarter(cv + e.v + 2),
          FloorQuarter(ch + e.h + 2)};
}

// Takes the numbers unchecked. The caller keeps them in the ranges of Validate, above all a
// diameter of at least 1, since ComputeTipGeometry divides by it.
void TComputedBrush::Init(int16_t spacing, int16_t diameter, int16_t roundness, int16_t angle, int16_t hardness,
                          int16_t cellSize) {
  SetSpacing(spacing);
  diameter_ = diameter;
  roundness_ = roundness;
  angle_ = angle;
  hardness_ = hardness;
  cellSize_ = cellSize;
  Rebuild();
}

void TComputedBrush::SetCellSize(int16_t size) {
  cellSize_ = size;
  Rebuild();
}

TBrush* TComputedBrush::Duplicate() const {
  auto* copy = new TComputedBrush;
  // Init renders images and may fail; until Unregister the cleanup deletes the half-made copy.
  FailureCleanup freeIt([copy] { delete copy; });
  copy->Init(Spacing(), diameter_, roundness_, angle_, hardness_, cellSize_);
  freeIt.Unregister();
  return copy;
}

int16_t TComputedBrush::GetScatterRadius() const {
  // Softer and larger tips scatter more: a round tip of diameter 100 gives 5 at hardness 0, 2 at
  // 50 and 0 at 100.
  return int16_t(((100 - hardness_) * GetShortSize() / 100) / 20);
}

// Runs from 16 at hardness 0 to 32 at hardness 100.
uint8_t TComputedBrush::GetMinimumSizeFraction() const { return uint8_t(hardness_ * 16 / 100 + 16); }

int16_t TComputedBrush::GetShortSize() const {
  // The short axis in pixels, rounded: diameter 13 at roundness 50 gives 700 / 100 = 7. Roundness
  // 0 still gives 1.
  return int16_t(std::max((int32_t(diameter_) * roundness_ + 50) / 100, 1));
}

// Neither checks the range nor redraws; the images keep the old size until Rebuild.
bool TComputedBrush::SetSize(int16_t size) {
  diameter_ = size;
  return true;
}

ErrorCode TComputedBrush::Validate() {
  if (const ErrorCode error = TBrush::Validate()) return error;
  const bool inRange = diameter_ >= 1 && diameter_ <= 999 && roundness_ >= 0 && roundness_ <= 100 &&
                       angle_ >= -180 && angle_ <= 180 && hardness_ >= 0 && hardness_ <= 100;
  return inRange ? ErrorCode(0) : kBrushSettingOutOfRange;
}

void TComputedBrush::Read(TStreamReader& reader) {
  TBrush::Read(reader);
  // The order must match Write. The cell size is not part of the record and keeps its present
  // value.
  diameter_ = reader.ReadShort();
  roundness_ = reader.ReadShort();
  angle_ = reader.ReadShort();
  hardness_ = reader.ReadShort();
  // Has to come before Rebuild, which would divide by a diameter of 0.
  if (const ErrorCode error = Validate()) RaiseFailure(error);
  Rebuild();
}

void TComputedBrush::Write(TStreamWriter& writer) const {
  TBrush::Write(writer);
  writer.WriteShort(diameter_);
  writer.WriteShort(roundness_);
  writer.WriteShort(angle_);
  writer.WriteShort(hardness_);
}

TipGeometry TComputedBrush::ComputeTipGeometry(bool soft) const {
  TipGeometry tip;
  // Soft tips reach further out than hard ones, the more so the lower the hardness. For diameter
  // 17, m is 100 - 29 = 71: hardness 100 gives f = 2.377 and R = 40, hardness 0 gives f = 3.3 and
  // R = 56. A hard tip has f = 2, half the diameter in quarter pixels, so R = 34.
  const int32_t m = std::max(100 - 500 / diameter_, 0);
  const double f = soft ? (100 - (m * hardness_ / 100)) * 0.013 + 2 : 2.0;
  int32_t R;
  if (diameter_ == 1)
    R = 2;
  else if (diameter_ == 2)
    R = RoundHalfAway(2.5 * f);
  else
    R = RoundHalfAway(diameter_ * f);
  tip.longRadius = R;
  // At least 6 quarter pixels, so that a flat tip does not vanish, but never more than R:
  // roundness 0 at R = 34 gives 6, at R = 2 it gives 2.
  tip.shortRadius = std::min(std::max((roundness_ * R + 50) / 100, 6), R);
  const double radians = angle_ * 0.017453292519944444;
  tip.cosine = int16_t(RoundHalfAway(std::cos(radians) * 16384));
  tip.sine = int16_t(RoundHalfAway(std::sin(radians) * 16384));
  // Hardness 100 keeps w0 and hardness 0 reaches 65535, with a linear change between. R = 34 gives
  // w0 = 19275; the clamp keeps an R of 10 or less within 16 bits.
  const int32_t w0 = std::clamp(655360 / R, 1, 65535);
  tip.edgeWidth = uint16_t(w0 + (100 - hardness_) * (65535 - w0) / 100);
  return tip;
}

LongRect TComputedBrush::RenderDabMasks(bool soft, bool subPixel, int16_t planes, const LongRect& margin) {
  const TipGeometry tip = ComputeTipGeometry(soft);
  int32_t cv = TipCentre(soft), ch = cv;
  LongRect rect = TipRectFromExtents(TipExtents(tip), cv, ch);
  // One more pixel on each side makes room for the shifted copies.
  if (subPixel) rect = {rect.top - 1, rect.left - 1, rect.bottom + 1, rect.right + 1};
  rect = rect.AddSides(margin);
  // Makes the centre relative to the rectangle: for a hard tip of diameter 17 without margin, 2 -
  // 4 * -8 = 34 quarter pixels, the middle of 17 pixels.
  cv -= 4 * rect.top;
  ch -= 4 * rect.left;
  NewDabBuffer(rect, planes);
  // ShiftDabPlanes takes its source from plane 5, so the sub-pixel tip is drawn there. The caller
  // must then ask for enough planes to hold all 16 copies.
  const int16_t plane = subPixel ? 5 : 0;
  RenderTip(tip, DabPlane(rect, plane), rect, DabRowBytes(), cv, ch, soft ? 0 : 1);
  if (subPixel)
    ShiftDabPlanes(DabPlane(rect, 0), RectRows(rect) * DabRowBytes(), int16_t(RectRows(rect)),
                   int16_t(RectColumns(rect)), DabRowBytes());
  RegisterDabBuffer(rect, planes);
  return rect;
}

void TComputedBrush::RebuildImages() {
  const int16_t diameter = diameter_;
  // The diameter may be lowered for a while below, since ComputeTipGeometry reads the member; a
  // failure puts the true one back.
  FailureCleanup restore([this, diameter] { diameter_ = diameter; });
  shownReduced_ = false;

  // The outline: the hard tip, at diameter 17 when it does not fit the cell.
  TipGeometry hard = ComputeTipGeometry(false);
  LongRect rect = TipRectFromExtents(TipExtents(hard), TipCentre(false), TipCentre(false));
  // In a cell of 29 a round tip of diameter 27 still fits, and 28 is shown reduced. Roundness,
  // angle and hardness stay as they are.
  if (RectColumns(rect) > cellSize_ - 2 || RectRows(rect) > cellSize_ - 2) {
    shownReduced_ = true;
    diameter_ = kReducedDiameter;
    hard = ComputeTipGeometry(false);
    rect = TipRectFromExtents(TipExtents(hard), TipCentre(false), TipCentre(false));
  }
  {
    const int32_t rows = RectRows(rect), columns = RectColumns(rect);
    std::vector<uint8_t> row(size_t(BrushRowBytes(columns)) * size_t(rows));
    RenderTip(hard, row.data(), rect, BrushRowBytes(columns), TipCentre(false) - 4 * rect.top,
              TipCentre(false) - 4 * rect.left, 1);
    outline_.height = int16_t(rows);
    outline_.width = int16_t(columns);
    outline_.rowBytes = BrushBitRowBytes(columns);
    // Starts with all bits clear, so the padding stays 0. The leftmost pixel is the highest bit: x
    // = 9 is bit 0x40 of byte 1.
    outline_.pixels.assign(size_t(outline_.rowBytes) * size_t(rows), 0);
    // Bits are set outside the shape.
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < columns; ++x)
        if (row[size_t(y * BrushRowBytes(columns) + x)] == 0)
          outline_.pixels[size_t(y * outline_.rowBytes + x / 8)] |= uint8_t(0x80 >> (x & 7));
  }

  // The thumbnail: the soft tip cut to a centred square of the cell.
  const TipGeometry soft = ComputeTipGeometry(true);
  LongRect square = TipRectFromExtents(TipExtents(soft), 2, 2);
  const int32_t side = shownReduced_ ? kReducedThumbnail : cellSize_;
  // Trims both ends about equally, an odd pixel going from the high end. A reduced tip of hardness
  // 0 spans -13 to 14; the excess over 19 is 8, which leaves -9 to 10.
  auto cut = [side](int32_t& low, int32_t& high) {
    const int32_t excess = high - low - side;
    if (excess <= 0) return;
    low += excess / 2;
    high = low + side;
  };
  cut(square.top, square.bottom);
  cut(square.left, square.right);
  thumbnail_.height = int16_t(RectRows(square));
  thumbnail_.width = int16_t(RectColumns(square));
  thumbnail_.rowBytes = BrushRowBytes(thumbnail_.width);
  thumbnail_.pixels.assign(size_t(thumbnail_.rowBytes) * size_t(thumbnail_.height), 0);
  RenderTip(soft, thumbnail_.pixels.data(), square, thumbnail_.rowBytes, 2 - 4 * square.top, 2 - 4 * square.left, 0);

  restore.Unregister();
  // Unregister has dropped the cleanup, so the normal path restores the diameter itself, and only
  // after the thumbnail has used the reduced one.
  diameter_ = diameter;
}

std::unique_ptr<TComputedBrush> NewComputedBrush(int16_t diameter, int16_t hardness) {
  auto brush = std::make_unique<TComputedBrush>();
  brush->Init(25, diameter, 100, 0, hardness, 29);
  return brush;
}
