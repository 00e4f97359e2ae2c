/*
 * Keeps a ring of cursor records in one memory block and turns it step by step. MakeCursorRing
 * builds the block once, RingBufferNextSlot advances the current entry stored inside it, and
 * ShowCurrentCursor reads that entry and sets the cursor. The ring functions check the block's
 * size before they read, so a missing or short ring counts as empty.
 */
#include "framework/application/BusyCursorSource.h"

#include <cstring>

#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"

namespace {

constexpr int32_t kCountOffset = 0;
constexpr int32_t kCurrentOffset = 2;
constexpr int32_t kEntriesOffset = 8;

TBusyCursorSource* gBusyCursorSource = nullptr;

template <class T>
T ReadAt(MemoryHandle handle, int32_t offset) {
  // Copying bytes avoids any demand on the alignment of the offset within the block.
  T value{};
  std::memcpy(&value, HandleData(handle) + offset, sizeof value);
  return value;
}

template <class T>
void WriteAt(MemoryHandle handle, int32_t offset, T value) {
  std::memcpy(HandleData(handle) + offset, &value, sizeof value);
}

bool HasRing(MemoryHandle ring) {
  return ring != nullptr && ring->data != nullptr && GetHandleLogicalSize(ring) >= kEntriesOffset;
}

}  // namespace

int16_t CursorRingCount(MemoryHandle ring) { return HasRing(ring) ? ReadAt<int16_t>(ring, kCountOffset) : 0; }

int16_t CursorRingCurrent(MemoryHandle ring) { return HasRing(ring) ? ReadAt<int16_t>(ring, kCurrentOffset) : 0; }

MemoryHandle CursorRingEntry(MemoryHandle ring, int16_t index) {
  if (!HasRing(ring) || index < 0 || index >= CursorRingCount(ring)) return nullptr;
  const int32_t offset = kEntriesOffset + index * int32_t(sizeof(MemoryHandle));
  // The stored count is not enough: the entry must also lie inside the block. With 8-byte handles,
  // entry 1 needs 24 bytes.
  if (offset + int32_t(sizeof(MemoryHandle)) > GetHandleLogicalSize(ring)) return nullptr;
  return ReadAt<MemoryHandle>(ring, offset);
}

MemoryHandle RingBufferNextSlot(MemoryHandle ring) {
  const int16_t count = CursorRingCount(ring);
  if (count <= 0) return nullptr;  // no entry to turn to
  int current = CursorRingCurrent(ring) % count;
  // The remainder keeps the sign in C++. With count 3, a stored -1 becomes 2, and the next entry
  // is 0.
  if (current < 0) current += count;
  current = (current + 1) % count;
  WriteAt<int16_t>(ring, kCurrentOffset, int16_t(current));
  return CursorRingEntry(ring, int16_t(current));
}

TBusyCursorSource::~TBusyCursorSource() {
  // The records go first, because their handles are stored in the ring itself.
  for (int16_t i = 0; i < CursorRingCount(ring_); ++i) DisposeMemoryHandleIfAny(CursorRingEntry(ring_, i));
  DisposeMemoryHandleIfAny(ring_);
  if (gBusyCursorSource == this) gBusyCursorSource = nullptr;
}

MemoryHandle TBusyCursorSource::MakeCursorRing() {
  if (ring_ != nullptr) return ring_;
  MemoryHandle watch = FailIfNull(NewMemoryHandle(int32_t(sizeof(int16_t))));
  WriteAt<int16_t>(watch, 0, kWatchCursorId);
  MemoryHandle ring = NewMemoryHandle(kEntriesOffset + int32_t(sizeof(MemoryHandle)));
  if (ring == nullptr) {
    // Nothing else holds the watch record yet, so it must be freed before the failure leaves this
    // method. ring_ is still null then, and a later call can try again.
    DisposeMemoryHandle(watch);
    RaiseFailure(kMemFullErr, 0);
  }
  WriteAt<int16_t>(ring, kCountOffset, 1);
  WriteAt<int16_t>(ring, kCurrentOffset, 0);
  WriteAt<MemoryHandle>(ring, kEntriesOffset, watch);
  ring_ = ring;
  return ring_;
}

void TBusyCursorSource::ShowCurrentCursor() {
  MemoryHandle record = CursorRingEntry(ring_, CursorRingCurrent(ring_));
  if (record == nullptr || record->data == nullptr || GetHandleLogicalSize(record) < int32_t(sizeof(int16_t))) return;
  SetCursorFromRecord(CursorRecord{ReadAt<int16_t>(record, 0)});
}

TBusyCursorSource* MakeBusyCursorSource() {
  if (gBusyCursorSource == nullptr) gBusyCursorSource = new TBusyCursorSource;
  return gBusyCursorSource;
}

TBusyCursorSource* GetBusyCursorSource() { return gBusyCursorSource; }
