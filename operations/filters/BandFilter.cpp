/*
 * Filters a rectangle of one plane into another by walking it in horizontal bands. RunBandFilter
 * first tries the whole area in a single RunPass; when memory runs short it repeats the work
 * through RunStrips, in narrower and narrower vertical strips. A pass sizes its buffers, allocates
 * them with shrinking bands until they fit, picks the routine for the kind, and then loads,
 * filters and writes back each band. Failures travel through nested FailureFrames: a shortage is
 * answered with less memory use, anything else goes on to the caller.
 */
#include "operations/filters/BandFilter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/CompositeState.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "operations/filters/BandWindow.h"
#include "pixels/BlendSuite.h"
#include "pixels/FilterSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// A kind that asks for more scratch buffers than this makes the pass fail before anything is
// allocated.
constexpr int16_t kMostScratchBuffers = 30;
// Window widths and column counts reach the routines as int16_t, so this is the widest window a
// pass accepts, the neighbourhood's columns included.
constexpr int32_t kWidestWindow = 32767;

// 0 means no cap, and BandFilterAvailableBytes then gives the virtual memory's own figure.
int32_t gMemoryCap = 0;

// Rounds up for a of 0 or more and b above 0: 10 by 4 gives 13 / 4 = 3.
int32_t CeilDivide(int32_t a, int32_t b) { return (a + b - 1) / b; }
// Integer division truncates towards zero, so negative distances are rounded through their
// absolute value. With origin 0 and step 256, x = -5 gives -CeilDivide(5, 256) = -1, hence -256
// and not 0.
int32_t FloorToGrid(int32_t x, int32_t origin, int32_t step) {
  const int32_t d = x - origin;
  return origin + (d >= 0 ? d / step : -CeilDivide(-d, step)) * step;
}
// The mirror case: with origin 0 and step 256, x = -300 gives -(300 / 256) = -1, hence -256, the
// next grid line to the right.
int32_t CeilToGrid(int32_t x, int32_t origin, int32_t step) {
  const int32_t d = x - origin;
  return origin + (d >= 0 ? CeilDivide(d, step) : -((-d) / step)) * step;
}

// All four offsets 0 means that each result pixel depends on its own source pixel alone.
bool EmptyNeighbourhood(const ShortRect& n) { return n.top == 0 && n.left == 0 && n.bottom == 0 && n.right == 0; }

// How a pass computes a band: a routine of the filter suite, or the plain
// copy and the fill of 128 that kinds 17 to 19 use without a neighbourhood.
struct BandRoutine {
  enum Form { kNone, kSlot, kCustomKernel, kCopy, kFill128 } form = kNone;
  int16_t slot = -1;

  // Rows and columns count the pixels to produce; src points at the first of these, and the
  // neighbourhood is reached by offsets around it. The fill ignores src, and kNone writes nothing.
  void Run(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t columns, int16_t srcStride,
           int16_t dstStride) const {
    switch (form) {
      case kSlot:
        reinterpret_cast<FilterKernel*>(CellAt(Suite::kFilter, uint16_t(slot)))(src, dst, rows, columns, srcStride,
                                                                               dstStride);
        break;
      case kCustomKernel:
        filt::ConvolveCustom::Call(src, dst, rows, columns, srcStride, dstStride);
        break;
      case kCopy:
        memo::CopyArea::Call(src, dst, rows, columns, srcStride, dstStride);
        break;
      case kFill128:
        memo::FillArea::Call(dst, rows, columns, dstStride, 128);
        break;
      case kNone:
        break;
    }
  }
};

// Settles the routine once per pass. A blur without reach gives back its source, so kinds 17 and
// 19 become a copy, while the high pass has no difference left to show and becomes flat 128. A
// negative slot leaves the form at kNone, on which RunPass returns without touching the
// destination.
BandRoutine RoutineForKind(int32_t kind, const ShortRect& neighbourhood) {
  BandRoutine routine;
  if (EmptyNeighbourhood(neighbourhood) && (kind == kGaussianKind || kind == kGaussianUnsharpKind)) {
    routine.form = BandRoutine::kCopy;
    return routine;
  }
  if (EmptyNeighbourhood(neighbourhood) && kind == kGaussianHighPassKind) {
    routine.form = BandRoutine::kFill128;
    return routine;
  }
  routine.slot = FilterSlotForKind(kind);
  if (routine.slot < 0) return routine;
  // Checked here so that an unimplemented routine fails before the first band is written.
  if (CellAt(Suite::kFilter, uint16_t(routine.slot)) == &RoutineNotImplemented) FailUnimplemented();
  routine.form = kind == kKernelListKind ? BandRoutine::kCustomKernel : BandRoutine::kSlot;
  return routine;
}

