/*
 * Computes an operation's result tile by tile into planes of its own and shows it by exchanging
 * whole tiles with the target planes. While a tile is marked in shownTiles_, the target holds the
 * result and the result planes hold the document's former pixels, so computing has to hide its
 * input area first. computedTiles_ separately records which tiles hold a current result. Showing
 * computes what is missing and then swaps; hiding only swaps back. PrepareBuffers sets up the
 * planes and both tile sets, and without a first result plane these steps do nothing.
 */
#include "operations/PreviewCommand.h"

#include <vector>

#include "imagedata/CompositeChannels.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileSet.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"

namespace {

// ShowRect gives computing 1.0 / (1.0 + 0.2), about 0.83 of its progress, and leaves the rest for
// the swap.
constexpr double kSwapWeight = 0.2;
constexpr double kComputeWeight = 1.0;

int64_t AreaOf(const LongRect& r) {
  // The sides are widened before multiplying: 100000 by 100000 pixels would overflow 32 bits.
  return r.IsEmpty() ? 0 : int64_t(r.bottom - r.top) * int64_t(r.right - r.left);
}

// The tile-aligned pieces of a rectangle on a plane, row by row.
struct TileGrid {
  std::vector<LongRect> pieces;
  std::vector<uint16_t> indices;
  int rows = 0;
  int columns = 0;

  TileGrid(const TTiledPlane& plane, const LongRect& rect) {
    TTileIterator tiles;
    tiles.InitOnPlane(&plane, rect, false);
    TilePiece piece;
    int32_t rowTop = 0;
    while (tiles.Next(piece)) {
      // The test for no pieces is needed because rowTop starts at 0, which may also be the top of
      // the first piece.
      if (pieces.empty() || piece.rect.top != rowTop) {
        rowTop = piece.rect.top;
        ++rows;
      }
      pieces.push_back(piece.rect);
      indices.push_back(plane.TileIndexAt(piece.rect.top, piece.rect.left));
    }
    // This relies on equally long rows: 12 pieces in 3 rows give 4 columns. Without pieces both
    // counts are 0 and At has nothing to return.
    columns = rows > 0 ? int(pieces.size()) / rows : 0;
  }
  const LongRect& At(int row, int column) const { return pieces[size_t(row * columns + column)]; }
  uint16_t IndexAt(int row, int column) const { return indices[size_t(row * columns + column)]; }
};

}  // namespace

TPreviewCommand::~TPreviewCommand() {
  // The input set comes in through SetInputTiles but belongs to the command from then on, so a
  // caller must not free it.
  if (inputTiles_ != nullptr) inputTiles_->Free();
  if (computedTiles_ != nullptr) computedTiles_->Free();
  if (shownTiles_ != nullptr) shownTiles_->Free();
  firstResult_.Clear();
  DisposeChannelPlanes(target_);
  DisposeChannelPlanes(input_);
  DisposeChannelPlanes(result_);
}

void TPreviewCommand::Init(CommandNumber number, TView* view, TImageOpCommand* source) {
  InitImageOp(number, view, source);
  SetProgressWeights(kSwapWeight, kComputeWeight);
  allocationMask_ = TargetMask();
}

// ---- Work data ----

void TPreviewCommand::ForgetTouchedTiles() {
  // While tiles are shown, these planes hold the document's former pixels. Once they are dropped,
  // this command can no longer swap those tiles back.
  DisposeChannelPlanes(result_);
  firstResult_.Clear();
  if (computedTiles_ != nullptr) computedTiles_->Free();
  if (shownTiles_ != nullptr) shownTiles_->Free();
  computedTiles_ = nullptr;
  shownTiles_ = nullptr;
  TImageOpCommand::ForgetTouchedTiles();
}

