/*
 * Adds noise, diffuses and removes dust. The first two share random tables: InitTables allocates
 * them, PrepareTables fills each one when a channel first needs it, and the area filter reads them
 * by address. One long row table serves all rows, and a start table gives each row its own place
 * in it. Dust removal uses no tables: it takes the median of each channel, then compares all
 * channels together in FinishChannels and puts back pixels that changed too little.
 */
#include "operations/filters/NoiseFilters.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imagedata/CompositeChannels.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/filters/AreaFilters.h"
#include "operations/filters/BandFilter.h"
#include "operations/filters/ChannelMattes.h"
#include "operations/filters/FilterSettings.h"
#include "toolbox/ProgressPolling.h"

// ---- The tables ----

void TNoiseTableFilterCommand::InitTables(TView* view, TBuiltInFilterParams& descriptor, int16_t elementSize,
                                          int32_t requestedLength, int16_t minimumStep, bool perChannel) {
  Initialize(view, descriptor);
  // From here on a failure frees what was allocated so far; the cleanup is unregistered once
  // everything is in place.
  FailureCleanup freeIt([&] { Free(); });
  int32_t power = 1;
  while (power <= requestedLength) power *= 2;
  // The largest power of two not above the request: 1000 gives 512, 1024 gives 1024. The request
  // must be at least 1, or the length becomes 0, and below 2^30, or the doubling overflows.
  length_ = power / 2;
  minimumStep_ = minimumStep;
  perChannel_ = perChannel;
  const LongRect& work = WorkRect();
  bounds_ = {work.top, work.left, work.bottom, work.right};
  // Counts in 32 bits: the table length and a wide work rectangle together
  // pass what 16 bits hold.
  rowEntries_ = length_ + (work.right - work.left);
  // One start for each row of the work rectangle.
  startEntries_ = work.bottom - work.top;
  sharedIndex_ = FirstChannelInMask(TargetMask());
  // Without a target channel there is nothing to share a table for, and the setup stops with a
  // failure that carries no error.
  if (sharedIndex_ >= kChannelSlotCount) RaiseFailure(kNoErr);
  // The minimum of one byte covers an empty work rectangle. The blocks are locked because their
  // addresses are handed to the filters.
  rowTable_ = NewVMBlock(std::max(1, elementSize * rowEntries_));
  rowTable_->Lock();
  const int32_t startBytes = std::max(1, 2 * startEntries_);
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    // Per channel, each target gets a start table; otherwise only the first target does, and the
    // channels share it.
    if (perChannel ? !ChannelInMask(c, TargetMask()) : c != sharedIndex_) continue;
    startTables_[size_t(c)] = NewVMBlock(startBytes);
    startTables_[size_t(c)]->Lock();
  }
  // The blocks have no contents yet; PrepareTables fills them on first use.
  rowReady_ = false;
  startFilled_.fill(false);
  ClearComputed();
  freeIt.Unregister();
}

// Gives null when the channel has no table, whereas PrepareTables falls back to the shared one.
const int16_t* TNoiseTableFilterCommand::StartTable(int16_t channel) const {
  const TRef<TVMBlock>& block = startTables_[size_t(TableIndex(channel))];
  return block ? static_cast<const int16_t*>(block->Address()) : nullptr;
}

// A start of at most length_ - 1 keeps every row inside the row table: with length 512 and width
// 300 there are 812 entries, and the last one read is 511 + 299 = 810.
void TNoiseTableFilterCommand::FillStartTable(int16_t* table, int32_t entries) {
  filt::RandomSpacedValues::Call(table, entries, uint16_t(length_ - 1), minimumStep_);
}