// The scratch buffers of a pass, locked while they live.
class ScratchBuffers {
 public:
  ~ScratchBuffers() { Release(); }
  // Pieces taken from the pool belong to the pool's block, so just their address is kept. Blocks
  // made here enter blocks_ after Lock, which means Release unlocks none that was not locked.
  void Add(int32_t bytes, TReservedBlockPool* pool) {
    if (pool != nullptr) {
      addresses_.push_back(pool->Take(bytes));
      return;
    }
    TRef<TVMBlock> block = NewVMBlock(bytes);
    block->Lock();
    blocks_.push_back(block);
    addresses_.push_back(static_cast<uint8_t*>(block->Address()));
  }
  void Release() {
    for (TRef<TVMBlock>& block : blocks_) block->Unlock();
    blocks_.clear();
    addresses_.clear();
  }
  const std::vector<uint8_t*>& Addresses() const { return addresses_; }

 private:
  std::vector<TRef<TVMBlock>> blocks_;
  std::vector<uint8_t*> addresses_;
};

// One pass over the area with bands of at least `minimumBand` rows.
void RunPass(const FilterChannel& source, const FilterChannel& destination, const LongRect& area, int32_t kind,
             const ShortRect& neighbourhood, const PlaneRef& selectionMask, const FilterParameters& parameters,
             int32_t minimumBand) {
  if (area.IsEmpty()) return;
  const LongRect grow{neighbourhood.top, neighbourhood.left, neighbourhood.bottom, neighbourhood.right};
  // The farthest the source window can reach during the whole pass: the area grown by the
  // neighbourhood on each side.
  const LongRect limit{area.top + grow.top, area.left + grow.left, area.bottom + grow.bottom, area.right + grow.right};
  const int32_t grownRows = grow.bottom - grow.top, grownColumns = grow.right - grow.left;
  const int32_t areaRows = area.bottom - area.top, areaColumns = area.right - area.left;
  const int32_t windowColumns = areaColumns + grownColumns;
  // Raised as a memory shortage although memory may be plentiful: IsMemoryShortage accepts this
  // code, so RunBandFilter answers a window that is too wide by cutting the area into strips.
  if (windowColumns > kWidestWindow) RaiseFailure(kMemFullErr);

  TSourceBandWindow sourceWindow(source, limit);
  TDestBandWindow destinationWindow(destination, grow);

  // The kind's attributes may depend on its parameters. They are handed
  // again before each routine call, so that another filter run while the
  // engine polls cannot leave its own.
  UseFilterParameters(kind, parameters);
  uint8_t kindWindow = 1, kindMasked = 0, unused = 0;
  int16_t scratchCount = 0;
  (void)unused;
  filt::GetKindAttributes::Call(uint8_t(kind), &unused, &kindWindow, &kindMasked, &scratchCount);
  // Any of three things makes the result depend on a mask: the kind itself, a selection mask, or a
  // matte on the destination. The routine's output must then pass through a window of its own
  // before it reaches the tiles.
  const bool masked = kindMasked != 0 || bool(selectionMask) || MatteInForce(destination.matte);
  bool useDestinationWindow = kindWindow != 0 || masked;
  if (scratchCount > kMostScratchBuffers) RaiseFailure(kTooManyScratchBuffersError);
  scratchCount = std::max<int16_t>(scratchCount, 0);

  sourceWindow.SetGeometry(windowColumns);
  destinationWindow.SetGeometry(windowColumns);
  const int32_t alignment = sourceWindow.Alignment(), stride = sourceWindow.Stride();
  const int32_t page = VMPageSize();
  const int32_t sourceBytes = std::max(sourceWindow.BufferBytes(areaRows + grownRows), page);
  // Upper estimate for the whole area as one band, with alignment slack for each further buffer.
  // With alignment 16, 10000 source bytes, a destination window and 2 scratch buffers it is 16 +
  // 20000 - 1 = 20015, plus 2 * 10015, so 40045. It is summed in 64 bits and clamped to INT32_MAX
  // for the call.
  int64_t estimate = useDestinationWindow ? int64_t(alignment) + 2 * int64_t(sourceBytes) - 1 : sourceBytes;
  estimate += int64_t(scratchCount) * (alignment + sourceBytes - 1);
  int32_t reservedBase = 0, reservedSize = 0;
  filt::GetKindExtraSizes::Call(kind, int32_t(std::min<int64_t>(estimate, INT32_MAX)), &reservedBase, &reservedSize);
  // A kind that answers with a size gets one reserved block of that size, from which both windows
  // and the scratch buffers are taken. Such a kind runs with a destination window in every case;
  // otherwise an unmasked kind with scratch buffers writes straight into the tiles.
  const bool ownsMemory = reservedSize > 0;
  if (ownsMemory)
    useDestinationWindow = true;
  else if (kindWindow != 0 && !masked && scratchCount > 0)
    useDestinationWindow = false;

  const bool inPlace = source.plane.Get() == destination.plane.Get();
  // In place, the rows written for one band lie within the reach of the next, so the minimum is
  // raised to the full height and the shortage loop below does not cut the area into smaller
  // bands.
  if (inPlace && grownRows != 0) minimumBand = areaRows;

  const int32_t tileHeight = destination.plane->TileHeight();
  int32_t band = areaRows;
  // Without reserved memory a band starts at one tile height at most, or at the whole area when
  // that is lower than a tile.
  if (!ownsMemory && tileHeight <= areaRows) band = tileHeight;
  const int32_t buffers = scratchCount + 1 + (useDestinationWindow ? 1 : 0);
  // Bytes allowed for one buffer: an equal part of the reserved block, or an equal part of one
  // third of the free memory.
  const int64_t budget =
      ownsMemory ? reservedSize / buffers : int64_t(BandFilterAvailableBytes()) / (3 * int64_t(buffers));
  // The rows that fit after alignment slack. A budget of 1000000 with alignment 16 and stride 1024
  // gives 999985 / 1024 = 976 rows. A tiny budget can give 0 or less, which the minimum on the
  // next line corrects.
  band = int32_t(std::min<int64_t>(band, (budget - alignment + 1) / stride));
  band = std::max(band, minimumBand);
  // Rows are 16-bit counts for the routines.
  band = std::max(1, std::min(band, INT16_MAX - grownRows));

  std::optional<TReservedBlockPool> pool;
  ScratchBuffers scratch;
  // Allocates everything or starts over with a lower band; a partly successful attempt is undone
  // before the next one.
  for (;;) {
    FailureFrame frame;
    if (frame.Try([&] {
          pool.reset();
          if (ownsMemory) pool.emplace(reservedSize);
          TReservedBlockPool* from = pool ? &*pool : nullptr;
          sourceWindow.Allocate(band + grownRows, 0, from);
          if (useDestinationWindow) destinationWindow.Allocate(band + grownRows, page, from);
          const int32_t scratchBytes = std::max(sourceWindow.BufferBytes(band + grownRows), page);
          for (int16_t i = 0; i < scratchCount; ++i) scratch.Add(scratchBytes, from);
        })) {
      frame.Pop();
      break;
    }
    // At the minimum band, or for a failure other than a shortage, the frame is left uncaught, and
    // Pop then passes the failure on to the caller.
    const bool retry = IsMemoryShortage(frame.Error()) && band > minimumBand;
    if (retry) {
      frame.Catch();
      sourceWindow.Release();
      destinationWindow.Release();
      scratch.Release();
      pool.reset();
      // Bands above a tile height drop to the next lower multiple of it, smaller ones lose a
      // tenth. With tiles of 128 rows, 300 becomes 256, then 128, then 115. Each retry is strictly
      // lower, so the loop ends at minimumBand.
      int32_t smaller = tileHeight < band ? (band - 1) / tileHeight * tileHeight : band * 9 / 10;
      band = std::max(std::min(smaller, band - 1), minimumBand);
    }
    frame.Pop();
  }
  for (size_t i = 0; i < scratch.Addresses().size(); ++i)
    filt::SetScratchBuffer::Call(kind, int16_t(i), scratch.Addresses()[i]);

  const BandRoutine routine = RoutineForKind(kind, neighbourhood);
  if (routine.form == BandRoutine::kNone) return;

  for (int32_t top = area.top; top < area.bottom;) {
    PollEventsAndCheckCancel(true);
    const int32_t bottom = std::min(top + band, area.bottom);
    // The fraction is taken of the rows still to do: 300 rows in bands of 128 give 128/300, then
    // 128/172, then 44/44.
    TProgressRange share(double(bottom - top) / double(area.bottom - top));
    const LongRect bandRect{top, area.left, bottom, area.right};
    const LongRect windowRect{top + grow.top, area.left + grow.left, bottom + grow.bottom, area.right + grow.right};
    // Without a destination window the routine runs once for each destination tile piece and
    // writes into the locked tile; all pieces of the band read the same loaded source window.
    if (!useDestinationWindow) {
      {
        TProgressRange load(0.1);
        sourceWindow.Load(windowRect);
      }
      TTileIterator tiles;
      tiles.InitOnPlane(destination.plane.Get(), bandRect.Intersect(destination.plane->Bounds()), false);
      TilePiece piece;
      while (tiles.Next(piece)) {
        PollEventsAndCheckCancel(true);
        TTileWriteLock lock(destination.plane.Get(), piece);
        UseFilterParameters(kind, parameters);
        filt::SetBandOrigin::Call(piece.rect.top, piece.rect.left);
        routine.Run(sourceWindow.At(piece.rect.top, piece.rect.left), lock.Pixels(), piece.rows, piece.columns,
                    sourceWindow.RowStride(), lock.RowStride());
      }
    } else {
      destinationWindow.SetRect(windowRect);
      // Under a matte mask that is 0 throughout, WriteBack would change nothing, so the band is
      // skipped before its source is loaded. The continue bypasses the end of the loop, hence top
      // is advanced here.
      if (destinationWindow.HasMatte() && destinationWindow.BandFullyTransparent(bandRect)) {
        top = bottom;
        continue;
      }
      {
        TProgressRange load(0.1);
        sourceWindow.Load(windowRect);
      }
      {
        TProgressRange run(selectionMask ? 0.8 : 0.9);
        UseFilterParameters(kind, parameters);
        filt::SetBandOrigin::Call(top, area.left);
        routine.Run(sourceWindow.At(top, area.left), destinationWindow.At(top, area.left), int16_t(bottom - top),
                    int16_t(areaColumns), sourceWindow.RowStride(), destinationWindow.RowStride());
      }
      // Must come between the routine and WriteBack: it needs the filtered values in the
      // destination window and the band's source pixels still loaded.
      if (selectionMask) {
        TProgressRange mix(0.5);
        MixWindowsThroughMask(selectionMask, sourceWindow, destinationWindow, bandRect);
      }
      destinationWindow.WriteBack(bandRect);
    }
    top = bottom;
  }
}

