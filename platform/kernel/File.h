#pragma once
// File calls of this stand-in: files, attributes, times, folders and folder
// listings over POSIX. Names are program paths (see platform/kernel/Path.h).
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Sync.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  char cFileName[MAX_PATH] = {};
  char cAlternateFileName[14] = {};
};

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, void* security, DWORD disposition,
                  DWORD flags, HANDLE templateFile);
// Reads up to count bytes at the file position; fewer only at the end of the file.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, void* overlapped);
// Writes at the file position. On a volume with too little room it writes
// what fits and answers TRUE with the smaller count; with no room at all it
// fails with ERROR_DISK_FULL.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written);
BOOL FileTimeToLocalFileTime(const FILETIME* time, FILETIME* local);
BOOL FileTimeToDosDateTime(const FILETIME* time, WORD* dosDate, WORD* dosTime);
void GetSystemTimeAsFileTime(FILETIME* time);

// A file nobody may write (no write permission for this process, or none
// for anyone) is FILE_ATTRIBUTE_READONLY.
DWORD GetFileAttributes(LPCSTR name);
BOOL DeleteFile(LPCSTR name);
BOOL MoveFile(LPCSTR from, LPCSTR to);
// With MOVEFILE_REPLACE_EXISTING an existing file of the new name is replaced
// in one step: at no moment is neither file there. A read-only file is not
// replaced (ERROR_ACCESS_DENIED). With MOVEFILE_WRITE_THROUGH the call returns
// once the folder holding the new name is on the disk (its failure is the
// call's, though the move has happened).
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags);
// Replaces an existing file by another in one step; the replacement takes the
// replaced file's permissions (and its owner and group where this process may
// give them). A read-only replaced file is refused (ERROR_ACCESS_DENIED), a
// missing one is ERROR_FILE_NOT_FOUND. With a backup name the old file
// keeps that name (which must be free: ERROR_ALREADY_EXISTS otherwise);
// REPLACEFILE_WRITE_THROUGH as MOVEFILE_WRITE_THROUGH.
constexpr DWORD REPLACEFILE_WRITE_THROUGH = 0x1;
BOOL ReplaceFile(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, void* exclude,
                 void* reserved);
// The name a path finally leads to: its symbolic links (and those of its
// folders) followed. The path itself when it leads to nothing yet.
std::string FinalPathName(const std::string& path);
BOOL CreateDirectory(LPCSTR name, void* security);
BOOL RemoveDirectory(LPCSTR name);

// Listing of a folder: pattern is a folder and a name with '*' and '?' (case
// is ignored). Entries come sorted, "." and ".." first outside a drive root.
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data);
// The name patterns of FindFirstFile: '*' and '?' without regard to case;
// "*.*" matches every name.
bool MatchFileNamePattern(const char* pattern, const char* name);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// The temporary folder with a trailing '\': TMPDIR, else /tmp.
DWORD GetTempPath(DWORD size, LPSTR buffer);
// There are no critical-error boxes here; the mode is only kept.
UINT SetErrorMode(UINT mode);

// The host descriptor behind a file handle, or -1.
int HostDescriptorOf(HANDLE file);
