#pragma once
// The file-stream worker: one background thread that performs the reads and
// writes of asynchronous file streams in queue order, each at the file's
// current position. Runs while the INI flag ASYNCIO (flag 2) is on.
#include <cstdint>

#include "platform/kernel/Sync.h"
#include "toolbox/ErrorCodes.h"

struct FileWorkerRequest {
  HANDLE file = nullptr;
  int32_t requested = 0;
  int32_t transferred = 0;   // set by the worker
  HANDLE done = nullptr;     // manual-reset; signalled while the request is not in flight
  uint8_t* buffer = nullptr;
  FileWorkerRequest* next = nullptr;
  ErrorCode error = 0;       // 0, -39 (end of file), -34 (short write) or a mapped file error
  int32_t write = 0;         // 0 read, 1 write
};

// Starts the thread when flag 2 is on; when it cannot start, flag 2 is
// cleared and every stream works synchronously. Answers whether it runs.
bool StartFileStreamWorker();
// Stops the thread and waits for it to end; requests still queued are not
// performed.
void StopFileStreamWorker();
bool FileStreamWorkerRunning();

// UI thread: resets the request's event, then queues the request.
void EnqueueFileRequest(FileWorkerRequest* request);
// Waits until the worker has taken every queued request.
void WaitForEmptyFileQueue();
