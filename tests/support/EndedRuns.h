#pragma once
// What runs of the program that were killed leave behind: temporary files and
// folders made by a process that has ended since.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/kernel/File.h"
#include "platform/kernel/TemporaryFiles.h"

// Runs the body in a child process that ends at once afterwards (without
// running anything of the parent's at exit); answers whether it succeeded.
template <class Body>
bool InEndedProcess(Body&& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A temporary file of the given program path, holding the bytes, as a run
// killed while writing it leaves it.
inline bool LeaveTemporaryFileOfEndedRun(const std::string& path, const std::string& bytes) {
  return InEndedProcess([&] {
    HANDLE file = CreateOwnTemporaryFile(path.c_str(), GENERIC_WRITE);
    DWORD written = 0;
    return file != INVALID_HANDLE_VALUE && WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
           CloseHandle(file);
  });
}

// A scratch folder "PREFIX-..." of the host folder, holding one file, as a
// killed run leaves it; its host path.
inline std::string LeaveTemporaryFolderOfEndedRun(const std::string& hostFolder, const std::string& prefix) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const bool made = InEndedProcess([&] {
    const std::string folder = CreateOwnTemporaryFolder(hostFolder, prefix);
    if (folder.empty()) return false;
    const std::string inside = folder + "/scratch";
    if (FILE* f = std::fopen(inside.c_str(), "w")) {
      std::fputs("pages", f);
      std::fclose(f);
    }
    return ::write(pipe[1], folder.data(), folder.size()) == ssize_t(folder.size());
  });
  ::close(pipe[1]);
  std::string folder(4096, '\0');
  const ssize_t n = made ? ::read(pipe[0], folder.data(), folder.size()) : 0;
  ::close(pipe[0]);
  folder.resize(n > 0 ? size_t(n) : 0);
  return folder;
}
