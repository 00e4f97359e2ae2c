#pragma once
// Temporary files and folders this program makes for itself. Each one it
// creates carries a mark of its own (an extended attribute naming the
// machine and the process), so that what a killed run left can be told from
// a person's file that merely has a name of the same pattern: only marked
// ones of processes that no longer run are ever removed. Where the volume
// keeps no marks, nothing is removed.
//
// Whole-file writes put their new bytes in a temporary file beside the
// target named after it: "~KQ", four hexadecimal digits, "-", the target's
// name and ".tmp" (a name too long for that is cut, never inside a
// character, and followed by "-" and eight hexadecimal digits of a number of
// the whole name, so that no other target shares it).
#include <string>

#include "platform/kernel/Sync.h"

// Candidates tried for a temporary file's name.
constexpr int kTemporaryFileNameTries = 100;

// The attempt-th candidate for a temporary file of the target (a program
// path); the number differs between calls with attempt 0 and between
// attempts.
std::string TemporaryNameBeside(const std::string& target, int attempt);
// Whether a file name (without folder) is one of the target's temporary names.
bool IsTemporaryNameOf(const std::string& name, const std::string& target);

// Creates a file only when no file of its name exists (ERROR_FILE_EXISTS
// otherwise), marked as this process's temporary file.
HANDLE CreateOwnTemporaryFile(LPCSTR name, DWORD access);
// The file becomes an ordinary one: it is no longer removed as a leftover.
void ForgetTemporaryMark(LPCSTR name);
// An existing file becomes this process's temporary file (false when the
// volume keeps no marks).
bool MarkAsOwnTemporary(LPCSTR name);
// Removes the target's temporary files that runs of this program which have
// ended left behind; nothing else.
void RemoveAbandonedTemporaryFiles(const std::string& target);

// A new folder "PREFIX-" and six random characters in the host folder, marked
// as this process's; its host path, or empty when none could be made.
std::string CreateOwnTemporaryFolder(const std::string& hostFolder, const std::string& prefix);
// Removes the marked folders "PREFIX-*" of the host folder whose process has
// ended, with what they hold.
void RemoveAbandonedTemporaryFolders(const std::string& hostFolder, const std::string& prefix);

// A new file "PREFIX-" and six random characters in the host folder, marked
// as this process's and open for writing (the descriptor is the caller's to
// close); its host path, or empty when none could be made (errno says why).
std::string CreateOwnTemporaryFileIn(const std::string& hostFolder, const std::string& prefix, int& descriptor);
// Removes the marked regular files of the host folder whose names begin
// with the prefix and end with the suffix and whose process has ended.
void RemoveAbandonedTemporaryFilesIn(const std::string& hostFolder, const std::string& namePrefix,
                                     const std::string& nameSuffix = "");