void TPreviewCommand::ReleaseBuffers() {
  DisposeChannelPlanes(target_);
  DisposeChannelPlanes(input_);
  DisposeChannelPlanes(result_);
  firstResult_.Clear();
  for (TTileSet** set : {&inputTiles_, &computedTiles_, &shownTiles_}) {
    if (*set != nullptr) (*set)->Free();
    *set = nullptr;
  }
  TImageOpCommand::ReleaseBuffers();
}

void TPreviewCommand::PrepareInputs() { CopyChannelPlanes(input_, target_); }

void TPreviewCommand::PrepareBuffers() {
  // A failure in any step below releases what has been set up so far; the cleanup is withdrawn
  // only at the end.
  FailureCleanup release([this] { ReleaseBuffers(); });
  WorkingImage()->GetTargetChannels(target_);
  PrepareInputs();
  // The allocation mask is read here, so setting it later does not change these planes.
  AllocateChannelPlanesLike(result_, allocationMask_, WorkRect(), target_);
  const int16_t first = FirstChannelInMask(ChannelPlanesMask(result_));
  if (first < kChannelSlotCount) firstResult_ = result_[first];
  if (firstResult_) {
    // Outside the work rectangle the result holds the target's pixels, so
    // that whole tiles can always be exchanged.
    const LongRect bounds = firstResult_->Bounds();
    const LongRect& work = WorkRect();
    // The strips do not overlap. With bounds 0 to 256 both ways and work rows 10 to 200, columns
    // 20 to 240, they are rows 0 to 10 and 200 to 256 at full width, and columns 0 to 20 and 240
    // to 256 beside the work rows.
    const LongRect strips[4] = {
        {bounds.top, bounds.left, work.top, bounds.right},
        {work.top, bounds.left, work.bottom, work.left},
        {work.top, work.right, work.bottom, bounds.right},
        {work.bottom, bounds.left, bounds.bottom, bounds.right},
    };
    for (const LongRect& strip : strips) {
      const LongRect r = strip.Intersect(bounds);
      if (r.IsEmpty()) continue;
      FillFromSource(r);
      for (int16_t c = 0; c < kChannelSlotCount; ++c)
        if (result_[c] && target_[c]) target_[c]->CopyTo(result_[c], r, false);
    }
    const int16_t firstTarget = FirstChannelInMask(ChannelPlanesMask(target_));
    // Shown tiles are indexed on the target plane and computed tiles on the result plane, so an
    // index must come from a grid on the matching plane.
    shownTiles_ = NewTileSet(target_[firstTarget]);
    computedTiles_ = NewTileSet(firstResult_);
  }
  TImageOpCommand::PrepareBuffers();
  release.Unregister();
}

void TPreviewCommand::ClearComputed() {
  // The shown marks stay, because stale tiles that are swapped in must still be swapped back
  // before they are computed again.
  if (computedTiles_ != nullptr) computedTiles_->Clear();
  TImageOpCommand::ClearComputed();
}

// ---- Computing ----

bool TPreviewCommand::AreaComputed(const LongRect& area) const {
  // Without result planes there is nothing to wait for, so the area counts as computed.
  if (!firstResult_ || computedTiles_ == nullptr) return true;
  LongRect r = area;
  if (!DefersRedraw()) firstResult_->AlignRectToTiles(r);
  r = r.Intersect(WorkRect());
  const TileGrid grid(*firstResult_, r);
  for (uint16_t index : grid.indices)
    if (!computedTiles_->IsMarked(index)) return false;
  return true;
}

// The base command refuses an area that touches anything already requested.
bool TPreviewCommand::CanProcessRect(const LongRect& area) const { return area.Intersect(requested_).IsEmpty(); }

// Here the rule is reversed: the area has to meet the requested one and be fully computed.
bool TPreviewSubCommand::CanProcessRect(const LongRect& area) const {
  return !area.Intersect(RequestedArea()).IsEmpty() && AreaComputed(area);
}

