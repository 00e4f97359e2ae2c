#pragma once
// The scratch I/O worker: one thread that performs queued scratch-page
// transfers (INI flag VMASYNCIO, Windows NT only), its request list, the one
// lock that guards that list and every locked queue, and the event that wakes
// it. Transfer errors are never raised on the worker: they go into the
// request's result code and on to its completion routine.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/kernel/Win32Types.h"

#include "toolbox/ErrorCodes.h"

struct WorkerRequest;
using RequestCompletion = void (*)(WorkerRequest& request);

// Mode bit 0: seek to the position first. Queued transfers use 0x21,
// immediate ones 0x23.
constexpr uint16_t kSeekFirst = 0x01;
constexpr uint16_t kQueuedTransferMode = 0x21;
constexpr uint16_t kImmediateTransferMode = 0x23;

struct WorkerRequest {
  WorkerRequest* next = nullptr;
  RequestCompletion completion = nullptr;
  ErrorCode result = 0;            // 0, a file error, or -39
  int16_t fileReference = 0;
  void* buffer = nullptr;
  int32_t byteCount = 0;
  int32_t transferred = 0;
  uint16_t mode = 0;
  int32_t position = 0;
  uint32_t queuedWord = 0;         // cleared when queued
  uint16_t direction = 0;          // 0 read, 1 write
};

// Items of a locked queue carry their own link; every operation takes the
// worker lock for the list manipulation only.
struct QueueLink {
  QueueLink* next = nullptr;
};

class LockedQueue {
 public:
  void Append(QueueLink* item);
  // 0, or -2 when the item is not in the queue (nothing changes then).
  int16_t Remove(QueueLink* item);
  QueueLink* PopHead();
  bool Contains(const QueueLink* item) const;
  bool Empty() const;
  void Reset();

 private:
  uint16_t flags_ = 0;
  QueueLink* head_ = nullptr;
  QueueLink* tail_ = nullptr;
};

// Starts the worker when the option is on and the system allows it; writes
// the option off when it cannot run.
void StartAsyncIO();
// Tells the worker to stop and waits for it to end; requests still listed
// are not performed (DrainStoppedWorker performs them).
void StopAsyncIO();
bool AsyncIORunning();

// Appends a request to the worker's list; answers 0 (0x8001 on Win32s).
ErrorCode QueueAsyncRead(WorkerRequest& request);
ErrorCode QueueAsyncWrite(WorkerRequest& request);
// With no worker running, performs the requests still listed on the calling
// thread, so that nobody waits for them for ever.
void DrainStoppedWorker();

// A thread that waits for queued transfers holds one of these: while any is
// held, the worker takes no request, and the waiting thread performs them
// with PerformListedRequests instead of waiting for the worker to reach them.
class TransferWaitScope {
 public:
  TransferWaitScope();
  ~TransferWaitScope();
  TransferWaitScope(const TransferWaitScope&) = delete;
  TransferWaitScope& operator=(const TransferWaitScope&) = delete;
};
// Performs listed requests on the calling thread, in list order, until
// done() answers true or the list is empty; a request the worker has under
// way is waited for first, at most milliseconds. Answers whether any was
// performed.
bool PerformListedRequests(DWORD milliseconds, const std::function<bool()>& done);

// Immediate transfers on the calling thread, at the file's current position
// (seeking first when mode bit 0 is set). A transfer of fewer bytes than asked
// answers an error: -39 for a read that found no bytes, else -36.
ErrorCode PerformReadRequest(WorkerRequest& request);
ErrorCode PerformWriteRequest(WorkerRequest& request);

// Totals of the scratch transfers that succeeded on any thread since the
// last reset: how many writes and reads, and their bytes (as the files saw
// them, padding and compression included).
struct ScratchTransferTotals {
  int64_t writes = 0;
  int64_t bytesWritten = 0;
  int64_t reads = 0;
  int64_t bytesRead = 0;
};
ScratchTransferTotals ScratchTransfers();
void ResetScratchTransfers();

// The worker lock, for the transfer queue's own bookkeeping.
void EnterWorkerLock();
void LeaveWorkerLock();
