#pragma once
// Bringing a VM block's page into memory and locking it. Every path to a
// block's bytes (tile locks, whole-block work of tile tables, VM buffers)
// takes these steps, each only from the state before it:
//   assign  (pending -> assigned): the block gets a page buffer, pinned so
//           that nothing takes it while the others are loaded;
//   request (-> requested): for writing, a buffer that holds only a uniform
//           value becomes memory filled with it; a block whose data is on
//           scratch joins the open read batch;
//   wait    (-> in memory): during a long operation it polls (for cancel,
//           when the access allows it), then a uniform buffer is filled with
//           its value and a read in flight is waited for;
//   lock    (-> locked): the memory is locked; for writing, a queued write of
//           the old contents is settled and the block is marked changed.
// Tile locks run the steps over all their blocks so that the reads go out in
// one batch; TBlockMemory runs them for one block at once.
#include <cstdint>

#include "imagedata/VMRoutines.h"
#include "toolbox/Failure.h"

enum class BlockAccessState : uint8_t {
  kPending = 0,
  kAssigned = 1,
  kRequested = 2,
  kInMemory = 3,
  kLocked = 4,
};

class VMBlockAccess {
 public:
  VMBlockAccess() = default;
  // Pending; when the block has a page buffer already it is assigned and,
  // unless its data must still come from scratch, taken on as far as no I/O
  // is needed (a read in flight is left requested). With mayCancel the wait
  // step raises the cancel failure when the user cancels.
  VMBlockAccess(VMBlockId id, bool write, bool mayCancel);

  VMBlockId Block() const { return id_; }
  bool IsWrite() const { return write_; }
  BlockAccessState State() const { return state_; }
  bool HasBuffer() const;

  void Assign();
  // True when the block's data is on scratch and a read batch must be open.
  bool NeedsRead() const;
  void Request();
  void Wait();
  // The block's memory, locked until Release.
  uint8_t* Lock();
  uint8_t* Address() const { return address_; }
  // Unlocks and unpins what the steps took; a released write wakes the VM's
  // idle writer. The access is pending again.
  void Release();

 private:
  VMBlockId id_ = 0;
  bool write_ = false;
  bool mayCancel_ = false;
  BlockAccessState state_ = BlockAccessState::kPending;
  uint8_t* address_ = nullptr;
};

// One block's memory for a scope: every step at once, with a read batch of
// its own when the data is on scratch. A failure passing releases it.
class TBlockMemory : public TStackObject {
 public:
  TBlockMemory(VMBlockId id, bool write);
  ~TBlockMemory() override;
  uint8_t* Address() const { return access_.Address(); }

 private:
  VMBlockAccess access_;
};

// Called by every assign step with the block given a buffer (tests count
// which blocks were brought in); none by default.
using BlockAccessHook = void (*)(VMBlockId id, bool write);
void SetBlockAccessHook(BlockAccessHook hook);