void TPreviewCommand::MarkComputed(const LongRect& area) {
  // With deferred redraw the area is not widened to whole tiles, so a mark could claim pixels that
  // were never computed.
  if (DefersRedraw() || computedTiles_ == nullptr) return;
  const TileGrid grid(*firstResult_, area);
  for (uint16_t index : grid.indices) computedTiles_->SetMarked(index, true);
}

void TPreviewCommand::ComputeMissing(const LongRect& wanted) {
  if (!firstResult_) return;
  LongRect area = wanted;
  if (!DefersRedraw()) firstResult_->AlignRectToTiles(area);
  area = area.Intersect(WorkRect());
  // The box of the missing tiles.
  const TileGrid grid(*firstResult_, area);
  LongRect box;
  int64_t computed = 0;
  for (size_t i = 0; i < grid.pieces.size(); ++i) {
    if (computedTiles_ != nullptr && computedTiles_->IsMarked(grid.indices[i])) continue;
    // The box may also enclose computed tiles lying between missing ones; the threshold below
    // decides whether they are computed again.
    box = box.IsEmpty() ? grid.pieces[i] : box.Union(grid.pieces[i]);
  }
  if (box.IsEmpty()) return;
  LongRect compute = box;
  // Only the input area is widened. The result is still computed for the box alone.
  AdjustComputeArea(compute);
  if (inputTiles_ != nullptr && inputTiles_->Plane()) inputTiles_->Plane()->AlignRectToTiles(compute);
  LongRect requestedPart = compute.Intersect(firstResult_->Bounds());
  firstResult_->AlignRectToTiles(requestedPart);
  const LongRect oldRequested = requested_;
  // If computing fails, the area does not stay listed as requested.
  FailureCleanup restore([this, oldRequested] { requested_ = oldRequested; });
  requested_ = requested_.IsEmpty() ? requestedPart : requested_.Union(requestedPart);
  {
    // The inputs must hold the document's pixels from before.
    TProgressSuspension suspended;
    const LongRect inputs = compute.Intersect(firstResult_->Bounds());
    HideRect(inputs);
    FillFromSource(inputs);
    if (inputTiles_ != nullptr && inputTiles_->Plane()) {
      const TileGrid inputGrid(*inputTiles_->Plane(), compute);
      for (size_t i = 0; i < inputGrid.pieces.size(); ++i) {
        if (inputTiles_->IsMarked(inputGrid.indices[i])) continue;
        PrepareInputTile(inputGrid.pieces[i]);
        // Marked only after the preparation, so a tile whose preparation fails is prepared again
        // next time.
        inputTiles_->SetMarked(inputGrid.indices[i], true);
      }
    }
  }
  const TileGrid boxGrid(*firstResult_, box);
  for (size_t i = 0; i < boxGrid.pieces.size(); ++i)
    if (computedTiles_ != nullptr && computedTiles_->IsMarked(boxGrid.indices[i])) computed += AreaOf(boxGrid.pieces[i]);
  // The product is rounded from 16.16. A threshold of 0x8000 and a box of 1000 pixels give 500, so
  // 501 computed pixels lead to groups. With threshold 0, one computed tile is enough.
  const int64_t limit = (int64_t(threshold_) * AreaOf(box) + 0x8000) >> 16;
  if (limit < computed) {
    ComputeGroups(box, AreaOf(box) - computed);
  } else {
    ComputeRect(box);
    MarkComputed(box);
  }
  restore.Unregister();
}

