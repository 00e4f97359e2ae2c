#include "imagedata/TransferQueue.h"

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "imagedata/PageCompression.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchIO.h"
#include "pixels/CoreSuite.h"
#include "platform/kernel/Sync.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

namespace {

enum SlotState : int32_t { kSlotFree = 0, kSlotQueued = 1, kSlotInTransfer = 2, kSlotFinished = 3 };

struct TransferSlot : QueueLink {
  std::atomic<int32_t> state = kSlotFree;
  bool isWrite = false;
  VMBlockId block = 0;
  int32_t diskPage = 0;
  int16_t number = 0;
  int16_t fileReference = 0;
  int32_t position = 0;
  int32_t stored = 0;
  int32_t usedSize = 0;
  uint8_t* data = nullptr;
  ErrorCode error = 0;  // set by the completion of a failed transfer
};

struct IORequest : QueueLink {
  WorkerRequest worker;
  TransferSlot* slot = nullptr;
  uint8_t* buffer = nullptr;
};

struct TransferQueues {
  std::array<TransferSlot, kTransferSlotCount> slots;
  std::array<IORequest, 2> requests;
  LockedQueue freeSlots, normal, urgent, done, freeRequests;
  int32_t outstanding = 0;
  std::atomic<ErrorCode> pendingError = 0;
  // Set by the worker each time it finishes a transfer; the waits sleep on it.
  HANDLE finished = CreateEvent(nullptr, FALSE, FALSE, nullptr);

  TransferQueues() { Reset(); }
  void Reset() {
    for (LockedQueue* q : {&freeSlots, &normal, &urgent, &done, &freeRequests}) q->Reset();
    for (int i = 0; i < kTransferSlotCount; ++i) {
      slots[size_t(i)].state = kSlotFree;
      slots[size_t(i)].number = int16_t(i);
      freeSlots.Append(&slots[size_t(i)]);
    }
    for (IORequest& r : requests) {
      r.slot = nullptr;
      freeRequests.Append(&r);
    }
    outstanding = 0;
    pendingError = 0;
  }
};

TransferQueues& Queues() {
  static TransferQueues queues;
  return queues;
}

IORequest& RequestOf(WorkerRequest& worker) {
  for (IORequest& r : Queues().requests)
    if (&r.worker == &worker) return r;
  return Queues().requests[0];
}

void Finish(TransferSlot& slot) {
  slot.state = kSlotFinished;
  Queues().done.Append(&slot);
  if (Queues().finished != nullptr) SetEvent(Queues().finished);
}

// On whichever thread performs the request: the worker, or a thread waiting
// for transfers.
void Completion(WorkerRequest& worker) {
  IORequest& request = RequestOf(worker);
  TransferSlot& slot = *request.slot;
  request.slot = nullptr;
  ErrorCode error = worker.result;
  if (error == 0 && !slot.isWrite && slot.stored < 0 &&
      !ExpandWords(request.buffer, -slot.stored, slot.data, slot.usedSize))
    error = kIOErr;
  slot.error = error;
  // The error is pending before the slot is seen finished, so the wait that
  // finishes it also reports it.
  if (error != 0) {
    ErrorCode none = 0;
    Queues().pendingError.compare_exchange_strong(none, error);
  }
  Finish(slot);
  Queues().freeRequests.Append(&request);
  StartTransfers();
}

int32_t RoundTo512(int32_t count) { return (count + 511) & ~511; }

// Finishes the slots the worker is done with; true when there were any.
bool FinishSlots() {
  TransferQueues& q = Queues();
  bool any = false;
  while (QueueLink* link = q.done.PopHead()) {
    auto& slot = static_cast<TransferSlot&>(*link);
    --q.outstanding;
    vm::UnlockBlockMemory::Call(slot.block);
    slot.state = kSlotFree;
    if (slot.error != 0) {
      if (slot.isWrite) vm::MarkWriteWithdrawn::Call(slot.block, slot.diskPage);
      else vm::MarkReadWithdrawn::Call(slot.block, slot.diskPage);
    } else if (slot.isWrite) {
      SetScratchPageStored(slot.diskPage, slot.stored);
      vm::MarkWritten::Call(slot.block, slot.diskPage);
    } else {
      vm::MarkRead::Call(slot.block, slot.diskPage);
    }
    q.freeSlots.Append(&slot);
    any = true;
  }
  StartTransfers();
  return any;
}


// Raises a pending error once the failed slots have been finished.
void ReportPendingError() {
  if (Queues().pendingError.load() == 0) return;
  ProcessFinished();
  const ErrorCode error = Queues().pendingError.exchange(0);
  if (error != 0) RaiseFailure(error);
}

// The longest sleep of one turn: a turn never waits for ever, whatever
// happens to the worker.
constexpr DWORD kLongestTurnMs = 100;

// One turn of a waiting loop: the finished slots are finished; when there
// were none, this thread performs the requests listed for the worker itself,
// in their order, until enough() answers true, rather than wait for the
// worker to reach them; with none listed it sleeps until the worker finishes
// the transfer it has under way. The caller holds a TransferWaitScope, so the
// worker takes no new request meanwhile.
void WaitTurn(const std::function<bool()>& enough) {
  const bool progress = FinishSlots();
  ReportPendingError();
  DrainStoppedWorker();
  if (progress) return;
  if (PerformListedRequests(kLongestTurnMs, enough)) return;
  if (AsyncIORunning() && Queues().finished != nullptr)
    WaitForSingleObject(Queues().finished, kLongestTurnMs);
  else
    std::this_thread::yield();
}

// Runs waiting turns until done() answers true; each turn performs listed
// requests until enough() does.
void WaitUntil(const std::function<bool()>& done, const std::function<bool()>& enough) {
  TransferWaitScope waiting;
  while (!done()) WaitTurn(enough);
}

// The slot's transfer has ended (it may still wait to be finished).
bool Ended(const TransferSlot& slot) {
  return slot.state == kSlotFinished || slot.state == kSlotFree;
}

TransferSlot& CheckedSlot(int16_t slot) {
  ReportPendingError();
  // A block marked as in an immediate transfer: the books are wrong.
  if (slot < 0 || slot >= kTransferSlotCount) core::ReportFatalVMFailure::Call(-1, 1);
  return Queues().slots[size_t(slot)];
}

}  // namespace

