/*
 * Hands out small numbers for open modules and files by placing each in the first free slot of a
 * fixed table. Freed numbers are used again, and nothing here loads, unloads or closes what a slot
 * holds.
 */
#include "toolbox/ResourceModules.h"

#include <array>

namespace {
std::array<OpenTableSlot, kOpenTableSlots> gSlots;

int16_t TakeSlot(const OpenTableSlot& value) {
  for (int i = 0; i < kOpenTableSlots; ++i) {
    if (gSlots[i].Free()) {
      gSlots[i] = value;
      // Numbers start at 1, which leaves 0 to mean no module.
      return int16_t(i + 1);
    }
  }
  return -1;
}
}  // namespace

void ClearOpenTable() { gSlots.fill(OpenTableSlot{}); }

int16_t RegisterOpenModule(HMODULE module, bool sixteenBit) {
  // A null module would leave the slot looking free.
  if (module == nullptr) return -1;
  return TakeSlot(OpenTableSlot{module, nullptr, sixteenBit});
}

int16_t RegisterOpenFile(HANDLE file) {
  if (file == nullptr) return -1;
  return TakeSlot(OpenTableSlot{nullptr, file, false});
}

void FreeOpenTableSlot(int16_t reference) {
  if (auto* slot = OpenTableEntry(reference)) *slot = OpenTableSlot{};
}

OpenTableSlot* OpenTableEntry(int16_t reference) {
  if (reference < 1 || reference > kOpenTableSlots) return nullptr;
  return &gSlots[reference - 1];
}

int16_t ReferenceOfModule(HMODULE module) {
  // Null would otherwise match a free slot or one that holds a file.
  if (module == nullptr) return 0;
  for (int i = 0; i < kOpenTableSlots; ++i)
    if (gSlots[i].module == module) return int16_t(i + 1);
  return 0;
}

void* GetOpenTableHandle(int16_t reference) {
  OpenTableSlot* slot = OpenTableEntry(reference);
  if (slot == nullptr) return nullptr;
  return slot->module ? static_cast<void*>(slot->module) : slot->file;
}