void TPreviewCommand::ComputeGroups(const LongRect& box, int64_t missing) {
  const TileGrid grid(*firstResult_, box);
  // The computed marks alone would not do: MarkComputed sets none with deferred redraw, and later
  // rows would then compute the same tiles again.
  std::vector<bool> done(grid.pieces.size());
  const auto isComputed = [&](int row, int column) {
    return done[size_t(row * grid.columns + column)] ||
           (computedTiles_ != nullptr && computedTiles_->IsMarked(grid.IndexAt(row, column)));
  };
  int64_t remaining = missing;
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      if (isComputed(row, column)) continue;
      // Right across missing tiles of the row, then down while every tile
      // of the next row is missing and the tiles beside that row's ends
      // are computed.
      int right = column;
      while (right + 1 < grid.columns && !isComputed(row, right + 1)) ++right;
      int bottom = row;
      while (bottom + 1 < grid.rows) {
        const int next = bottom + 1;
        bool allMissing = true;
        for (int c = column; c <= right && allMissing; ++c) allMissing = !isComputed(next, c);
        if (!allMissing) break;
        if (column > 0 && !isComputed(next, column - 1)) break;
        if (right + 1 < grid.columns && !isComputed(next, right + 1)) break;
        bottom = next;
      }
      // In a 3 by 3 grid with only the middle tile computed, this gives four groups: the whole top
      // row, the left and right tiles of the middle row one by one, and the whole bottom row. The
      // side tiles do not grow down because the bottom tile beside them is still missing.
      const LongRect group = grid.At(row, column).Union(grid.At(bottom, right));
      {
        const int64_t area = AreaOf(group);
        // The share is taken from what is still missing: with 400 pixels left, a group of 100 gets
        // 0.25, and a following group of 300 gets all of the rest.
        TProgressRange range(remaining > 0 ? double(area) / double(remaining) : 1.0);
        ComputeRect(group);
        remaining -= area;
      }
      // Marking group by group keeps finished groups when a later one fails.
      MarkComputed(group);
      for (int r = row; r <= bottom; ++r)
        for (int c = column; c <= right; ++c) done[size_t(r * grid.columns + c)] = true;
    }
  }
}

void TPreviewCommand::MaskResult(const LongRect& area) { CopyChannelsThroughMask(input_, result_, SelectionPlane(), area); }

// ---- Showing and hiding ----

void TPreviewCommand::ShowRect(const LongRect& area) {
  if (!firstResult_) return;
  const int16_t firstTarget = FirstChannelInMask(ChannelPlanesMask(target_));
  LongRect aligned = area;
  target_[firstTarget]->AlignRectToTiles(aligned);
  FillFromSource(DefersRedraw() ? area : aligned);
  {
    TProgressRange range(kComputeWeight / (kComputeWeight + kSwapWeight));
    ComputeMissing(DefersRedraw() ? area : aligned.Intersect(WorkRect()));
  }
  // Swapping comes last because ComputeMissing hides the tiles around its input area, and a
  // failure there must not bring unfinished tiles into the document.
  SwapTiles(aligned, true);
}

void TPreviewCommand::HideRect(const LongRect& area) {
  if (!firstResult_) return;
  const int16_t firstTarget = FirstChannelInMask(ChannelPlanesMask(target_));
  LongRect aligned = area;
  target_[firstTarget]->AlignRectToTiles(aligned);
  SwapTiles(aligned, false);
}

void TPreviewCommand::SwapTiles(const LongRect& area, bool show) {
  const int16_t firstTarget = FirstChannelInMask(ChannelPlanesMask(target_));
  const TileGrid grid(*target_[firstTarget], area);
  for (size_t i = 0; i < grid.pieces.size(); ++i) {
    // A swap is its own inverse, so repeating it on a tile already in the wanted state would undo
    // it.
    if (shownTiles_->IsMarked(grid.indices[i]) == show) continue;
    LongRect tile;
    // The mark stands for the whole tile, so its full bounds are exchanged even where the grid
    // piece is smaller. PrepareBuffers has filled the part outside the work rectangle with target
    // pixels for this.
    target_[firstTarget]->TileBoundsAt(grid.pieces[i].top, grid.pieces[i].left, tile);
    for (int16_t c = 0; c < kChannelSlotCount; ++c)
      if (result_[c] && target_[c]) result_[c]->SwapRect(target_[c], tile);
    DocumentImage()->InvalidateCompositeRect(tile);
    if (!DefersRedraw()) MarkTouched(tile);
    shownTiles_->SetMarked(grid.indices[i], show);
  }
}
