/*
 * Finds strings by list and item number. A resource table maps each list to a base, which is
 * loaded on first use and kept in gBases until ForgetStringListBases; base and item together give
 * the id of a string in the first resource library.
 */
#include "toolbox/StringList.h"

#include <map>
#include <optional>

#include "platform/kernel/Resource.h"
#include "toolbox/ResourceManager.h"

namespace {
std::optional<std::map<uint16_t, uint16_t>> gBases;
}

ErrorCode LoadStringListBases() {
  MemoryHandle table = GetResourceByTypeAndId(FourCC("STR#"), kStringListBaseTableId);
  if (table == nullptr) return GetResourceError();
  std::map<uint16_t, uint16_t> bases;
  const uint8_t* p = HandleData(table);
  int32_t size = GetHandleLogicalSize(table);
  auto read16 = [&](int32_t at) { return uint16_t(p[at] | (p[at + 1] << 8)); };
  if (size >= 2) {
    int32_t count = int16_t(read16(0));
    // Stops at the end of the data even if the count promises more, and emplace keeps the first of
    // two entries for one list.
    for (int32_t i = 0; i < count && 2 + i * 4 + 4 <= size; ++i)
      bases.emplace(read16(2 + i * 4), read16(2 + i * 4 + 2));
  }
  // Set even when no entries were read, so only a failed load is tried again.
  gBases = std::move(bases);
  DisposeResourceHandle(table);
  return 0;
}

void ForgetStringListBases() { gBases.reset(); }

int32_t StringListBase(uint16_t list) {
  if (!gBases) LoadStringListBases();
  if (!gBases) return -1;
  auto it = gBases->find(list);
  return it == gBases->end() ? -1 : it->second;
}

void GetIndexedString(uint16_t list, uint16_t item, std::string& out) {
  if (item == 0) return;
  int32_t base = StringListBase(list);
  if (base < 0) {
    // The list is unknown: the caller's string stays.
    NoteResourceError(kResNotFound);
    return;
  }
  // Base 3 and item 7 give id 307.
  uint16_t id = uint16_t(base * 100 + item);
  char buffer[255];
  int n = LoadString(FirstResourceLibrary(), id, buffer, sizeof buffer);
  // A leading byte of 1 marks a string that counts as empty.
  if (n <= 0 || buffer[0] == 0x01)
    out.clear();
  else
    out.assign(buffer, size_t(n));
}

std::string IndexedString(uint16_t list, uint16_t item) {
  std::string text;
  GetIndexedString(list, item, text);
  return text;
}
