#pragma once
// Failures on demand in the file calls, for tests of error paths: once set,
// ReadFile, WriteFile or MoveFile fail with the given error number (after
// letting the next `after` calls through), on any thread, until cleared.
#include "platform/kernel/Win32Types.h"

void InjectReadFault(DWORD error, int after = 0);
void InjectWriteFault(DWORD error, int after = 0);
void InjectMoveFault(DWORD error, int after = 0);
void ClearFileFaults();

// Called by ReadFile and WriteFile: the error number to fail with, or 0.
// Every call is counted.
DWORD TakeInjectedFileFault(bool write);
// ReadFile or WriteFile calls since the program started.
long FileCallCount(bool write);
// Called by MoveFile likewise.
DWORD TakeInjectedMoveFault();
