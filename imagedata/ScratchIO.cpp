/*
 * Moves scratch data between memory and open files, either at once on the calling thread or
 * through a list that the worker and waiting threads empty between them. A queued request is
 * linked in under the worker lock, taken off the head by whoever holds the perform lock, run by
 * Transfer and then passed to its completion. The perform lock is taken before the worker lock,
 * and the worker lock is dropped before the transfer, so requests can be appended while a file is
 * busy. gWaiters, gParked and gResume hand the list over between the worker and waiting threads.
 */
#include "imagedata/ScratchIO.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/kernel/File.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/WindowsVersion.h"
#include "toolbox/FileErrors.h"
#include "toolbox/IniFlags.h"
#include "toolbox/ResourceModules.h"

namespace {

constexpr ErrorCode kUnimplementedTransfer = ErrorCode(0x8001);

// Made on first use and never deleted, so it works during static construction and teardown too. A
// critical section may be entered again by the thread that holds it.
CRITICAL_SECTION& WorkerLock() {
  static CRITICAL_SECTION* section = [] {
    auto* s = new CRITICAL_SECTION;
    InitializeCriticalSection(s);
    return s;
  }();
  return *section;
}

class LockScope {
 public:
  LockScope() { EnterCriticalSection(&WorkerLock()); }
  ~LockScope() { LeaveCriticalSection(&WorkerLock()); }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;
};

WorkerRequest* gList = nullptr;  // head only; the tail is found by walking
HANDLE gEvent = nullptr;
HANDLE gThread = nullptr;
std::atomic<bool> gQuit = false;
std::atomic<bool> gRunning = false;

// Threads waiting for queued transfers perform the listed requests
// themselves; meanwhile the worker takes none and sleeps on the resume event
// (parked), which the last waiter to leave sets.
std::atomic<int32_t> gWaiters = 0;
std::atomic<bool> gParked = false;
HANDLE gResume = nullptr;

// The worker leaves a request listed on an empty list to the thread that
// listed it for a moment: that thread often waits for it at once and then
// performs it itself.
constexpr std::chrono::microseconds kGrace{500};

// Held by whoever performs a listed request, from taking it off the list to
// the end of its completion, so that the requests are performed one at a
// time and in list order, whichever thread performs them.
HANDLE PerformLock() {
  static HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  return mutex;
}

class PerformScope {
 public:
  explicit PerformScope(DWORD ms) : held_(WaitForSingleObject(PerformLock(), ms) == WAIT_OBJECT_0) {}
  ~PerformScope() {
    if (held_) ReleaseMutex(PerformLock());
  }
  PerformScope(const PerformScope&) = delete;
  PerformScope& operator=(const PerformScope&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

// GetVersion clears its top bit on the NT family; its low byte is the major version, so Windows 95
// (4) is not taken for Win32s.
bool IsWindowsNT() { return (GetVersion() & 0x80000000u) == 0; }
bool IsWin32s() { return !IsWindowsNT() && (GetVersion() & 0xFF) < 4; }

// Keeps the event in step with the list: signalled exactly while it is not
// empty. Under the lock.
void SignalListNotEmpty() {
  do SetEvent(gEvent);
  while (WaitForSingleObject(gEvent, 0) != WAIT_OBJECT_0);
}

void SignalListEmpty() {
  do ResetEvent(gEvent);
  while (WaitForSingleObject(gEvent, 0) == WAIT_OBJECT_0);
}

// The request is linked in, not copied, so it must stay alive and unmoved until it has been
// performed. The event changes only when the list goes from empty to filled; later requests find
// it signalled already.
void AppendToList(WorkerRequest& request) {
  LockScope lock;
  request.next = nullptr;
  if (gList != nullptr) {
    WorkerRequest* last = gList;
    while (last->next != nullptr) last = last->next;
    last->next = &request;
  } else {
    gList = &request;
    if (gEvent != nullptr) SignalListNotEmpty();
  }
}

// Under the lock: the head of the list, taken off it.
WorkerRequest* TakeHead() {
  WorkerRequest* request = gList;
  if (request == nullptr) return nullptr;
  gList = request->next;
  request->next = nullptr;
  if (gList == nullptr && gEvent != nullptr) SignalListEmpty();
  return request;
}

ErrorCode FileError() { return MapWin32ErrorToFileError(GetLastError()); }

std::atomic<int64_t> gWrites{0}, gBytesWritten{0}, gReads{0}, gBytesRead{0};

// The transfer itself, on whatever thread runs it.
void Transfer(WorkerRequest& request, bool seek) {
  request.transferred = 0;
  HANDLE file = static_cast<HANDLE>(GetOpenTableHandle(request.fileReference));
  if (file == nullptr) {
    request.result = kRefNumErr;
    return;
  }
  if (seek && SetFilePointer(file, request.position, nullptr, FILE_BEGIN) ==
                  INVALID_SET_FILE_POINTER) {
    request.result = kPositionErr;
    return;
  }
  // An empty transfer succeeds, but only after the file reference and any seek have proved good.
  if (request.byteCount <= 0) {
    request.result = 0;
    return;
  }
  DWORD done = 0;
  const BOOL ok = request.direction == 1
                      ? WriteFile(file, request.buffer, DWORD(request.byteCount), &done, nullptr)
                      : ReadFile(file, request.buffer, DWORD(request.byteCount), &done, nullptr);
  if (!ok) {
    request.result = FileError();
    // A failed call whose error maps to 0 would otherwise read as success.
    if (request.result == 0) request.result = kIOErr;
    return;
  }
  request.transferred = int32_t(done);
  (request.direction == 1 ? gWrites : gReads).fetch_add(1, std::memory_order_relaxed);
  (request.direction == 1 ? gBytesWritten : gBytesRead).fetch_add(int64_t(done), std::memory_order_relaxed);
  if (done == DWORD(request.byteCount)) request.result = 0;
  else if (request.direction == 0 && done == 0) request.result = kEofErr;
  else request.result = kIOErr;
}

// Nothing touches the request after its completion has been called, so the completion may reuse or
// free it. It runs on the performing thread with the perform lock held, and a slow one holds up
// the whole list.
void Perform(WorkerRequest& request) {
  Transfer(request, (request.mode & kSeekFirst) != 0);
  if (request.completion != nullptr) request.completion(request);
}

// Takes the head of the list and performs it, under the perform lock.
// Answers false when the list was empty.
bool PerformHead() {
  WorkerRequest* request;
  {
    LockScope lock;
    request = TakeHead();
  }
  if (request == nullptr) return false;
  Perform(*request);
  return true;
}

// Sleeps while a thread waits for transfers.
void Park() {
  // gParked must be set before gWaiters is read. The last waiter does the reverse, lowering
  // gWaiters and then reading gParked, so at least one side sees the other and the worker cannot
  // sleep with nobody left to wake it.
  gParked = true;
  // If the exchange finds the flag already cleared, the last waiter has claimed the wake-up and
  // its SetEvent is coming. The wait below then uses up that signal, which would otherwise end a
  // later Park too early.
  if (gWaiters == 0 && gParked.exchange(false)) return;
  WaitForSingleObject(gResume, INFINITE);
}

DWORD WorkerBody(LPVOID) {
  for (;;) {
    // A list that is already filled is served without delay; the grace applies only after sleeping
    // on an empty one. The loop then tests the event afresh, since the thread that listed the
    // request may have emptied the list meanwhile.
    if (WaitForSingleObject(gEvent, 0) != WAIT_OBJECT_0) {
      WaitForSingleObject(gEvent, INFINITE);
      std::this_thread::sleep_for(kGrace);
      continue;
    }
    if (gQuit) return 0;
    if (gWaiters > 0) {
      Park();
      continue;
    }
    // Waiting here can last as long as another thread's transfers, so gQuit and gWaiters are both
    // looked at again below before a request is taken.
    PerformScope perform(INFINITE);
    WorkerRequest* request;
    {
      LockScope lock;
      if (gQuit) return 0;
      // When a waiter has turned up, nothing is taken; the scope gives the perform lock back and
      // the next round parks.
      request = gWaiters == 0 ? TakeHead() : nullptr;
    }
    if (request != nullptr) Perform(*request);
  }
}

// The answer tells only that the request was listed. The outcome of the transfer arrives in
// `result`, when the completion runs.
ErrorCode QueueRequest(WorkerRequest& request, uint16_t direction) {
  if (IsWin32s()) return kUnimplementedTransfer;
  request.queuedWord = 0;
  request.direction = direction;
  AppendToList(request);
  return 0;
}

// Goes straight to Transfer: the list and the perform lock play no part, and the completion is not
// called. A mode with both low bits clear is refused before the request is changed.
ErrorCode PerformNow(WorkerRequest& request, uint16_t direction) {
  if ((request.mode & 0x03) == 0) return kUnimplementedTransfer;
  request.direction = direction;
  Transfer(request, false);
  return request.result;
}

}  // namespace

// The four totals are read one after another, so a transfer ending meanwhile may show in some of
// them and not in others.
ScratchTransferTotals ScratchTransfers() {
  return {gWrites.load(std::memory_order_relaxed), gBytesWritten.load(std::memory_order_relaxed),
          gReads.load(std::memory_order_relaxed), gBytesRead.load(std::memory_order_relaxed)};
}

void ResetScratchTransfers() {
  for (auto* total : {&gWrites, &gBytesWritten, &gReads, &gBytesRead}) total->store(0, std::memory_order_relaxed);
}

void EnterWorkerLock() { EnterCriticalSection(&WorkerLock()); }
void LeaveWorkerLock() { LeaveCriticalSection(&WorkerLock()); }

// The item must not be in a queue already, as its link is overwritten. tail_ is used only while
// head_ is set.
void LockedQueue::Append(QueueLink* item) {
  LockScope lock;
  if (head_ != nullptr) tail_->next = item;
  else head_ = item;
  item->next = nullptr;
  tail_ = item;
}

int16_t LockedQueue::Remove(QueueLink* item) {
  LockScope lock;
  if (head_ == nullptr) return -2;
  if (head_ == item) {
    head_ = item->next;
    // Removing the only item leaves head_ null, and tail_ follows it.
    if (tail_ == item) tail_ = head_;
  } else {
    QueueLink* previous = head_;
    while (previous->next != nullptr && previous->next != item) previous = previous->next;
    if (previous->next == nullptr) return -2;
    previous->next = item->next;
    if (tail_ == item) tail_ = previous;
  }
  item->next = nullptr;
  return 0;
}

// The lock is let go between reading the head and removing it. If another thread takes that item
// first, Remove answers -2 and the loop tries the new head.
QueueLink* LockedQueue::PopHead() {
  for (;;) {
    QueueLink* head;
    {
      LockScope lock;
      head = head_;
    }
    if (head == nullptr) return nullptr;
    if (Remove(head) == 0) return head;
  }
}

bool LockedQueue::Contains(const QueueLink* item) const {
  LockScope lock;
  for (const QueueLink* at = head_; at != nullptr; at = at->next)
    if (at == item) return true;
  return false;
}

bool LockedQueue::Empty() const {
  LockScope lock;
  return head_ == nullptr;
}

// Forgets the items without freeing them or clearing their links.
void LockedQueue::Reset() {
  LockScope lock;
  flags_ = 0;
  head_ = tail_ = nullptr;
}

void StartAsyncIO() {
  if (!IsWindowsNT()) {
    SetIniFlag(kIniFlagVMAsyncIO, 0);
    return;
  }
  if (GetIniFlag(kIniFlagVMAsyncIO) == 0 || gRunning) return;
  gQuit = false;
  gParked = false;
  // Manual reset, because the event mirrors the state of the list and the worker's waits must not
  // clear it; the resume event below resets itself, one wake-up for each signal.
  gEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  gResume = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (gEvent != nullptr) {
    LockScope lock;
    // Requests may have been listed before the event existed, and AppendToList signals only for an
    // empty list, so they would never wake the worker.
    if (gList != nullptr) SignalListNotEmpty();
  }
  gThread = gEvent != nullptr && gResume != nullptr
                ? CreateThread(nullptr, 0, &WorkerBody, nullptr, 0, nullptr)
                : nullptr;
  if (gThread != nullptr) {
    gRunning = true;
    SetIniFlag(kIniFlagVMAsyncIO, 1);
    return;
  }
  if (gEvent != nullptr) CloseHandle(gEvent);
  if (gResume != nullptr) CloseHandle(gResume);
  gEvent = gResume = nullptr;
  SetIniFlag(kIniFlagVMAsyncIO, 0);
}

void StopAsyncIO() {
  if (!gRunning) return;
  {
    LockScope lock;
    // Set under the lock in which the worker makes its last check, so once this block is left no
    // further request is taken. Both events are set because the worker may be sleeping on either.
    gQuit = true;
    SetEvent(gEvent);
    SetEvent(gResume);
  }
  WaitForSingleObject(gThread, INFINITE);
  CloseHandle(gThread);
  CloseHandle(gEvent);
  CloseHandle(gResume);
  gThread = gEvent = gResume = nullptr;
  gRunning = false;
}

bool AsyncIORunning() { return gRunning; }

ErrorCode QueueAsyncRead(WorkerRequest& request) { return QueueRequest(request, 0); }
ErrorCode QueueAsyncWrite(WorkerRequest& request) { return QueueRequest(request, 1); }

void DrainStoppedWorker() {
  if (gRunning) return;
  // Held over the whole loop; requests that completions add along the way are performed as well.
  PerformScope perform(INFINITE);
  while (PerformHead()) {
  }
}

TransferWaitScope::TransferWaitScope() { ++gWaiters; }

TransferWaitScope::~TransferWaitScope() {
  // Only the waiter that brings the count to 0 and finds the worker parked sets the event, so no
  // stray signal is left behind.
  if (--gWaiters == 0 && gParked.exchange(false)) SetEvent(gResume);
}

// done() is asked before each request, so nothing is taken if it is true at the start. False can
// mean a timeout, an empty list or nothing left to wait for, so the caller has to test its own
// condition again.
bool PerformListedRequests(DWORD milliseconds, const std::function<bool()>& done) {
  PerformScope perform(milliseconds);
  if (!perform.Held()) return false;
  bool any = false;
  while (!done() && PerformHead()) any = true;
  return any;
}

ErrorCode PerformReadRequest(WorkerRequest& request) { return PerformNow(request, 0); }
ErrorCode PerformWriteRequest(WorkerRequest& request) { return PerformNow(request, 1); }
