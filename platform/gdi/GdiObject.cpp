/*
 * Owns the GDI objects and gives out handles that name a table slot and its generation. Add fills
 * a slot, Find resolves a handle, and Delete either destroys the object or, while it is selected
 * somewhere, marks it so that the last RemoveSelection does. Slots are reused, and the generation
 * tells an old handle from a new one.
 */
#include "platform/gdi/GdiObject.h"

#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

constexpr uintptr_t kSlotBits = 22;
constexpr uintptr_t kSlotMask = (uintptr_t(1) << kSlotBits) - 1;

struct Slot {
  std::unique_ptr<GdiObject> object;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
  size_t live = 0;

  // At process exit device contexts still open (a window whose painting never
  // ended, a modal dialog up when the program quit) let go of the objects
  // selected into them before those objects are destroyed.
  ~Table() {
    for (Slot& slot : slots)
      if (slot.object != nullptr && slot.object->Kind() == GdiKind::DeviceContext) slot.object.reset();
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

bool Decode(HGDIOBJ handle, size_t& index, uint32_t& generation) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0) return false;
  // Slot numbers are stored plus one. Low bits of 0 wrap to a huge index, which the size test
  // rejects.
  index = (value & kSlotMask) - 1;
  generation = uint32_t(value >> kSlotBits);
  return index < TheTable().slots.size();
}

}  // namespace

void GdiObject::RemoveSelection() {
  if (selections_ > 0) --selections_;
  // This can destroy the object itself, so callers must not touch it afterwards.
  if (selections_ == 0 && deletePending_) GdiHandleTable::Destroy(this);
}

HGDIOBJ GdiHandleTable::Add(std::unique_ptr<GdiObject> object, bool stock) {
  Table& table = TheTable();
  uint32_t index;
  if (!table.free.empty()) {
    index = table.free.back();
    table.free.pop_back();
  } else {
    index = uint32_t(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  // Slot 0 in generation 1 gives 0x400001; the added 1 keeps the slot bits from being 0.
  const uintptr_t value = (uintptr_t(slot.generation) << kSlotBits) | (uintptr_t(index) + 1);
  object->handle_ = reinterpret_cast<HGDIOBJ>(value);
  object->stock_ = stock;
  slot.object = std::move(object);
  ++table.live;
  return slot.object->handle_;
}

GdiObject* GdiHandleTable::Find(HGDIOBJ handle) {
  size_t index;
  uint32_t generation;
  if (!Decode(handle, index, generation)) return nullptr;
  Slot& slot = TheTable().slots[index];
  // An object awaiting deletion is no longer found, though it lives on for the contexts holding
  // it.
  if (slot.generation != generation || !slot.object || slot.object->deletePending_) return nullptr;
  return slot.object.get();
}

bool GdiHandleTable::Delete(HGDIOBJ handle) {
  GdiObject* object = Find(handle);
  if (object == nullptr) return false;
  // Deleting a stock object succeeds without doing anything.
  if (object->stock_) return true;
  if (object->selections_ > 0) {
    object->deletePending_ = true;
    return true;
  }
  Destroy(object);
  return true;
}

void GdiHandleTable::Destroy(GdiObject* object) {
  size_t index;
  uint32_t generation;
  if (!Decode(object->handle_, index, generation)) return;
  Table& table = TheTable();
  Slot& slot = table.slots[index];
  // The object is taken out and destroyed last, with the table already in order, because a dying
  // device context can release objects and so re-enter this function.
  std::unique_ptr<GdiObject> doomed = std::move(slot.object);
  // The generation has 9 bits, keeping handles within 31 bits; after 511 it returns to 1, skipping
  // 0.
  slot.generation = (slot.generation + 1) & uint32_t((uintptr_t(1) << (31 - kSlotBits)) - 1);
  if (slot.generation == 0) slot.generation = 1;
  table.free.push_back(uint32_t(index));
  --table.live;
  doomed.reset();
}

size_t GdiHandleTable::LiveCount() { return TheTable().live; }
