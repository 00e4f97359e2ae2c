/*
 * Sets up filters that read a small neighbourhood and runs them one channel at a time. A setter
 * stores the settings and declares how far the filter reads; FilterOneChannel later hands them to
 * the area, contour or band routines. Settings that would change nothing are answered with a plain
 * copy, and a kernel without weights with a constant fill. Tables, bounds and kernel records are
 * passed by address, so they must stay alive while the routine runs.
 */
#include "operations/filters/KernelFilters.h"

#include <algorithm>
#include <cstring>

#include "operations/filters/AreaFilters.h"
#include "operations/filters/BandFilter.h"
#include "operations/filters/ChannelMattes.h"
#include "toolbox/Fixed.h"

// ---- Kind and table filters ----

void TKindFilterCommand::SetKind(int32_t kind, int16_t radius) {
  kind_ = kind;
  radius_ = radius;
  SetSquareNeighbourhood(radius);
}

// Parameters() is the hook for subclasses: the table filter passes its table's address there,
// while a plain kind passes none.
void TKindFilterCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                          const PlaneRef& selectionMask, int16_t) {
  RunAreaFilter(Source(source), Destination(destination), area, kind_, radius_, selectionMask, Parameters());
}

void FillInversionTable(uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
}

// The ramp divides with truncation: entry 65 gives 255 / 191 = 1, entry 160 gives 96 * 255 / 191 =
// 128, and entry 255 reaches exactly 255.
void FillBlurExceptEdgesTable(uint8_t table[256]) {
  for (int i = 0; i <= 64; ++i) table[i] = 0;
  for (int k = 1; k <= 191; ++k) table[64 + k] = uint8_t(k * 255 / 191);
}

// Inverts in place, so 0 to 64 become 255, entry 160 becomes 127 and entry 255 becomes 0.
void FillSharpenEdgesTable(uint8_t table[256]) {
  FillBlurExceptEdgesTable(table);
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - table[i]);
}

// ---- Trace contour ----

void TContourFilterCommand::SetContour(int16_t level, bool upperEdge) {
  // An unchanged setting returns early and keeps the results already computed.
  if (level == level_ && upperEdge == upper_) return;
  ClearComputed();
  level_ = level;
  upper_ = upperEdge;
  SetSquareNeighbourhood(1);
}

void TContourFilterCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination,
                                             const LongRect& area, const PlaneRef& selectionMask, int16_t) {
  uint8_t table[256];
  FillInversionTable(table);
  // The level goes into one of two slots and -1 marks the other as unused: level 100 on the upper
  // edge gives lower -1, upper 100.
  const int16_t lower = upper_ ? -1 : level_;
  const int16_t upper = upper_ ? level_ : -1;
  RunContourOnChannels(Source(source), Destination(destination), area, lower, upper, table, selectionMask);
}

// ---- Mosaic ----

void TMosaicFilterCommand::SetCellSize(int16_t size) {
  if (size == cell_) return;
  ClearComputed();
  cell_ = size;
  // A negative size is kept in cell_ but must not give a negative neighbourhood.
  SetSquareNeighbourhood(std::max<int16_t>(size, 0));
}

void TMosaicFilterCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination,
                                            const LongRect& area, const PlaneRef& selectionMask, int16_t) {
  // Cells of one pixel or less change nothing, so the channel is copied, still through its mattes.
  if (cell_ <= 1) {
    CopyChannelThroughMattes(Source(source), Destination(destination), area);
    return;
  }
  // Taken from the whole work rectangle, not from the area, so the cells fall in the same places
  // whichever part is computed. It is a member because the filter receives its address.
  const LongRect& work = WorkRect();
  bounds_ = {work.top, work.left, work.bottom, work.right};
  // P1 and P2 the cell size, P3 the work bounds the cells are aligned to.
  RunAreaFilter(Source(source), Destination(destination), area, kMosaicKind, cell_, selectionMask,
                {cell_, cell_, reinterpret_cast<FilterParam>(&bounds_)});
}

// ---- Kernel lists ----

int16_t PowerOfTwoShift(int32_t value) {
  // Widened to 32 bits, so negating -32768 can't overflow. A weight of -8 gives 3, 16384 gives 14,
  // and 0 or 6 gives -1.
  const int32_t magnitude = value < 0 ? -value : value;
  for (int16_t shift = 0; shift <= 14; ++shift)
    if (magnitude == (1 << shift)) return shift;
  return -1;
}

TKernelList::TKernelList(int16_t divisor, int16_t offset) : divisor_(divisor), offset_(offset) {}

void TKernelList::AddKernelWeight(int16_t dy, int16_t dx, int16_t weight) {
  CustomKernelEntry entry{};
  entry.row = dy;
  entry.column = dx;
  entry.weight = weight;
  // The shift describes the magnitude only; the sign stays in the weight.
  entry.shift = PowerOfTwoShift(weight);
  entries_.push_back(entry);
}