// Tables filled once are kept for later calls, so an area computed in pieces sees one consistent
// pattern.
FilterParameters TNoiseTableFilterCommand::PrepareTables(int16_t channel) {
  int16_t index = TableIndex(channel);
  // A channel without a table of its own (one that joined the targets
  // later) reads the shared one.
  if (!startTables_[size_t(index)]) index = sharedIndex_;
  if (!rowReady_) {
    FillRowTable(static_cast<uint8_t*>(rowTable_->Address()), rowEntries_);
    // Marked before the poll, so that a cancel there does not discard a finished table.
    rowReady_ = true;
    PollEventsAndCheckCancel(true);
  }
  if (!startFilled_[size_t(index)]) {
    FillStartTable(static_cast<int16_t*>(startTables_[size_t(index)]->Address()), startEntries_);
    // Set before polling, for the same reason as the row table's flag.
    startFilled_[size_t(index)] = true;
    PollEventsAndCheckCancel(true);
  }
  // The filter gets bare addresses, so the blocks and bounds_ must stay in place until it returns.
  return {reinterpret_cast<FilterParam>(rowTable_->Address()),
          reinterpret_cast<FilterParam>(startTables_[size_t(index)]->Address()),
          reinterpret_cast<FilterParam>(&bounds_)};
}

// ---- Add noise ----

void TAddNoiseCommand::SetNoise(int16_t amount, int16_t distribution, bool monochromatic) {
  if (amount == amount_ && distribution == distribution_ && monochromatic == monochromatic_) return;
  // Amount and distribution are built into the row table's values, so a change must have it filled
  // again.
  RowTableStale();
  ClearComputed();
  amount_ = amount;
  distribution_ = distribution;
  monochromatic_ = monochromatic;
  SetPerChannel(!monochromatic);
}

void TAddNoiseCommand::FillRowTable(uint8_t* table, int32_t entries) {
  // The values are 16 bits wide, so InitTables must have been given an element size of at least 2.
  auto* values = reinterpret_cast<int16_t*>(table);
  // Zero noise is written directly, without calling a random routine.
  if (amount_ == 0) {
    std::fill_n(values, entries, int16_t(0));
  } else if (distribution_ == kGaussianNoise) {
    filt::GaussianNoise::Call(values, entries, amount_);
  } else {
    filt::RandomOffsets::Call(values, entries, amount_);
  }
}

void TAddNoiseCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                        const PlaneRef& selectionMask, int16_t channel) {
  // In Lab, channels 1 and 2 hold the colour. Copying them unchanged leaves the noise in the
  // lightness alone.
  if (monochromatic_ && Document()->Mode() == kModeLab && (channel == 1 || channel == 2)) {
    CopyChannelThroughMattes(Source(source), Destination(destination), area);
    return;
  }
  RunAreaFilter(Source(source), Destination(destination), area, kAddNoiseKind, 0, selectionMask,
                PrepareTables(channel));
}

// Changes the current filter settings only; a command takes the value through SetNoise.
void SetAddNoiseMonochrome(bool on) { CurrentFilterSettings().noiseMonochromatic = on ? 1 : 0; }

// ---- Diffuse ----

void TDiffuseCommand::SetMode(int16_t mode) {
  // The mode only selects the filter kind, so the random tables stay valid.
  if (mode == mode_) return;
  ClearComputed();
  mode_ = mode;
}

// Directions take one byte an entry, unlike the 16-bit noise values.
void TDiffuseCommand::FillRowTable(uint8_t* table, int32_t entries) { filt::RandomDirections::Call(table, entries); }

void TDiffuseCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                       const PlaneRef& selectionMask, int16_t channel) {
  // Modes other than 2 and 3 use the plain kind.
  const int32_t kind = mode_ == 2 ? kDiffuseDarkenKind : mode_ == 3 ? kDiffuseLightenKind : kDiffuseKind;
  RunAreaFilter(Source(source), Destination(destination), area, kind, 1, selectionMask, PrepareTables(channel));
}

// ---- Dust and scratches ----

void TDeDustCommand::SetDust(int16_t radius, int16_t threshold) {
  if (radius == radius_ && threshold == threshold_) return;
  ClearComputed();
  radius_ = radius;
  threshold_ = threshold;
  SetSquareNeighbourhood(radius);
}

// The median runs without the selection mask, because FinishChannels applies the selection itself
// and needs the unmasked result.
void TDeDustCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                      const PlaneRef&, int16_t) {
  RunMedianFilter(Source(source), Destination(destination), area, radius_, PlaneRef());
}