// The area in vertical strips of the grid from the origin: whole strips
// first, then the leftover pieces at the two ends, the wider one first.
void RunStrips(const FilterChannel& source, const FilterChannel& destination, const LongRect& area, int32_t kind,
               const ShortRect& neighbourhood, const PlaneRef& selectionMask, const FilterParameters& parameters,
               int32_t minimumBand, int32_t origin, int32_t stripWidth) {
  // With origin 0 and strips of 256, an area from 100 to 900 gives first = 256 and last = 768: two
  // whole strips, then the left piece of 156 columns before the right one of 132.
  const int32_t first = CeilToGrid(area.left, origin, stripWidth);
  const int32_t last = FloorToGrid(area.right, origin, stripWidth);
  auto run = [&](int32_t left, int32_t right) {
    if (left >= right) return;
    RunPass(source, destination, {area.top, left, area.bottom, right}, kind, neighbourhood, selectionMask, parameters,
            minimumBand);
  };
  // The area lies inside one strip: 100 to 200 gives first = 256 and last = 0, so it is run
  // undivided. When first equals last there is no whole strip, just the two end pieces.
  if (first > last) {
    run(area.left, area.right);
    return;
  }
  for (int32_t left = first; left < last; left += stripWidth) run(left, std::min(left + stripWidth, last));
  const int32_t leftPiece = first - area.left, rightPiece = area.right - last;
  if (leftPiece >= rightPiece) {
    run(area.left, first);
    run(last, area.right);
  } else {
    run(last, area.right);
    run(area.left, first);
  }
}

