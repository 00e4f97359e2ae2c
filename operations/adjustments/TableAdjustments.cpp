/*
 * Builds 256-entry lookup tables for equalizing, thresholding and posterizing, and runs the
 * commands that send pixel planes through them. Threshold and posterize build theirs in
 * BuildTables from a stored number, while equalize is handed a finished table through SetTable.
 * Setters call ClearComputed when they take a new value, so that results worked out from the old
 * one aren't used again. Inverting a bitmap takes another path: the command fills a spare plane
 * once and then swaps it with the document's channel.
 */
#include "operations/adjustments/TableAdjustments.h"

#include <algorithm>
#include <cmath>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/ConversionSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/ProgressPolling.h"

// ---- Tables ----

void BuildEqualizeTable(const int32_t* counts, bool hasSelection, uint8_t* table) {
  int lo = 0;
  while (lo < 256 && counts[lo] <= 0) ++lo;
  if (lo == 256) RaiseFailure(hasSelection ? kEqualizeNothingSelectedError : kEqualizeNoPixelsError);
  // The downward search needs no lower bound: a positive count is known to exist, so it stops at
  // lo at the latest.
  int hi = 255;
  while (counts[hi] <= 0) --hi;
  // A single used level leaves nothing to spread, and n would be 0: a count of 5 gives 5 - 3 - 2.
  if (lo == hi) RaiseFailure(hasSelection ? kEqualizeOneLevelSelectedError : kEqualizeOneLevelError);
  std::fill(table, table + lo, uint8_t(0));
  std::fill(table + hi + 1, table + 256, uint8_t(255));
  int64_t total = 0;
  for (int i = lo; i <= hi; ++i) total += counts[i];
  // n leaves out half of the first and half of the last level, so c runs from 0 at lo to exactly n
  // at hi and the ends map to 0 and 255. Counts of 3, 4 and 5 at levels 10, 20 and 30 give n = 12
  // - 3 - 1 = 8; level 20 has c = 2 + 2 = 4 and becomes 128.
  const double n = double(total - (int64_t(counts[hi]) + 1) / 2 - counts[lo] / 2);
  int64_t c = 0;
  for (int i = lo; i <= hi; ++i) {
    // Each level sits at the middle of its own pixels: half its count goes in before the entry is
    // computed and the rest after. One half rounds down and the other up, so odd counts lose
    // nothing.
    if (i > lo) c += counts[i] / 2;
    table[i] = uint8_t(std::clamp(std::lround(double(c) * 255.0 / n), 0L, 255L));
    c += (int64_t(counts[i]) + 1) / 2;
  }
}

void BuildThresholdTable(int16_t level, uint8_t* table) {
  for (int i = 0; i < 256; ++i) table[i] = i >= level ? 255 : 0;
}

void BuildPosterizeTable(int16_t levels, uint8_t* table) {
  // levels must be at least 2, because the divisor is levels - 1. With 4 levels, 100 falls in step
  // 400 >> 8 = 1 and becomes 255 / 3 = 85. With 32, the top five bits are kept and the top three
  // repeated below them: 100 becomes 96 + 3 = 99, where the general formula gives 98.
  for (int i = 0; i < 256; ++i)
    table[i] = levels == 32 ? uint8_t((i & ~7) + (i >> 5)) : uint8_t(((i * levels) >> 8) * 255 / (levels - 1));
}

// ---- Invert ----

