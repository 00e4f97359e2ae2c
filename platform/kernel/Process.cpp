/*
 * Starts another program from its program path, or hands the call to an installed recorder that
 * answers in the host's place. The spawned child gets this process's environment.
 */
#include "platform/kernel/Process.h"

#include <spawn.h>
#include <sys/types.h>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"

extern char** environ;

namespace {

// Built on first use, so a recorder can be set even while other files' static objects are being
// constructed.
ProcessRecorder& Recorder() {
  static ProcessRecorder recorder;
  return recorder;
}

}  // namespace

void SetProcessRecorder(ProcessRecorder recorder) { Recorder() = std::move(recorder); }

BOOL CreateProcess(LPCSTR application, LPSTR commandLine, void*, void*, BOOL, DWORD, void*, LPCSTR, STARTUPINFO*,
                   PROCESS_INFORMATION* information) {
  if (information != nullptr) *information = PROCESS_INFORMATION{};
  if (application == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string arguments = commandLine != nullptr ? commandLine : "";
  // Asked before the command line is refused, so a recorder also sees calls with arguments.
  if (Recorder()) return Recorder()(application, arguments) ? TRUE : FALSE;
  if (!arguments.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<std::string> host = ProgramPathToHost(application);
  if (!host) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // posix_spawn takes writable argument strings, hence the copy.
  std::string name = *host;
  char* argv[] = {name.data(), nullptr};
  pid_t child = 0;
  const int error = posix_spawn(&child, host->c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  if (information != nullptr) information->processId = DWORD(child);
  return TRUE;
}