// Runs the body; a memory shortage is caught when `catchable` answers true
// for it. Answers whether the body ended normally.
template <class Body>
bool TryCatchingShortage(Body&& body, bool catchable, ErrorCode& error) {
  FailureFrame frame;
  if (frame.Try(body)) {
    frame.Pop();
    return true;
  }
  error = frame.Error();
  // A failure not caught here leaves through Pop, so false is returned for a caught shortage
  // alone.
  if (catchable && IsMemoryShortage(frame.Error())) frame.Catch();
  frame.Pop();
  return false;
}

}  // namespace

void SetBandFilterMemoryCap(int32_t bytes) { gMemoryCap = std::max(bytes, 0); }

int32_t BandFilterAvailableBytes() {
  const int32_t available = VMAvailableBytes();
  return gMemoryCap > 0 ? std::min(available, gMemoryCap) : available;
}

// RunPass and RunBandFilter retry on these codes and no others; any other failure ends the filter
// at once.
bool IsMemoryShortage(ErrorCode error) {
  return error == kMemFullErr || error == kScratchSpaceFullError || error == kScratchFullErr ||
         error == kSecondaryScratchFullErr;
}

bool RunBandFilter(const FilterChannel& source, const FilterChannel& destination, const LongRect& area, int32_t kind,
                   const ShortRect& neighbourhood, const PlaneRef& selectionMask, const FilterParameters& parameters) {
  if (!source.plane || !destination.plane || area.IsEmpty()) return true;
  // An in-place filter with horizontal reach is never cut into strips.
  if (source.plane.Get() == destination.plane.Get() && neighbourhood.right - neighbourhood.left != 0) {
    RunPass(source, destination, area, kind, neighbourhood, selectionMask, parameters, 1);
    return true;
  }
  const TTiledPlane& plane = *destination.plane;
  // Bands stay at least one tile high in the first attempts, so narrower strips are tried before
  // bands lower than a tile.
  const int32_t minimumBand = std::min<int32_t>(plane.TileHeight(), area.bottom - area.top);
  ErrorCode error = 0;
  if (TryCatchingShortage(
          [&] { RunPass(source, destination, area, kind, neighbourhood, selectionMask, parameters, minimumBand); }, true,
          error))
    return true;

  // Short of memory: vertical strips of whole tile columns, narrower after
  // each shortage.
  LongRect aligned = area;
  plane.AlignRectToTiles(aligned);
  const int32_t tileWidth = plane.TileWidth();
  const int32_t columns = CeilDivide(aligned.right - aligned.left, tileWidth);
  for (int32_t i = 2; columns >= i;) {
    // Strip width in tile columns when the area is divided by i. For 10 columns the widths tried
    // are 5, 4, 3, 2 and 1.
    const int32_t s = CeilDivide(columns, i);
    if (TryCatchingShortage(
            [&] {
              RunStrips(source, destination, area, kind, neighbourhood, selectionMask, parameters, minimumBand,
                        aligned.left, s * tileWidth);
            },
            s >= 2, error))
      return true;
    // Jumps to the first divisor that gives a narrower strip, so no width is tried twice. s is at
    // least 2 here, because a shortage at s = 1 is not caught and leaves the function; the
    // division by s - 1 relies on that.
    const int32_t k = CeilDivide(columns, s - 1);
    i = k < i + 1 ? i + 1 : std::min(k, columns);
  }
  // Only when no strip was narrow enough (an area one tile column wide):
  // bands of one row, strips from the whole width down. A strip one tile
  // column wide that still fails passes its failure on.
  for (int32_t i = 1; i <= columns;) {
    const int32_t s = CeilDivide(columns, i);
    if (TryCatchingShortage(
            [&] {
              RunStrips(source, destination, area, kind, neighbourhood, selectionMask, parameters, 1, aligned.left,
                        s * tileWidth);
            },
            s >= 2, error))
      return true;
    i = CeilDivide(columns, s - 1);
  }
  return false;
}

bool RunAreaFilter(const FilterChannel& source, const FilterChannel& destination, const LongRect& area, int32_t kind,
                   int16_t radius, const PlaneRef& selectionMask, const FilterParameters& parameters) {
  // Radius 2 gives offsets -2 and 2, so each window is 4 rows and 4 columns larger than its band.
  // Radius 0 gives the empty neighbourhood that RoutineForKind treats apart.
  return RunBandFilter(source, destination, area, kind, ShortRect{int16_t(-radius), int16_t(-radius), radius, radius},
                       selectionMask, parameters);
}
