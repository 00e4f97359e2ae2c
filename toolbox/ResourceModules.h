#pragma once
// The table of open modules and open data files: 50 slots numbered 1 to 50;
// a slot number is the reference number of what it holds.
#include <cstdint>

#include "platform/kernel/Module.h"
#include "platform/kernel/Sync.h"

constexpr int kOpenTableSlots = 50;

struct OpenTableSlot {
  HMODULE module = nullptr;   // a resource module
  HANDLE file = nullptr;      // an open data file
  bool sixteenBit = false;    // a 16-bit module (none exist on this system)
  bool Free() const { return module == nullptr && file == nullptr; }
};

// Clears every slot.
void ClearOpenTable();
// Takes the first free slot: its number, or -1 when the table is full.
int16_t RegisterOpenModule(HMODULE module, bool sixteenBit = false);
int16_t RegisterOpenFile(HANDLE file);
void FreeOpenTableSlot(int16_t reference);
// The slot of a reference number (1-50), or null.
OpenTableSlot* OpenTableEntry(int16_t reference);
// The reference of a module, or 0 when it is in no slot.
int16_t ReferenceOfModule(HMODULE module);

// The module or file handle held in a slot (null when none).
void* GetOpenTableHandle(int16_t reference);
inline void* GetOpenTableHandleAlt(int16_t reference) { return GetOpenTableHandle(reference); }