void QueueTransfer(const ScratchBatchEntry& entry, bool write) {
  TransferQueues& q = Queues();
  QueueLink* link;
  while ((link = q.freeSlots.PopHead()) == nullptr)
    WaitUntil([&] { return !q.freeSlots.Empty(); }, [&] { return !q.done.Empty(); });
  auto& slot = static_cast<TransferSlot&>(*link);
  ++q.outstanding;
  slot.isWrite = write;
  slot.block = entry.block;
  slot.diskPage = entry.diskPage;
  slot.fileReference = entry.fileReference;
  slot.position = entry.position;
  slot.error = 0;
  slot.data = static_cast<uint8_t*>(vm::LockBlockMemory::Call(entry.block));
  int16_t rows = 0;
  int32_t width = 0, stride = 0;
  vm::BlockGeometry::Call(entry.block, &rows, &width, &stride);
  slot.usedSize = rows > 0 && width > 0 ? width + stride * (rows - 1) : stride;
  if (write) {
    if (ScratchCompressionOn()) PadRowsForCompression(slot.data, rows, width, stride);
    vm::MarkWriting::Call(entry.block, slot.number);
  } else {
    slot.stored = entry.stored;
    vm::MarkReading::Call(entry.block, slot.number);
  }
  slot.state = kSlotQueued;
  (entry.urgent ? q.urgent : q.normal).Append(&slot);
  StartTransfers();
}