// Needs the medians of all channels, so it must run after the last FilterOneChannel. A pixel is
// kept or put back in all channels alike, which avoids colour shifts from restoring only some.
void TDeDustCommand::FinishChannels(const LongRect& area) {
  ChannelPlanes& input = InputPlanes();
  const ChannelPlanes& result = ResultPlanes();
  std::vector<int16_t> channels;
  for (int16_t c = 0; c < kChannelSlotCount; ++c)
    if (result[c] && input[c]) channels.push_back(c);
  if (channels.empty()) return;
  uint8_t table[256];
  // 255 means put the source back. With threshold 10 a change of 10 is undone and one of 11 stays.
  for (int d = 0; d < 256; ++d) table[d] = d <= threshold_ ? 255 : 0;
  const PlaneRef mask = Masked() ? SelectionPlane() : PlaneRef();
  // Partly selected pixels take the median in part, as under every filter;
  // what is compared with the source below is that mixed result.
  if (mask) CopyChannelsThroughMask(input, result, mask, area);
  // The first channel's plane sets the tiles, and the same pieces are then used to lock the other
  // channels.
  const PlaneRef& first = result[channels.front()];
  TTileIterator tiles;
  tiles.InitOnPlane(first.Get(), area.Intersect(first->Bounds()), false);
  TilePiece piece;
  std::vector<uint8_t> largest, weights;
  while (tiles.Next(piece)) {
    PollEventsAndCheckCancel(true);
    const size_t width = size_t(piece.columns), count = width * size_t(piece.rows);
    // The largest change of any channel at each pixel.
    largest.assign(count, 0);
    for (int16_t c : channels) {
      TTileReadLock from(input[c].Get(), piece);
      TTileReadLock to(result[c].Get(), piece);
      const uint8_t* s = from.Pixels();
      const uint8_t* r = to.Pixels();
      for (int y = 0; y < piece.rows; ++y, s += from.RowStride(), r += to.RowStride())
        for (size_t x = 0; x < width; ++x) {
          uint8_t& m = largest[size_t(y) * width + x];
          m = std::max<uint8_t>(m, uint8_t(std::abs(int(r[x]) - int(s[x]))));
        }
    }
    // Unselected pixels count as unchanged: the change of the mixed result
    // is weighed by the selection once more.
    if (mask) {
      // Pixels beyond the mask's bounds keep weight 0 and so count as unselected.
      weights.assign(count, 0);
      const LongRect inside = piece.rect.Intersect(mask->Bounds());
      if (!inside.IsEmpty()) {
        // The mask's rows are copied out tightly packed, so their stride is the width of the
        // overlap, not of the piece.
        std::vector<uint8_t> rows(size_t(inside.right - inside.left) * size_t(inside.bottom - inside.top));
        CopyPlaneRowsOut(*mask, inside, rows.data(), inside.right - inside.left);
        for (int32_t v = inside.top; v < inside.bottom; ++v)
          for (int32_t h = inside.left; h < inside.right; ++h)
            weights[size_t(v - piece.rect.top) * width + size_t(h - piece.rect.left)] =
                rows[size_t(v - inside.top) * size_t(inside.right - inside.left) + size_t(h - inside.left)];
      }
      // Adding 127 rounds to nearest. A median change of 40 at selection 128 is about 20 after
      // mixing, and (20 * 128 + 127) / 255 = 10 here, so threshold 10 puts the source back.
      for (size_t i = 0; i < count; ++i) largest[i] = uint8_t((largest[i] * weights[i] + 127) / 255);
    }
    // The buffer turns from changes into put-back flags, either 0 or 255.
    for (uint8_t& m : largest) m = table[m];
    // A second pass over the channels, since the flags are final only after every channel has been
    // compared.
    for (int16_t c : channels) {
      TTileReadLock from(input[c].Get(), piece);
      TTileWriteLock to(result[c].Get(), piece);
      const uint8_t* s = from.Pixels();
      uint8_t* r = to.Pixels();
      for (int y = 0; y < piece.rows; ++y, s += from.RowStride(), r += to.RowStride())
        for (size_t x = 0; x < width; ++x)
          if (largest[size_t(y) * width + x] >= 128) r[x] = s[x];
    }
  }
}
