// Region growing for the magic wand and Grow and Similar: border marks,
// growth steps and the scan-line flood fill over a bounded span stack.
#include <algorithm>
#include <cstring>

#include "pixels/CoreSuite.h"
#include "pixels/SelectionSuite.h"
#include "pixels/SelectionSuiteParts.h"

namespace {

// The routines below test marks for equality with these three values, so any other byte acts as a
// wall that is neither seeded nor filled.
constexpr uint8_t kCandidate = 127;
constexpr uint8_t kSeed = 254;
constexpr uint8_t kFilled = 255;

inline bool Selected(uint8_t value) { return value >= 128; }

// Border marks decide on the mask as it was, so a mark never spreads.
void MarkBordersVertical(uint8_t* mask, int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  for (int16_t x = 0; x < columns; ++x) {
    uint8_t* p = mask + x;
    // Holds what the row above was before this pass touched it. A column of 0, 200, 0, 0 becomes
    // 128, 200, 128, 0: the third mark does not count as selected for the fourth.
    bool above = false;
    for (int16_t y = 0; y < rows; ++y, p += stride) {
      const bool here = Selected(*p);
      const bool below = y + 1 < rows && Selected(p[stride]);
      // An unselected byte is at most 127, so the sum stays within 255 and the old value survives
      // in the low seven bits.
      if (!here && (above || below)) *p = uint8_t(*p + 128);
      above = here;
    }
  }
}

// Same scheme along the rows. Run after the vertical pass on the same mask, it takes that pass's
// marks for selected bytes.
void MarkBordersHorizontal(uint8_t* mask, int16_t rows, int16_t columns, int32_t stride) {
  RoutineEntry();
  for (int16_t y = 0; y < rows; ++y, mask += stride) {
    bool left = false;
    for (int16_t x = 0; x < columns; ++x) {
      const bool here = Selected(mask[x]);
      const bool right = x + 1 < columns && Selected(mask[x + 1]);
      if (!here && (left || right)) mask[x] = uint8_t(mask[x] + 128);
      left = here;
    }
  }
}

// One growth pass. A source pixel above the threshold turns at most one candidate into a seed, so
// it may take several calls to use up its neighbours. False means no such pixel has a candidate
// left on or directly beside it.
bool GrowStep(const uint8_t* source, uint8_t* marks, int16_t rows, int16_t columns, int16_t sourceStride,
              int16_t marksStride, uint8_t threshold) {
  RoutineEntry();
  bool changed = false;
  for (int16_t y = 0; y < rows; ++y) {
    const uint8_t* s = source + int32_t(y) * sourceStride;
    uint8_t* m = marks + int32_t(y) * marksStride;
    for (int16_t x = 0; x < columns; ++x) {
      if (s[x] <= threshold) continue;
      // Own mark, right, left, below, above: the first candidate is reached.
      uint8_t* order[5] = {m + x, x + 1 < columns ? m + x + 1 : nullptr, x > 0 ? m + x - 1 : nullptr,
                           y + 1 < rows ? m + x + marksStride : nullptr, y > 0 ? m + x - marksStride : nullptr};
      for (uint8_t* mark : order)
        if (mark != nullptr && *mark == kCandidate) {
          *mark = kSeed;
          changed = true;
          break;
        }
    }
  }
  return changed;
}

// Bits run from the high end of each byte: bit 10 is in byte 1 under mask 0x20.
inline bool BitAt(const uint8_t* bits, int32_t i) { return (bits[i >> 3] & (0x80 >> (i & 7))) != 0; }

// Turns candidates whose bit is set into seeds. The step is the distance between marks, so a row
// stride walks down a column while the bits stay packed.
void MarkFromBits(uint8_t* marks, const uint8_t* bits, int16_t count, int16_t step) {
  RoutineEntry();
  for (int16_t i = 0; i < count; ++i) {
    uint8_t& mark = marks[int32_t(i) * step];
    if (mark == kCandidate && BitAt(bits, i)) mark = kSeed;
  }
}

// Sets the destination bit of each filled mark whose own and adjoining source bits are all clear,
// and returns true only if a bit was newly set. Past either end a neighbour counts as clear.
bool MarkIsolatedBits(const uint8_t* marks, const uint8_t* source, uint8_t* destination, int16_t count,
                      int16_t step) {
  RoutineEntry();
  bool set = false;
  for (int16_t i = 0; i < count; ++i) {
    if (marks[int32_t(i) * step] != kFilled || BitAt(destination, i)) continue;
    if ((i > 0 && BitAt(source, i - 1)) || BitAt(source, i) || (i + 1 < count && BitAt(source, i + 1))) continue;
    destination[i >> 3] |= uint8_t(0x80 >> (i & 7));
    set = true;
  }
  return set;
}

// ---------------------------------------------------------------------------
// Flood fill

struct Span {
  // Columns first to last, both included, are to be searched in this row; direction is the row
  // step, 1 or -1, by which the fill arrived.
  int16_t row;
  int16_t first;
  int16_t last;
  int16_t direction;
  int32_t offset;  // of the span's first mark
};
static_assert(sizeof(Span) == sele::kFloodSpanBytes);

// Last-in, first-out store in the caller's memory. Entries go through memcpy, so that memory needs
// no alignment, but it must outlive the stack.
class SpanStack {
 public:
  // Without room for one entry the stack uses one of its own.
  SpanStack(void* memory, int32_t bytes, uint8_t* marks, int32_t stride)
      : memory_(static_cast<uint8_t*>(memory)),
        capacity_(memory == nullptr ? 0 : bytes / sele::kFloodSpanBytes),
        marks_(marks),
        stride_(stride) {
    if (capacity_ < 1) {
      memory_ = own_;
      capacity_ = 1;
    }
  }

