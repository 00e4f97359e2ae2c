/*
 * Takes a block from pending to locked memory in guarded steps. Assign, Request and Wait each
 * return at once unless state_ is the one they start from, so a caller may run the whole sequence
 * on an access that is already part of the way along. Lock is stricter and stops the program if
 * the block is not in memory yet. Release leads back to pending from any later state.
 */
#include "imagedata/BlockAccess.h"

#include "imagedata/BlockTable.h"
#include "imagedata/VMHousekeeping.h"
#include "pixels/CoreSuite.h"
#include "pixels/PixelServices.h"

namespace {

BlockAccessHook gHook = nullptr;

bool LongOperationOpen() {
  const auto& services = PixelServices();
  return services.isLongOperationOpen && services.isLongOperationOpen();
}

}  // namespace

void SetBlockAccessHook(BlockAccessHook hook) { gHook = hook; }

VMBlockAccess::VMBlockAccess(VMBlockId id, bool write, bool mayCancel)
    : id_(id), write_(write), mayCancel_(mayCancel) {
  if (!HasBuffer()) return;
  try {
    Assign();
    const BufferState buffer = GetVMBlockRecord(id_).buffer->state;
    // Left assigned, because Request would add the block to a read batch and only the caller can
    // open one.
    if (buffer == BufferState::kOnDisk) return;
    Request();
    if (buffer != BufferState::kReading) Wait();
  } catch (...) {
    Release();
    throw;
  }
}

bool VMBlockAccess::HasBuffer() const { return GetVMBlockRecord(id_).IsResident(); }

void VMBlockAccess::Assign() {
  if (state_ != BlockAccessState::kPending) return;
  // The hook runs before the load, so it also hears of a block whose load then fails.
  if (gHook != nullptr) gHook(id_, write_);
  VMLoadBlock(id_);
  GetVMBlockRecord(id_).Pin();
  state_ = BlockAccessState::kAssigned;
}

bool VMBlockAccess::NeedsRead() const {
  const VMBlockRecord& record = GetVMBlockRecord(id_);
  return record.IsResident() && record.buffer->state == BufferState::kOnDisk;
}

void VMBlockAccess::Request() {
  if (state_ != BlockAccessState::kAssigned) return;
  PageBuffer& buffer = *GetVMBlockRecord(id_).buffer;
  if (write_ && buffer.state == BufferState::kUniform) buffer.FillUniform();
  if (buffer.state == BufferState::kOnDisk) AddBlockToReadBatch(id_, true);
  state_ = BlockAccessState::kRequested;
}

void VMBlockAccess::Wait() {
  if (state_ != BlockAccessState::kRequested) return;
  if (LongOperationOpen()) {
    // A cancel raised here leaves the state at requested, so Release still drops the pin.
    if (mayCancel_) core::CheckCancelAndRaise::Call();
    else core::PollLongOperation::Call();
  }
  PrepareBlockMemory(id_);
  state_ = BlockAccessState::kInMemory;
}

uint8_t* VMBlockAccess::Lock() {
  if (state_ == BlockAccessState::kLocked) return address_;
  if (state_ != BlockAccessState::kInMemory) VMReportFailure(-1, 0);
  VMBlockRecord& record = GetVMBlockRecord(id_);
  // A queued write of the old contents is settled before the memory changes
  // under the worker that may be copying it.
  if (write_) record.CancelWrite();
  record.LockMemory();
  if (write_) record.MarkChanged();
  address_ = static_cast<uint8_t*>(record.Address());
  state_ = BlockAccessState::kLocked;
  return address_;
}

void VMBlockAccess::Release() {
  if (state_ == BlockAccessState::kPending) return;
  VMBlockRecord& record = GetVMBlockRecord(id_);
  const bool locked = state_ == BlockAccessState::kLocked;
  if (locked) record.UnlockMemory();
  record.Unpin();
  state_ = BlockAccessState::kPending;
  address_ = nullptr;
  if (locked && write_) WakeVMIdle();
}

TBlockMemory::TBlockMemory(VMBlockId id, bool write) : access_(id, write, false) {
  try {
    access_.Assign();
    if (access_.NeedsRead()) {
      // The batch must be open before Request, which adds the block to it.
      BeginBlockReadBatch();
      access_.Request();
      RunBlockReadBatch();
    } else {
      access_.Request();
    }
    access_.Wait();
    access_.Lock();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the pin is given back here.
    access_.Release();
    throw;
  }
}

TBlockMemory::~TBlockMemory() { access_.Release(); }
