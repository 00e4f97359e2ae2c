/*
 * Performs file reads and writes on one background thread, fed by a linked queue of requests that
 * their owners allocate. EnqueueFileRequest appends at the tail; the worker takes from the head,
 * performs the transfer outside the lock, stores the result in the request and signals its event.
 * The lock guards the queue ends and the stop flag. StartFileStreamWorker has to succeed before
 * anything is queued, since it creates the lock and the queue event.
 */
#include "framework/streams/FileWorker.h"

#include <chrono>
#include <thread>

#include "platform/kernel/File.h"
#include "platform/kernel/Thread.h"
#include "toolbox/FileErrors.h"
#include "toolbox/IniFlags.h"

namespace {

CRITICAL_SECTION gQueueLock;
HANDLE gQueueEvent = nullptr;  // signalled exactly while the queue holds requests
HANDLE gThread = nullptr;
FileWorkerRequest* gHead = nullptr;
FileWorkerRequest* gTail = nullptr;
bool gStop = false;
bool gRunning = false;

void Perform(FileWorkerRequest& request) {
  request.transferred = 0;
  request.error = 0;
  DWORD moved = 0;
  if (request.write) {
    // An empty write succeeds without touching the file; a stream that flushes with nothing
    // pending sends one.
    if (request.requested > 0) {
      if (!WriteFile(request.file, request.buffer, DWORD(request.requested), &moved, nullptr)) {
        request.error = MapWin32ErrorToFileError(GetLastError());
        return;
      }
      request.transferred = int32_t(moved);
      // A write that moved fewer bytes than asked ran out of room.
      if (moved < DWORD(request.requested)) request.error = kDiskFullErr;
    }
    return;
  }
  if (request.requested <= 0) return;
  LONG high = 0;
  DWORD low = SetFilePointer(request.file, 0, &high, FILE_CURRENT);
  DWORD sizeHigh = 0;
  DWORD sizeLow = GetFileSize(request.file, &sizeHigh);
  // 0xFFFFFFFF can also be the low half of a real position or size, so the value alone does not
  // prove a failure.
  if ((low == INVALID_SET_FILE_POINTER || sizeLow == INVALID_FILE_SIZE) &&
      GetLastError() != ERROR_SUCCESS) {
    request.error = MapWin32ErrorToFileError(GetLastError());
    return;
  }
  uint64_t position = (uint64_t(uint32_t(high)) << 32) | low;
  uint64_t size = (uint64_t(sizeHigh) << 32) | sizeLow;
  // At or past the end nothing is read and the request ends with kEofErr. With 40 bytes left and
  // 32768 asked, transferred is 40 and error stays 0; the next request reports the end.
  if (position < size) {
    if (!ReadFile(request.file, request.buffer, DWORD(request.requested), &moved, nullptr)) {
      request.error = MapWin32ErrorToFileError(GetLastError());
      return;
    }
  }
  request.transferred = int32_t(moved);
  if (moved == 0) request.error = kEofErr;
}

DWORD WorkerLoop(LPVOID) {
  while (true) {
    WaitForSingleObject(gQueueEvent, INFINITE);
    FileWorkerRequest* request = nullptr;
    EnterCriticalSection(&gQueueLock);
    // Tested before a request is taken, so a stop leaves queued requests unperformed and their
    // events unsignalled.
    if (gStop) {
      LeaveCriticalSection(&gQueueLock);
      break;
    }
    request = gHead;
    if (request != nullptr) {
      gHead = request->next;
      if (gHead == nullptr) {
        gTail = nullptr;
        // Reset under the same lock that guards the queue, so it cannot wipe out the signal of a
        // request queued at that moment.
        ResetEvent(gQueueEvent);
      }
    }
    LeaveCriticalSection(&gQueueLock);
    if (request == nullptr) continue;
    Perform(*request);
    // The last use of the request: once signalled, its owner may read the result, queue it again
    // or free it.
    SetEvent(request->done);
  }
  return 0;
}

}  // namespace

bool StartFileStreamWorker() {
  if (gRunning) return true;
  if (!GetIniFlag(kIniFlagAsyncIO)) return false;
  InitializeCriticalSection(&gQueueLock);
  gQueueEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  gStop = false;
  gHead = gTail = nullptr;
  DWORD id = 0;
  gThread = gQueueEvent ? CreateThread(nullptr, 0, WorkerLoop, nullptr, 0, &id) : nullptr;
  // A null thread also covers an event that could not be created; both end with the lock deleted
  // and the flag cleared.
  if (gThread == nullptr) {
    if (gQueueEvent) CloseHandle(gQueueEvent);
    gQueueEvent = nullptr;
    DeleteCriticalSection(&gQueueLock);
    SetIniFlag(kIniFlagAsyncIO, 0);
    return false;
  }
  gRunning = true;
  SetIniFlag(kIniFlagAsyncIO, 1);
  return true;
}

void StopFileStreamWorker() {
  if (!gRunning) return;
  EnterCriticalSection(&gQueueLock);
  gStop = true;
  LeaveCriticalSection(&gQueueLock);
  // The worker resets the event only while gStop is false, so this signal lasts until the worker
  // sees it and leaves its loop.
  SetEvent(gQueueEvent);
  WaitForSingleObject(gThread, INFINITE);
  CloseHandle(gThread);
  CloseHandle(gQueueEvent);
  gThread = gQueueEvent = nullptr;
  DeleteCriticalSection(&gQueueLock);
  gHead = gTail = nullptr;
  gRunning = false;
  SetIniFlag(kIniFlagAsyncIO, 0);
}

bool FileStreamWorkerRunning() { return gRunning && GetIniFlag(kIniFlagAsyncIO); }

void EnqueueFileRequest(FileWorkerRequest* request) {
  // Reset before the worker can see the request, so that its signal is never lost.
  ResetEvent(request->done);
  request->next = nullptr;
  EnterCriticalSection(&gQueueLock);
  if (gTail == nullptr) {
    gHead = gTail = request;
    // Needed only when the queue was empty; otherwise the event is already signalled.
    SetEvent(gQueueEvent);
  } else {
    gTail->next = request;
    gTail = request;
  }
  LeaveCriticalSection(&gQueueLock);
}

void WaitForEmptyFileQueue() {
  if (!gRunning) return;
  while (true) {
    EnterCriticalSection(&gQueueLock);
    // Empty means taken, not finished: the last request may still be in progress, and only its own
    // event tells when it is done.
    bool empty = gHead == nullptr;
    LeaveCriticalSection(&gQueueLock);
    if (empty) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}
