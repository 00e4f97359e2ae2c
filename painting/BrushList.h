#pragma once
// The brush list: the application's ordered brushes that every brush tool
// chooses from. Tools keep brush ids; the list turns ids into brushes.
#include <cstdint>
#include <memory>
#include <vector>

class TBrush;

constexpr int32_t kBrushListLimit = 500;

// The id for a brush being made: the next of the counter, or -1 while the
// list is read with its ids (the record then gives it).
int32_t TakeBrushId();
int32_t BrushIdCounter();
void SetBrushIdCounter(int32_t next);
bool ReadingBrushesWithIds();
void SetReadingBrushesWithIds(bool on);

class TBrushList {
 public:
  int32_t Count() const { return int32_t(brushes_.size()); }
  // None for a position outside the list.
  TBrush* BrushAt(int32_t position) const;
  // -1 for an empty list or a negative id; else the first position whose id
  // is at least the wanted one, or the last position; with exact, -1 unless
  // that brush has the id.
  int32_t FindBrushIndex(int32_t id, bool exact) const;
  TBrush* FindBrush(int32_t id, bool exact) const { return BrushAt(FindBrushIndex(id, exact)); }
  void Append(std::unique_ptr<TBrush> brush);
  // Removes and frees the brush at the position (nothing outside the list).
  void Remove(int32_t position);
  void RemoveAll();
  // Moves every brush of the other list, in order, to the end of this one.
  void TakeAll(TBrushList& other);

 private:
  std::vector<std::unique_ptr<TBrush>> brushes_;
};

// The application's list.
TBrushList& GetBrushList();
// Appends the 16 default brushes (to the application's list for none).
void AddDefaultBrushes(TBrushList* list = nullptr);
