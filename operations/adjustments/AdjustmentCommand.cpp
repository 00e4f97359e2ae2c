/*
 * Runs a pixel adjustment as a previewed command, with the actual mapping left to ApplyToPlane,
 * ApplyToPlane16 and ApplyComposite, which by default copy. Compute builds the tables, then
 * ComputeRect maps the input planes into the result planes piece by piece and masks the result if
 * needed. When an indexed document's colour channel is targeted, its pixels are copied and a
 * mapped colour table is swapped in by Apply and out by Unapply. The display methods send colour
 * table rows through the same mapping as pixels, so a preview needs no pass over the planes.
 */
#include "operations/adjustments/AdjustmentCommand.h"

#include <algorithm>

#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/RasterView.h"

namespace {

struct SharedTables {
  uint8_t identity[256];
  uint8_t invert[256];
  SharedTables() {
    for (int i = 0; i < 256; ++i) {
      identity[i] = uint8_t(i);
      invert[i] = uint8_t(255 - i);
    }
  }
};

const SharedTables& Shared() {
  static const SharedTables tables;
  return tables;
}

// Visits every piece of the area that lies in one tile of each plane: the
// outer plane's tile pieces, and inside each the inner plane's, with a
// cancel poll per piece.
template <class Visit>
void WalkPieces(const TTiledPlane& outer, const TTiledPlane& inner, const LongRect& area, Visit&& visit) {
  // The two planes may be tiled differently. If outer tiles end at 100 and inner ones at 80 and
  // 160, a width of 160 is visited as 0 to 80, 80 to 100 and 100 to 160, so one lock per plane
  // covers a piece.
  TTileIterator outerTiles;
  outerTiles.InitOnPlane(&outer, area, false);
  TilePiece outerPiece;
  while (outerTiles.Next(outerPiece)) {
    TTileIterator innerTiles;
    innerTiles.InitOnPlane(&inner, outerPiece.rect, false);
    TilePiece piece;
    while (innerTiles.Next(piece)) {
      // Polled between pieces, while the visitor holds no tile locks.
      PollEventsAndCheckCancel(true);
      visit(piece);
    }
  }
}

}  // namespace

const uint8_t* IdentityTable() { return Shared().identity; }
const uint8_t* InvertTable() { return Shared().invert; }

