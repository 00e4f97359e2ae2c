#pragma once
// Threads over the C++ standard library. A thread handle is signalled when the
// thread has ended.
#include "platform/kernel/Sync.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

HANDLE CreateThread(void* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();
constexpr DWORD STILL_ACTIVE = 259;

// Threads made by CreateThread that have not ended yet.
int RunningThreadCount();
