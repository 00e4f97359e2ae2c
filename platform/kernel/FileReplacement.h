#pragma once
// Whole files are written one way, whatever writes them (documents, settings
// files, the INI files, the registry, the tools): the new bytes go to a
// temporary file of this process beside the target (TemporaryFiles.h), are
// flushed to the disk and closed, and only then take the target's place in
// one step. Until then the target is as it was; a failure removes the
// temporary file and leaves the target alone.
//  - A target that is a symbolic link is followed: the file it leads to is
//    replaced and the link stays. A loop of links is refused
//    (ERROR_CANT_RESOLVE_FILENAME).
//  - A read-only target is refused before anything is written
//    (ERROR_WRITE_PROTECT), as is a folder (ERROR_ACCESS_DENIED).
//  - The new file takes the old one's permissions and owner (ReplaceFile),
//    and the replacement is done once the folder holding it is on the disk.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/kernel/Sync.h"

// The first steps: the file the target finally names (its links followed),
// refused when it is read-only, and what ended runs left of its temporary
// files removed.
BOOL BeginFileReplacement(LPCSTR target, std::string& resolved);
// Puts a complete temporary file in the place of the resolved target, which
// may or may not exist; the file is no longer marked as temporary.
BOOL PutTemporaryInPlace(LPCSTR temporary, LPCSTR resolved);

// One whole file written in place of a target (a program path).
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& target);
  // Unfinished, the temporary file goes and the target stays as it was.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False when the replacement could not begin (Error() says why).
  bool Started() const { return file_ != INVALID_HANDLE_VALUE; }
  // The file that is replaced: the target with its links followed.
  const std::string& Target() const { return target_; }
  BOOL Write(const void* data, size_t size);
  // Flushes, closes and puts the file in place.
  BOOL Commit();
  // The error of the step that failed (also left in GetLastError).
  DWORD Error() const { return error_; }

 private:
  BOOL Fail();

  std::string target_;
  std::string temporary_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

// Writes the bytes as the whole file.
BOOL WriteWholeFile(LPCSTR target, const void* data, size_t size);

// Why a whole file could not be written, in a few words ("the disk is
// full"), for messages on standard error.
const char* FileReplacementFailureReason(DWORD error);

// A settings file (an INI file, the registry) that could not be written is
// reported once a file and run: to the reporter the program set, else on
// standard error. The reporter may be called on any thread.
void ReportSettingsNotSaved(const std::string& file, DWORD error);
void SetSettingsFailureReporter(std::function<void(const std::string& file, DWORD error)> reporter);