ShortRect TKernelList::Bounds() const {
  // Starting from zeros keeps (0, 0) inside: a single entry at row 2, column 3 gives top 0, left
  // 0, bottom 2, right 3.
  ShortRect bounds{0, 0, 0, 0};
  for (const CustomKernelEntry& e : entries_) {
    bounds.top = std::min(bounds.top, e.row);
    bounds.bottom = std::max(bounds.bottom, e.row);
    bounds.left = std::min(bounds.left, e.column);
    bounds.right = std::max(bounds.right, e.column);
  }
  return bounds;
}

// With entries present it returns false and leaves value untouched.
bool TKernelList::Constant(uint8_t& value) const {
  if (!entries_.empty()) return false;
  value = uint8_t(std::clamp<int16_t>(offset_, 0, 255));
  return true;
}

// Rebuilds the record on every call, so weights added since the last one are included. The result
// points into this list and holds until the next call or the list's end.
CustomKernelRecord** TKernelList::RecordHandle() {
  const size_t bytes = sizeof(CustomKernelRecord) + entries_.size() * sizeof(CustomKernelEntry);
  // Whole 64-bit words keep the record aligned; the byte count is rounded up, so 20 bytes take 3
  // words.
  storage_.assign((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
  record_ = reinterpret_cast<CustomKernelRecord*>(storage_.data());
  record_->countMinus1 = int16_t(entries_.size()) - 1;
  record_->scale = divisor_;
  record_->offset = offset_;
  record_->shift = PowerOfTwoShift(divisor_);
  record_->cachedStride = 0;
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!entries_.empty())
    std::memcpy(CustomKernelEntries(record_), entries_.data(), entries_.size() * sizeof(CustomKernelEntry));
  return &record_;
}

void TKernelListFilterCommand::SetKernelList(const KernelListRef& list) {
  // Lists are compared by address. Weights added to the list already set go unnoticed, so pass a
  // new list for a change.
  if (list.Get() == list_.Get()) return;
  ClearComputed();
  list_ = list;
  SetNeighbourhood(list_ ? list_->Bounds() : ShortRect{});
}

void TKernelListFilterCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination,
                                                const LongRect& area, const PlaneRef& selectionMask, int16_t) {
  // No list means a copy, a list without entries a fill with its clamped offset, and anything else
  // the weighted sum.
  uint8_t constant = 0;
  if (!list_) {
    CopyChannelThroughMattes(Source(source), Destination(destination), area);
  } else if (list_->Constant(constant)) {
    FillChannelThroughMask(Source(source), Destination(destination), area, selectionMask, constant);
  } else {
    RunBandFilter(Source(source), Destination(destination), area, kKernelListKind, list_->Bounds(), selectionMask,
                  {reinterpret_cast<FilterParam>(list_->RecordHandle()), 0, 0});
  }
}

// The weights add up to the divisor, so an even area keeps its value: 4 * 100 / 4 = 100.
KernelListRef FourPointAverageList() {
  KernelListRef list(new TKernelList(4, 0));
  for (int16_t dy : {-4, 4})
    for (int16_t dx : {-4, 4}) list->AddKernelWeight(dy, dx, 1);
  return list;
}

void TEmbossFilterCommand::SetEmboss(int16_t angle, int16_t height, int16_t amount) {
  // The fields start at 0, so without the test for a list a first call with 0, 0, 0 would return
  // with none set.
  if (angle == angle_ && height == height_ && amount == amount_ && KernelList()) return;
  angle_ = angle;
  height_ = height;
  amount_ = amount;
  // Degrees to radians in 16.16: the divisor is 180 / pi times 65536, so 45 gives about 0.785.
  const Fixed radians = FixedDivide(int32_t(angle) * 65536, 3754936);
  // Rows count downwards, hence the minus: angle 90 and height 3 give dy -3, dx 0.
  const int16_t dy = int16_t(-FixedRoundToInt(FractMultiply(FixedSine(radians), IntToFixed(height))));
  const int16_t dx = int16_t(FixedRoundToInt(FractMultiply(FixedCosine(radians), IntToFixed(height))));
  // Divisor 100 makes the amount a percentage. The two weights cancel on even areas, which leaves
  // the offset 128.
  KernelListRef list(new TKernelList(100, 128));
  list->AddKernelWeight(int16_t(dy / 2), int16_t(dx / 2), amount);
  // Taking the rest instead of halving again keeps the two points exactly (dy, dx) apart: dy -3
  // gives rows -1 and 2.
  list->AddKernelWeight(int16_t(dy / 2 - dy), int16_t(dx / 2 - dx), int16_t(-amount));
  SetKernelList(list);
}
