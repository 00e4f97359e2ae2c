/*
 * Owns the application's brushes in order, and the counter that numbers new ones. Positions change
 * as brushes are removed, so lookups go from an id to a position and then to the brush. Pointers
 * handed out stay owned by the list and end with the brush's removal.
 */
#include "painting/BrushList.h"

#include "painting/BrushTip.h"
#include "painting/ComputedBrush.h"

namespace {
int32_t gNextBrushId = 0;
bool gReadingWithIds = false;
}  // namespace

int32_t TakeBrushId() { return gReadingWithIds ? -1 : gNextBrushId++; }
int32_t BrushIdCounter() { return gNextBrushId; }
void SetBrushIdCounter(int32_t next) { gNextBrushId = next; }
bool ReadingBrushesWithIds() { return gReadingWithIds; }
void SetReadingBrushesWithIds(bool on) { gReadingWithIds = on; }

TBrush* TBrushList::BrushAt(int32_t position) const {
  if (position < 0 || position >= Count()) return nullptr;
  return brushes_[size_t(position)].get();
}

int32_t TBrushList::FindBrushIndex(int32_t id, bool exact) const {
  if (brushes_.empty() || id < 0) return -1;
  // Starting from the last position gives the answer when no id is large enough. With ids 2, 5 and
  // 9, looking for 6 finds position 2 and so does 20; with exact, both give -1.
  int32_t found = Count() - 1;
  for (int32_t i = 0; i < Count(); ++i)
    if (brushes_[size_t(i)]->Id() >= id) {
      found = i;
      break;
    }
  if (exact && brushes_[size_t(found)]->Id() != id) return -1;
  return found;
}

void TBrushList::Append(std::unique_ptr<TBrush> brush) { brushes_.push_back(std::move(brush)); }

void TBrushList::Remove(int32_t position) {
  if (position < 0 || position >= Count()) return;
  brushes_.erase(brushes_.begin() + position);
}

void TBrushList::RemoveAll() { brushes_.clear(); }

void TBrushList::TakeAll(TBrushList& other) {
  for (auto& brush : other.brushes_) brushes_.push_back(std::move(brush));
  other.brushes_.clear();
}

TBrushList& GetBrushList() {
  static TBrushList list;
  return list;
}

void AddDefaultBrushes(TBrushList* list) {
  struct Default {
    int16_t diameter, hardness;
  };
  static constexpr Default kDefaults[] = {{1, 100},  {3, 100},  {5, 100},  {9, 100}, {13, 100}, {19, 100},
                                          {5, 0},    {9, 0},    {13, 0},   {17, 0},  {21, 0},   {27, 0},
                                          {35, 0},   {45, 0},   {65, 0},   {100, 0}};
  TBrushList& target = list != nullptr ? *list : GetBrushList();
  // The full set is made before the first brush is appended, so a failure on the way adds none to
  // the target.
  std::vector<std::unique_ptr<TBrush>> made;
  for (const Default& d : kDefaults) made.push_back(NewComputedBrush(d.diameter, d.hardness));
  for (auto& brush : made) target.Append(std::move(brush));
}