void StartTransfers() {
  TransferQueues& q = Queues();
  for (;;) {
    QueueLink* requestLink = q.freeRequests.PopHead();
    if (requestLink == nullptr) return;
    auto& request = static_cast<IORequest&>(*requestLink);
    QueueLink* slotLink = q.urgent.PopHead();
    if (slotLink == nullptr) slotLink = q.normal.PopHead();
    if (slotLink == nullptr) {
      q.freeRequests.Append(&request);
      return;
    }
    auto& slot = static_cast<TransferSlot&>(*slotLink);
    WorkerRequest& worker = request.worker;
    worker.completion = &Completion;
    worker.fileReference = slot.fileReference;
    worker.position = slot.position;
    worker.mode = kQueuedTransferMode;
    worker.result = 0;
    request.slot = &slot;
    slot.state = kSlotInTransfer;
    if (slot.isWrite) {
      // The page goes out from the request's own buffer, compressed when
      // that saves at least a fifth; the padding up to 512 bytes is zeros.
      const int32_t size = slot.usedSize;
      int32_t count = size;
      if (ScratchCompressionOn()) {
        const int32_t compressed =
            CompressedByteCount(CompressWords(slot.data, request.buffer, size));
        if (4 * int64_t(size) >= 5 * int64_t(compressed)) count = compressed;
      }
      if (count == size) std::memcpy(request.buffer, slot.data, size_t(size));
      slot.stored = count == size ? size : -count;
      const int32_t rounded = RoundTo512(count);
      std::memset(request.buffer + count, 0, size_t(rounded - count));
      worker.buffer = request.buffer;
      worker.byteCount = rounded;
      QueueAsyncWrite(worker);
    } else {
      const bool compressed = slot.stored < 0;
      worker.buffer = compressed ? request.buffer : slot.data;
      worker.byteCount = RoundTo512(compressed ? -slot.stored : slot.stored);
      QueueAsyncRead(worker);
    }
  }
}

void ProcessFinished() { FinishSlots(); }

void CancelTransfer(int16_t number) {
  TransferSlot& slot = CheckedSlot(number);
  TransferQueues& q = Queues();
  if (slot.state == kSlotQueued && (q.normal.Remove(&slot) == 0 || q.urgent.Remove(&slot) == 0)) {
    --q.outstanding;
    vm::UnlockBlockMemory::Call(slot.block);
    slot.state = kSlotFree;
    if (slot.isWrite) vm::MarkWriteWithdrawn::Call(slot.block, slot.diskPage);
    else vm::MarkReadWithdrawn::Call(slot.block, slot.diskPage);
    q.freeSlots.Append(&slot);
    return;
  }
  WaitUntil([&] { return slot.state == kSlotFree; }, [&] { return Ended(slot); });
  ReportPendingError();
}

void WaitTransfer(int16_t number) {
  TransferSlot& slot = CheckedSlot(number);
  TransferQueues& q = Queues();
  if (slot.state == kSlotQueued && q.normal.Remove(&slot) == 0) {
    q.urgent.Append(&slot);
    StartTransfers();
  }
  WaitUntil([&] { return slot.state == kSlotFree; }, [&] { return Ended(slot); });
  ReportPendingError();
}

void WaitAllTransfers() {
  ReportPendingError();
  WaitUntil([] { return Queues().outstanding == 0; }, [] { return false; });
}

void SetTransferBuffers(uint8_t* first, uint8_t* second) {
  Queues().requests[0].buffer = first;
  Queues().requests[1].buffer = second;
}

int32_t OutstandingTransfers() { return Queues().outstanding; }
ErrorCode PendingTransferError() { return Queues().pendingError.load(); }
VMBlockId TransferSlotBlock(int16_t slot) {
  if (slot < 0 || slot >= kTransferSlotCount) return 0;
  const TransferSlot& taken = Queues().slots[size_t(slot)];
  return taken.state == kSlotFree ? 0 : taken.block;
}
void ResetTransferQueue() { Queues().Reset(); }
