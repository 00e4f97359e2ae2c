#pragma once
// The filter list: every filter the Filter menu offers, built-in and
// plug-in, sorted by category and then by name. The list owns its entries.
#include <cstdint>
#include <memory>
#include <vector>

#include "operations/filters/FilterParams.h"

class TFilterList {
 public:
  TFilterList() = default;
  ~TFilterList();
  TFilterList(const TFilterList&) = delete;
  TFilterList& operator=(const TFilterList&) = delete;

  void Append(TFilterParams* entry);
  int32_t Count() const { return int32_t(entries_.size()); }
  TFilterParams* At(int32_t index) const { return entries_[size_t(index)]; }

  // By category, then by name (byte order, letter case counting); an empty
  // category counts as the default category, which sorts after all others.
  void Sort();
  // The first entry whose name equals the text (letter case counting).
  TFilterParams* FindByName(const CountedString& name) const;
  TFilterParams* FindByCommand(CommandNumber command) const;

 private:
  std::vector<TFilterParams*> entries_;
};

// The category texts of the entries without one.
CountedString DefaultFilterCategory();

// The program's list, made by the filter menu's unit at start-up (none
// before).
TFilterList* GlobalFilterList();
void SetGlobalFilterList(TFilterList* list);