void MapPlaneThroughTable(const uint8_t* table, const uint8_t* source, uint8_t* destination, int16_t rows,
                          int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  // MapArea takes no table of its own, so the table has to be set just before it.
  memo::SetLookupTable::Call(table);
  memo::MapArea::Call(source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

void CopyPlanePiece(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) {
  memo::CopyArea::Call(source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

void TAdjustmentCommand::Init(CommandNumber number, TView* view, TImageOpCommand* source) {
  TPreviewCommand::Init(number, view, source);
  TImageDocument* document = Document();
  // With only other channels targeted, an indexed document keeps its colour table and its planes
  // are mapped like any others.
  indexed_ = document->Mode() == kModeIndexed && ChannelInMask(0, TargetMask());
  if (indexed_) {
    oldTable_ = document->ColorTable();
    adjustedTable_ = oldTable_;
    // A changed colour table changes every pixel shown.
    SetRedrawAllViews(true);
  }
}

TRasterView* TAdjustmentCommand::RasterView() const { return dynamic_cast<TRasterView*>(View()); }

// ---- The operations a concrete adjustment replaces ----

void TAdjustmentCommand::ApplyToPlane(int16_t, const uint8_t* source, uint8_t* destination, int16_t rows,
                                      int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  CopyPlanePiece(source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

// Columns count samples of two bytes, so 100 columns copy 200 bytes. The doubled count has to fit
// int16_t, which allows 16383 columns at most.
void TAdjustmentCommand::ApplyToPlane16(int16_t, const uint8_t* source, uint8_t* destination, int16_t rows,
                                        int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  // The result planes start with nothing in them: an adjustment that does
  // not map 16-bit samples leaves them as they were.
  CopyPlanePiece(source, destination, rows, int16_t(2 * columns), sourceRowBytes, destinationRowBytes);
}

// An adjustment that mixes channels replaces this. MapRowsInPlace passes the same pointers as
// source and destination, so a replacement must read all three values of a pixel before it writes
// one.
void TAdjustmentCommand::ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen,
                                        const uint8_t* sourceBlue, uint8_t* red, uint8_t* green, uint8_t* blue,
                                        int16_t rows, int16_t columns, int32_t sourceRowBytes,
                                        int32_t destinationRowBytes) {
  ApplyToPlane(0, sourceRed, red, rows, columns, sourceRowBytes, destinationRowBytes);
  ApplyToPlane(1, sourceGreen, green, rows, columns, sourceRowBytes, destinationRowBytes);
  ApplyToPlane(2, sourceBlue, blue, rows, columns, sourceRowBytes, destinationRowBytes);
}

// The table is handled as an image one row high and 256 pixels wide, with its red, green and blue
// rows as the three planes.
void TAdjustmentCommand::MapRowsInPlace(ColorTableRows& rows) {
  uint8_t* r = rows.data();
  ApplyComposite(r, r + 256, r + 512, r, r + 256, r + 512, 1, 256, 256, 256);
}

// ---- Build, show and hide ----

void TAdjustmentCommand::Compute() {
  BuildTables(false);
  if (indexed_) {
    // The palette entries are mapped exactly as RGB pixels would be,
    // whatever channels were targeted.
    adjustedTable_ = oldTable_;
    // The mapping starts from the old table, so computing again with new settings does not add to
    // the last result.
    MapRowsInPlace(adjustedTable_);
  }
}

void TAdjustmentCommand::Apply() {
  if (indexed_) Document()->ColorTable() = adjustedTable_;
}

void TAdjustmentCommand::Unapply() {
  if (indexed_) Document()->ColorTable() = oldTable_;
}

// ---- Computing ----

void TAdjustmentCommand::ComputeRect(const LongRect& area) {
  {
    // The inner block ends this range before masking starts, which leaves the other half of the
    // progress to MaskResult.
    TProgressRange range(Masked() ? 0.5 : 1.0);
    PlanePass(area);
  }
  if (Masked()) MaskResult(area);
}

void TAdjustmentCommand::PlanePass(const LongRect& area) {
  const ChannelPlanes& source = InputPlanes();
  const ChannelPlanes& result = ResultPlanes();
  const int16_t n = CountChannelPlanes(result);
  if (n == 0) return;
  const TImageDocument* document = Document();
  int16_t start = 0;
  if (indexed_ && result[0] && source[0]) {
    // The pixels of an indexed document are never remapped: the change
    // lives in the colour table.
    TProgressRange range(1.0 / n);
    source[0]->CopyTo(result[0], area, false);
    start = 1;
  } else if (document->Mode() == kModeRGB && result[0] && result[1] && result[2] && source[0] &&
             source[0]->Depth() == 8) {
    // The three colour planes are mapped together, six tiles locked at once.
    TProgressRange range(3.0 / n);
    // Pieces are cut by the first source and result planes alone, and their strides serve all
    // three, so the colour planes must share one tile layout.
    WalkPieces(*source[0], *result[0], area, [&](const TilePiece& piece) {
      const int32_t v = piece.rect.top, h = piece.rect.left;
      TTileReadLock s0(source[0], v, h), s1(source[1], v, h), s2(source[2], v, h);
      TTileWriteLock r0(result[0], v, h), r1(result[1], v, h), r2(result[2], v, h);
      ApplyComposite(s0.Pixels(), s1.Pixels(), s2.Pixels(), r0.Pixels(), r1.Pixels(), r2.Pixels(), piece.rows,
                     piece.columns, s0.RowStride(), r0.RowStride());
    });
    start = 3;
  }
  // Every other channel on its own (also the colour channels of a Lab
  // document: each adjustment maps or copies them as it does any plane).
  for (int16_t i = start; i < kChannelSlotCount; ++i) {
    if (!result[i] || !source[i]) continue;
    TProgressRange range(1.0 / n);
    // 16-bit RGB planes come here too, since the joint pass takes 8-bit ones only; ApplyComposite
    // does not see 16-bit samples.
    const bool wide = source[i]->Depth() == 16;
    WalkPieces(*source[i], *result[i], area, [&](const TilePiece& piece) {
      const int32_t v = piece.rect.top, h = piece.rect.left;
      TTileReadLock s(source[i], v, h);
      TTileWriteLock r(result[i], v, h);
      if (wide)
        ApplyToPlane16(i, s.Pixels(), r.Pixels(), piece.rows, piece.columns, s.RowStride(), r.RowStride());
      else
        ApplyToPlane(i, s.Pixels(), r.Pixels(), piece.rows, piece.columns, s.RowStride(), r.RowStride());
    });
  }
}

// ---- The display-ramp preview's questions ----

int16_t TAdjustmentCommand::DisplayChannelKind() {
  TRasterView* view = RasterView();
  const TImageDocument* document = Document();
  if (view == nullptr || document == nullptr) return kDisplayNothing;
  const ImageMode mode = document->Mode();
  const auto targetedAndShown = [&](int16_t c) { return view->IsChannelTargeted(c) && view->IsChannelShown(c); };
  if (mode == kModeIndexed) {
    if (targetedAndShown(0)) return kDisplayColor;
  } else if (mode == kModeRGB || mode == kModeLab || mode == kModeCMYK) {
    const int16_t colours = mode == kModeCMYK ? 4 : 3;
    int16_t shown = 0;
    bool targeted = false;
    for (int16_t c = 0; c < colours; ++c) {
      shown += view->IsChannelShown(c) ? 1 : 0;
      targeted = targeted || view->IsChannelTargeted(c);
    }
    // k is above 0 with two or more colour channels shown, 0 with exactly one and -1 with none. A
    // single shown channel counts as colour only if the channelsDisplay preference is set;
    // otherwise the search below may report it as one channel.
    const int16_t k = int16_t(shown - 1);
    if ((k > 0 || (k == 0 && CurrentPreferences().channelsDisplay != 0)) && targeted) return mode;
  }
  const int16_t shownCount = CountBits(view->GetShownChannels());
  for (int16_t i = 0; i < document->CountChannels(0); ++i) {
    if (!targetedAndShown(i)) continue;
    if (!document->IsExtraChannel(i) || shownCount == 1) {
      // MapChannelColors reads this later, so it depends on this method having answered
      // kDisplayOneChannel first.
      displayChannel_ = i;
      return kDisplayOneChannel;
    }
  }
  return kDisplayNothing;
}

void TAdjustmentCommand::MapChannelColors(const ColorTableRows& baseLevels, ColorTableRows& out) {
  BuildTables(true);
  // All three rows go through the one channel's mapping, as an image of 3 rows by 256 columns.
  ApplyToPlane(displayChannel_, baseLevels.data(), out.data(), 3, 256, 256, 256);
}

void TAdjustmentCommand::MapColorTable(const ColorTableRows& source, ColorTableRows& out, bool forRamp) {
  out = source;
  // out already equals source here, so a ramp that cannot be mapped is returned unchanged.
  if (forRamp && !CanMapColorTable()) return;
  BuildTables(true);
  TRasterView* view = RasterView();
  if (indexed_ || view == nullptr) {
    MapRowsInPlace(out);
    return;
  }
  // All three rows are mapped together first, because ApplyComposite may need every channel, and
  // the rows of hidden channels are then put back. They come from source, so source and out must
  // be different tables.
  if (view->IsChannelTargeted(kRGBCompositeChannel)) {
    MapRowsInPlace(out);
    for (int16_t c = 0; c < 3; ++c)
      if (!view->IsChannelShown(c)) std::copy_n(source.begin() + c * 256, 256, out.begin() + c * 256);
    return;
  }
  // Without the composite targeted, channels are mapped one by one, and those hidden or not
  // targeted keep their source rows.
  for (int16_t c = 0; c < 3; ++c)
    if (view->IsChannelTargeted(c) && view->IsChannelShown(c))
      ApplyToPlane(c, source.data() + c * 256, out.data() + c * 256, 1, 256, 256, 256);
}
