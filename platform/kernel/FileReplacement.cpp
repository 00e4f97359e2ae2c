#include "platform/kernel/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/File.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/TemporaryFiles.h"

BOOL BeginFileReplacement(LPCSTR target, std::string& resolved) {
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::optional<std::string> host = ProgramPathToHost(target);
  if (!host) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // A loop of links leads nowhere: writing there would put a file in the
  // place of a link.
  struct stat st;
  if (::stat(host->c_str(), &st) != 0 && errno == ELOOP) {
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return FALSE;
  }
  resolved = FinalPathName(target);
  const DWORD attributes = GetFileAttributes(resolved.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
  }
  // The new file is made in the target's folder: one that takes no new
  // files is refused as such (a read-only volume as write-protected).
  if (const std::optional<std::string> final = ProgramPathToHost(resolved)) {
    const std::string folder = std::filesystem::path(*final).parent_path().string();
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const bool refused = ::access(folder.c_str(), W_OK) != 0;
      const bool readOnlyVolume = refused && errno == EROFS;
      if (refused || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        SetLastError(readOnlyVolume ? ERROR_WRITE_PROTECT : ERROR_CANNOT_MAKE);
        return FALSE;
      }
    }
  }
  RemoveAbandonedTemporaryFiles(resolved);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL PutTemporaryInPlace(LPCSTR temporary, LPCSTR resolved) {
  // An existing file is replaced by one that takes its permissions and
  // owner; either way the call returns once the folder is on the disk.
  const BOOL placed = GetFileAttributes(resolved) != INVALID_FILE_ATTRIBUTES
                          ? ReplaceFile(resolved, temporary, nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                          : MoveFileEx(temporary, resolved, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  const DWORD error = GetLastError();
  // Only once the file has its place is it the target's rather than a
  // leftover: a run killed before the rename leaves a marked temporary file,
  // which the next replacement of the target removes.
  if (GetFileAttributes(temporary) == INVALID_FILE_ATTRIBUTES) ForgetTemporaryMark(resolved);
  SetLastError(error);
  return placed;
}

FileReplacement::FileReplacement(const std::string& target) : target_(target) {
  if (!BeginFileReplacement(target.c_str(), target_)) {
    error_ = GetLastError();
    return;
  }
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kTemporaryFileNameTries && error == ERROR_FILE_EXISTS; ++attempt) {
    temporary_ = TemporaryNameBeside(target_, attempt);
    file_ = CreateOwnTemporaryFile(temporary_.c_str(), GENERIC_READ | GENERIC_WRITE);
    error = file_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  }
  if (file_ == INVALID_HANDLE_VALUE) {
    temporary_.clear();
    error_ = error;
    SetLastError(error);
  }
}

FileReplacement::~FileReplacement() { Fail(); }

BOOL FileReplacement::Fail() {
  const DWORD error = error_ != 0 ? error_ : GetLastError();
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  if (!temporary_.empty()) {
    DeleteFile(temporary_.c_str());
    temporary_.clear();
  }
  SetLastError(error);
  return FALSE;
}

BOOL FileReplacement::Write(const void* data, size_t size) {
  if (file_ == INVALID_HANDLE_VALUE) return FALSE;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = DWORD(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file_, bytes, chunk, &written, nullptr) || written == 0) {
      error_ = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
      return Fail();
    }
    bytes += written;
    size -= written;
  }
  return TRUE;
}

BOOL FileReplacement::Commit() {
  if (file_ == INVALID_HANDLE_VALUE) return Fail();
  if (!FlushFileBuffers(file_)) {
    error_ = GetLastError();
    return Fail();
  }
  // A failed close may mean the data never reached the disk.
  const BOOL closed = CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (!closed) {
    error_ = GetLastError();
    return Fail();
  }
  if (!PutTemporaryInPlace(temporary_.c_str(), target_.c_str())) {
    error_ = GetLastError();
    // The rename may have happened though the folder could not be synced:
    // then the temporary file is the target now and stays.
    if (GetFileAttributes(temporary_.c_str()) == INVALID_FILE_ATTRIBUTES) temporary_.clear();
    return Fail();
  }
  temporary_.clear();
  return TRUE;
}

BOOL WriteWholeFile(LPCSTR target, const void* data, size_t size) {
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FileReplacement file(target);
  if (!file.Started()) return FALSE;
  if (!file.Write(data, size)) return FALSE;
  return file.Commit();
}

namespace {

std::mutex gReportLock;
std::set<std::string>& ReportedFiles() {
  static auto* files = new std::set<std::string>;
  return *files;
}
std::function<void(const std::string&, DWORD)>& Reporter() {
  static auto* reporter = new std::function<void(const std::string&, DWORD)>;
  return *reporter;
}

}  // namespace

const char* FileReplacementFailureReason(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_PROTECT: return "the file or the disk is read-only";
    case ERROR_CANNOT_MAKE: return "its folder is read-only";
    case ERROR_DIRECTORY: return "a folder has that name";
    case ERROR_ACCESS_DENIED: return "writing there is not allowed";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "its folder does not exist";
    case ERROR_CANT_RESOLVE_FILENAME: return "its symbolic links lead round in a loop";
    case ERROR_INVALID_NAME: return "its name is not valid";
    default: return "a disk error";
  }
}

void ReportSettingsNotSaved(const std::string& file, DWORD error) {
  std::function<void(const std::string&, DWORD)> reporter;
  {
    std::lock_guard guard(gReportLock);
    if (!ReportedFiles().insert(file).second) return;
    reporter = Reporter();
  }
  if (reporter) {
    reporter(file, error);
    return;
  }
  std::fprintf(stderr, "Lumicrafter: the settings could not be saved in %s: %s.\n", ProgramTextToUtf8(file).c_str(),
               FileReplacementFailureReason(error));
}

void SetSettingsFailureReporter(std::function<void(const std::string& file, DWORD error)> reporter) {
  std::lock_guard guard(gReportLock);
  Reporter() = std::move(reporter);
}
