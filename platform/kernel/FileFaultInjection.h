#pragma once
// Failures on demand in the file calls, for tests of error paths: once set, a
// call of the kind fails with the given error number (after letting the next
// `after` calls of that kind through), on any thread, until cleared.
//   read: ReadFile      write: WriteFile        flush: FlushFileBuffers
//   close: CloseHandle of a file (the file is closed all the same)
//   delete: DeleteFile  move: MoveFile, MoveFileEx and ReplaceFile
//   folder sync: the write-through of a folder after a move or replace
// A full volume can also be shown at a byte offset: once that many more bytes
// have been written, WriteFile writes what fits and then fails with
// ERROR_DISK_FULL.
#include <cstdint>

#include "platform/kernel/Win32Types.h"

void InjectReadFault(DWORD error, int after = 0);
void InjectWriteFault(DWORD error, int after = 0);
void InjectFlushFault(DWORD error, int after = 0);
void InjectCloseFault(DWORD error, int after = 0);
void InjectDeleteFault(DWORD error, int after = 0);
void InjectMoveFault(DWORD error, int after = 0);
// As InjectMoveFault, but only the one call fails; those after it go through.
void InjectMoveFaultOnce(DWORD error, int after = 0);
void InjectFolderSyncFault(DWORD error, int after = 0);
void InjectFullVolumeAfter(uint64_t bytes);
// The process ends at once, as a kill there would end it, at a move call
// (after letting the next `after` move calls through): for tests in a child
// process of what a run killed in the middle of a replacement leaves.
void InjectKillAtMove(int after = 0);
void ClearFileFaults();

// Called by ReadFile and WriteFile: the error number to fail with, or 0.
// Every call is counted.
DWORD TakeInjectedFileFault(bool write);
// ReadFile or WriteFile calls since the program started.
long FileCallCount(bool write);
// Called by FlushFileBuffers, CloseHandle (files), DeleteFile and MoveFile(Ex)
// likewise; every call is counted.
DWORD TakeInjectedFlushFault();
DWORD TakeInjectedCloseFault();
DWORD TakeInjectedDeleteFault();
DWORD TakeInjectedMoveFault();
DWORD TakeInjectedFolderSyncFault();
// Called by WriteFile with the bytes it is about to write: how many of them
// the injected full volume lets through (all of them when none is set).
uint64_t ClaimInjectedVolumeBytes(uint64_t bytes);
