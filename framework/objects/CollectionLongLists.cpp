/*
 * Keeps 32-bit values in element arrays, copied in and out with memcpy. The classes differ in
 * where Insert puts a value: where InsertSorted decides, at the end, or before the first greater
 * one found by a scan.
 */
#include "framework/objects/CollectionLongLists.h"

#include <cstring>

#include "toolbox/Failure.h"

namespace {

int32_t ValueAt(const TElementArray& array, int32_t index) {
  const void* element = array.ElementPtr(index);
  int32_t value = 0;
  if (element != nullptr && index <= array.GetSize()) std::memcpy(&value, element, sizeof value);
  return value;
}

}  // namespace

void TSortedLongList::InitLongList() { InitElementArray(0, 4); }

void TSortedLongList::DeleteAllValues() {
  while (GetSize() > 0) DeleteElementsAt(GetSize(), 1);
}

void TSortedLongList::DeleteAllAndFree() {
  DeleteAllValues();
  Free();
}

int32_t TSortedLongList::At(int32_t index) const { return ValueAt(*this, index); }

void TSortedLongList::DeleteValue(int32_t value) {
  int32_t index = FirstIndexThat([&](int32_t i) { return At(i) == value; });
  if (index != 0) DeleteAt(index);
}

void TSortedLongList::Insert(int32_t value) { InsertSorted(&value); }

void TLongList::Insert(int32_t value) { InsertElementsBefore(GetSize() + 1, &value, 1); }

void TLongArrayC::InitLongArrayC() { InitElementArray(0, 4); }

// Equal values keep their order of arrival: 5 into 2, 5, 9 goes to index 3, before the 9. With
// nothing greater the scan gives 0 and the value goes to the end.
void TLongArrayC::Insert(int32_t value) {
  int32_t index = FirstIndexThat([&](int32_t i) { return At(i) > value; });
  InsertElementsBefore(index == 0 ? GetSize() + 1 : index, &value, 1);
}

int32_t TLongArrayC::At(int32_t index) const { return ValueAt(*this, index); }

void TLongArrayC::PutAt(int32_t index, int32_t value) {
  if (index < 1 || index > GetSize()) FailUnimplemented();
  std::memcpy(ElementPtr(index), &value, sizeof value);
}

void TLongArrayC::DeleteValue(int32_t value) {
  int32_t index = IndexOf(value);
  if (index != 0) DeleteElementsAt(index, 1);
}

int32_t TLongArrayC::IndexOf(int32_t value) const {
  return FirstIndexThat([&](int32_t i) { return At(i) == value; });
}

// Appending ignores the ascending order that Insert counts on: with 9, 2 stored, Insert of 5 stops
// at the 9 and gives 5, 9, 2.
void TLongArrayD::Append(int32_t value) { InsertElementsBefore(GetSize() + 1, &value, 1); }

void TLongArrayD::AtPut(int32_t index, int32_t value) { PutAt(index, value); }

void TLongArrayD::InsertBefore(int32_t index, int32_t value) {
  InsertElementsBefore(index, &value, 1);
}

// 0 may also be a stored value; testing GetSize beforehand tells the two apart.
int32_t TLongArrayD::PopLast() {
  if (GetSize() == 0) return 0;
  int32_t value = At(GetSize());
  DeleteElementsAt(GetSize(), 1);
  return value;
}