  bool Empty() const { return count_ == 0; }
  bool Overflowed() const { return overflowed_; }
  void ClearOverflow() { overflowed_ = false; }

  void Push(int16_t row, int16_t first, int16_t last, int16_t direction) {
    const Span span{row, first, last, direction, int32_t(row) * stride_ + first};
    if (count_ >= capacity_) {
      // Full: what is pending becomes seeds for the next scan.
      overflowed_ = true;
      // Dropping the entries loses nothing, as their open candidates turn into seeds that a scan
      // finds again. With room for two, the third push seeds both pending spans and becomes the
      // sole entry.
      for (int32_t i = 0; i < count_; ++i) Seed(At(i));
      count_ = 0;
    }
    std::memcpy(memory_ + size_t(count_) * sele::kFloodSpanBytes, &span, sizeof span);
    ++count_;
  }

  // Call only after Empty returned false, since the count is not checked here.
  Span Pop() { return At(--count_); }

 private:
  Span At(int32_t i) const {
    Span span;
    std::memcpy(&span, memory_ + size_t(i) * sele::kFloodSpanBytes, sizeof span);
    return span;
  }
  void Seed(const Span& span) {
    uint8_t* m = marks_ + span.offset;
    for (int32_t x = 0; x <= span.last - span.first; ++x)
      if (m[x] == kCandidate) m[x] = kSeed;
  }

  uint8_t* memory_;
  int32_t capacity_;
  uint8_t* marks_;
  int32_t stride_;
  int32_t count_ = 0;
  bool overflowed_ = false;
  uint8_t own_[sele::kFloodSpanBytes] = {};
};

// Fills four-connected regions of candidates: runs spread along a row and pass to the rows above
// and below, never diagonally.
class FloodFill {
 public:
  FloodFill(uint8_t* marks, int16_t rows, int16_t columns, int32_t stride, SpanStack& stack)
      : marks_(marks), rows_(rows), columns_(columns), stride_(stride), stack_(stack) {}

  bool Filled() const { return filled_; }
  const ShortRect& Bounds() const { return bounds_; }

