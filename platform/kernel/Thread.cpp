/*
 * Runs start routines on detached standard threads, with one shared ThreadObject per thread
 * standing for its end. The thread's lambda holds that object until it has stored the exit code
 * with Finish, which wakes waiters and gives GetExitCodeThread its answer.
 */
#include "platform/kernel/Thread.h"

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/kernel/ErrorNumbers.h"

namespace {

std::atomic<int> gRunning{0};
std::atomic<DWORD> gNextThreadId{1};
thread_local DWORD tThreadId = 0;

class ThreadObject : public KernelObject {
 public:
  bool WaitSignalled(DWORD ms) override {
    std::unique_lock guard(lock_);
    // The flag is never cleared, so a wait that begins after the end returns at once, and a
    // spurious wake-up goes back to waiting.
    auto over = [&] { return done_; };
    if (ms == INFINITE) {
      ended_.wait(guard, over);
      return true;
    }
    return ended_.wait_for(guard, std::chrono::milliseconds(ms), over);
  }
  void Finish(DWORD code) {
    {
      std::lock_guard guard(lock_);
      done_ = true;
      code_ = code;
    }
    ended_.notify_all();
  }
  DWORD ExitCode() {
    std::lock_guard guard(lock_);
    return done_ ? code_ : STILL_ACTIVE;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
  DWORD code_ = 0;
};

}  // namespace

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    DWORD* threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  DWORD id = gNextThreadId++;
  // Counted before the start, so that the thread's own decrement cannot come first; a failed start
  // takes it back.
  ++gRunning;
  try {
    std::thread([object, start, parameter, id] {
      tThreadId = id;
      DWORD code = start(parameter);
      // Lowered before Finish, so that a waiter woken by it no longer finds this thread counted.
      --gRunning;
      object->Finish(code);
    }).detach();
  } catch (const std::system_error&) {
    --gRunning;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return NewKernelHandle(object);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = KernelObjectAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (exitCode) *exitCode = object->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Zero means no number yet: a thread not started by CreateThread draws one from the same counter
  // when it first asks.
  if (tThreadId == 0) tThreadId = gNextThreadId++;
  return tThreadId;
}

int RunningThreadCount() { return gRunning.load(); }