void TInvertCommand::ApplyToPlane(int16_t, const uint8_t* source, uint8_t* destination, int16_t rows,
                                  int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  MapPlaneThroughTable(InvertTable(), source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

void TBitmapInvertCommand::Prepare() {
  const PlaneRef& bits = Document()->GetChannelRef(0);
  plane_ = NewTiledPlane(bits->Bounds(), 1);
}

void TBitmapInvertCommand::DoImage() {
  if (!inverted_) {
    const PlaneRef& bits = Document()->GetChannelRef(0);
    TTileIterator tiles;
    tiles.InitOnPlane(bits.Get(), bits->Bounds(), true);
    TilePiece piece;
    while (tiles.Next(piece)) {
      PollEventsAndCheckCancel(true);
      const int32_t v = piece.rect.top, h = piece.rect.left;
      TTileReadLock source(bits, v, h);
      TTileWriteLock destination(plane_, v, h);
      // The two planes may hold the same column at different bit positions, so each needs its own
      // offset.
      const int16_t sourceBit = bits->BitOffset(h), destinationBit = plane_->BitOffset(h);
      memo::CopyBitArea::Call(source.Pixels(), destination.Pixels(), piece.rows, piece.columns, sourceBit,
                              destinationBit, source.RowStride(), destination.RowStride());
      memo::InvertBitArea::Call(destination.Pixels(), piece.rows, piece.columns, destinationBit,
                                destination.RowStride());
    }
    // Set only after the last tile: a cancel inside the loop has touched plane_ alone, and a later
    // run starts over.
    inverted_ = true;
  }
  Exchange();
}

void TBitmapInvertCommand::Exchange() {
  TImageDocument* document = Document();
  // plane_ holds the former channel after the swap, so a second exchange brings it back without
  // computing anything.
  document->GetLayeredImage()->SwapChannelRef(0, plane_);
  document->GetLayeredImage()->InvalidateCompositeRect(document->BoundsRef());
  const auto& update = GetImageViewServices().updateDisplay;
  if (update) document->EachView([&](TView* view) { update(view, true); });
  document->InvalidateChannelsAll(ChannelMask(0));
}

// ---- Equalize ----

void TEqualizeCommand::Init(TView* view, TImageOpCommand* source) {
  if (auto* equalize = dynamic_cast<TEqualizeCommand*>(source)) wholeImage_ = equalize->wholeImage_;
  TAdjustmentCommand::Init(kEqualizeCommand, view, source);
}

void TEqualizeCommand::SetTable(bool lightnessOnly, const uint8_t* table) {
  lightnessOnly_ = lightnessOnly;
  std::copy_n(table, 256, table_);
  ClearComputed();
}

void TEqualizeCommand::ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows,
                                    int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  // With lightnessOnly_ set, only channel 0 goes through the table; the other planes are left to
  // the base class.
  if (lightnessOnly_ && channel != 0)
    TAdjustmentCommand::ApplyToPlane(channel, source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
  else
    MapPlaneThroughTable(table_, source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

TImageOpCommand* TEqualizeCommand::NewReducedScaleCommand() {
  auto* clone = new TEqualizeCommand;
  clone->Init(View(), this);
  // The clone gets the table already computed, as this class can't rebuild it from a stored level.
  clone->SetTable(lightnessOnly_, table_);
  return clone;
}

// ---- Threshold and posterize ----

void TTransparencyTableCommand::PrepareTarget() {
  TAdjustmentCommand::PrepareTarget();
  const TImageDocument* document = Document();
  if (document->IsFlat() || document->FloatHasChannels(TargetMask())) return;
  // The base class prepares the mask first, because these tests read it. The transparency slot
  // joins only when the document isn't flat, no float has the target channels and the target is
  // the composite alone.
  if (document->GetLayeredImage()->TargetsCompositeOnly(TargetMask()))
    SetTargetMask(TargetMask() | ChannelMask(kTransparencySlot));
}

void TThresholdCommand::SetLevel(int16_t level) {
  // An unchanged level keeps the results already computed.
  if (level == level_) return;
  ClearComputed();
  level_ = level;
}

void TThresholdCommand::BuildTables(bool) { BuildThresholdTable(level_, table_); }

void TThresholdCommand::ApplyToPlane(int16_t, const uint8_t* source, uint8_t* destination, int16_t rows,
                                     int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  MapPlaneThroughTable(table_, source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

void TThresholdCommand::ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen,
                                       const uint8_t* sourceBlue, uint8_t* red, uint8_t* green, uint8_t* blue,
                                       int16_t rows, int16_t columns, int32_t sourceRowBytes,
                                       int32_t destinationRowBytes) {
  // The composite is thresholded as one gray plane, so each pixel ends up black or white; separate
  // tables on red, green and blue could leave colours. The red destination serves as the work
  // plane, which is why the later steps use the destination's row bytes for both sides.
  conv::PlanarRGBToGray::Call(sourceRed, sourceGreen, sourceBlue, red, rows, columns, sourceRowBytes,
                              destinationRowBytes);
  MapPlaneThroughTable(table_, red, red, rows, columns, destinationRowBytes, destinationRowBytes);
  CopyPlanePiece(red, green, rows, columns, destinationRowBytes, destinationRowBytes);
  CopyPlanePiece(red, blue, rows, columns, destinationRowBytes, destinationRowBytes);
}

TImageOpCommand* TThresholdCommand::NewReducedScaleCommand() {
  auto* clone = new TThresholdCommand;
  clone->Init(View(), this);
  return clone;
}

void TPosterizeCommand::SetLevels(int16_t levels) {
  if (levels == levels_) return;
  ClearComputed();
  levels_ = levels;
}

void TPosterizeCommand::BuildTables(bool) { BuildPosterizeTable(levels_, table_); }

void TPosterizeCommand::ApplyToPlane(int16_t, const uint8_t* source, uint8_t* destination, int16_t rows,
                                     int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  MapPlaneThroughTable(table_, source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

TImageOpCommand* TPosterizeCommand::NewReducedScaleCommand() {
  auto* clone = new TPosterizeCommand;
  clone->Init(View(), this);
  return clone;
}
