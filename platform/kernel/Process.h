#pragma once
// Starting another program: CreateProcess of a program path, run on the host
// with posix_spawn, with no shell and no arguments but its own name. A
// recorder (tests) takes the call instead and says whether it succeeded.
#include <functional>
#include <string>

#include "platform/kernel/Win32Types.h"

struct STARTUPINFO {
  DWORD cb = sizeof(STARTUPINFO);
};
struct PROCESS_INFORMATION {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  DWORD processId = 0;
  DWORD threadId = 0;
};

// Only a program path and no command line are supported; a command line
// fails with ERROR_INVALID_PARAMETER. The child is not waited for.
BOOL CreateProcess(LPCSTR application, LPSTR commandLine, void* processSecurity, void* threadSecurity,
                   BOOL inheritHandles, DWORD flags, void* environment, LPCSTR directory, STARTUPINFO* startup,
                   PROCESS_INFORMATION* information);

// The recorder: called with the program path and the command line ("" for
// none); its answer is CreateProcess's. None: the host runs the program.
using ProcessRecorder = std::function<bool(const std::string& application, const std::string& commandLine)>;
void SetProcessRecorder(ProcessRecorder recorder);