  void Start(int16_t row, int16_t column) {
    // Fill accepts candidates only, so the seed has to become one first.
    Row(row)[column] = kCandidate;
    // The first seed sets the bounds, bottom and right exclusive; later runs only widen them.
    if (!filled_) bounds_ = {row, column, int16_t(row + 1), int16_t(column + 1)};
    if (row + 1 < rows_) stack_.Push(int16_t(row + 1), column, column, 1);
    // Pushed last, the seed's own row is popped first even if this push overflows. Each start
    // therefore fills at least one mark, which is why the repeated scans come to an end.
    stack_.Push(row, column, column, -1);
    while (!stack_.Empty()) Fill(stack_.Pop());
  }

 private:
  uint8_t* Row(int32_t row) const { return marks_ + row * stride_; }

  // Takes wide integers because callers pass rows and columns one step outside the area; those and
  // empty spans are dropped here.
  void Push(int32_t row, int32_t first, int32_t last, int16_t direction) {
    if (row < 0 || row >= rows_ || first > last) return;
    stack_.Push(int16_t(row), int16_t(first), int16_t(last), direction);
  }

  // Fills the runs of candidates the span touches and goes on from them.
  void Fill(const Span& span) {
    uint8_t* m = Row(span.row);
    for (int32_t x = span.first; x <= span.last; ++x) {
      if (m[x] != kCandidate) continue;
      int32_t a = x, b = x;
      while (a > 0 && m[a - 1] == kCandidate) --a;
      while (b + 1 < columns_ && m[b + 1] == kCandidate) ++b;
      // Filling before pushing keeps later spans from finding this run again.
      std::memset(m + a, kFilled, size_t(b - a + 1));
      filled_ = true;
      bounds_.top = std::min<int16_t>(bounds_.top, span.row);
      bounds_.bottom = std::max<int16_t>(bounds_.bottom, int16_t(span.row + 1));
      bounds_.left = std::min<int16_t>(bounds_.left, int16_t(a));
      bounds_.right = std::max<int16_t>(bounds_.right, int16_t(b + 1));
      Push(span.row + span.direction, a, b, span.direction);
      // What reaches past the span goes back the other way as well.
      Push(span.row - span.direction, a, span.first - 1, int16_t(-span.direction));
      // For a span of 4 to 6 and a run of 2 to 9, columns 2 to 9 go onward, while 2 to 3 and 7 to
      // 9 go back. Columns 4 to 6 are left out, as the span came from there.
      Push(span.row - span.direction, span.last + 1, b, int16_t(-span.direction));
      x = b;
    }
  }

  uint8_t* marks_;
  int16_t rows_;
  int16_t columns_;
  int32_t stride_;
  SpanStack& stack_;
  bool filled_ = false;
  ShortRect bounds_{};
};

bool FloodFillMarks(uint8_t* marks, int16_t rows, int16_t columns, int32_t stride, ShortRect* bounds,
                    void* stackMemory, int32_t stackBytes) {
  RoutineEntry();
  SpanStack stack(stackMemory, stackBytes, marks, stride);
  FloodFill fill(marks, rows, columns, stride, stack);
  // Seeds made by an overflow may lie behind the scan position, so the whole area is scanned again
  // until a scan passes without overflow.
  do {
    stack.ClearOverflow();
    for (int16_t y = 0; y < rows; ++y) {
      uint8_t* m = marks + int32_t(y) * stride;
      for (int16_t x = 0; x < columns; ++x)
        if (m[x] == kSeed) fill.Start(y, x);
    }
  } while (stack.Overflowed());
  if (bounds != nullptr) *bounds = fill.Bounds();
  return fill.Filled();
}

}  // namespace

void InstallSelectionRegionRoutines() {
  sele::MarkBordersVertical::Install(&MarkBordersVertical);
  sele::MarkBordersHorizontal::Install(&MarkBordersHorizontal);
  sele::GrowStep::Install(&GrowStep);
  sele::MarkFromBits::Install(&MarkFromBits);
  sele::MarkIsolatedBits::Install(&MarkIsolatedBits);
  sele::FloodFillMarks::Install(&FloodFillMarks);
}
