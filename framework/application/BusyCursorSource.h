#pragma once
// The busy-cursor source: made by the application at start-up, it builds the
// ring of busy cursors that the progress service turns while an operation
// runs, and shows the ring's current cursor.
//
// A cursor ring is a relocatable block: int16 count, int16 current entry,
// then count handles of cursor records (each record's first int16 is a
// cursor id).
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "toolbox/Memory.h"

int16_t CursorRingCount(MemoryHandle ring);
int16_t CursorRingCurrent(MemoryHandle ring);
MemoryHandle CursorRingEntry(MemoryHandle ring, int16_t index);
// Moves the ring on to (current + 1) modulo count and answers that entry;
// null for no ring or an empty one.
MemoryHandle RingBufferNextSlot(MemoryHandle ring);

class TBusyCursorSource : public TBaseObject {
 public:
  ~TBusyCursorSource() override;

  // The ring of the watch: one entry, cursor id 357, current entry 0. The
  // source keeps it (freed with the source). -108 when memory runs out.
  virtual MemoryHandle MakeCursorRing();
  // Shows the ring's current cursor record (nothing before there is a ring).
  virtual void ShowCurrentCursor();

  MemoryHandle Ring() const { return ring_; }

 private:
  MemoryHandle ring_ = nullptr;
};

// The application's source: made once, kept for the run.
TBusyCursorSource* MakeBusyCursorSource();
TBusyCursorSource* GetBusyCursorSource();
