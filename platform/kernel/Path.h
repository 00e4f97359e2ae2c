#pragma once
// Paths inside the program look like C:\dir\file (backslashes, drive
// letters). These calls convert them to host paths (POSIX) at the edge and
// back; the names themselves pass byte for byte (the program's code page is
// UTF-8, see CodePage.h), so every host name has its own program name.
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/Win32Types.h"

constexpr DWORD MAX_PATH = 260;

// Windows-1252 text (the resource sources' texts) to and from UTF-8.
std::string Cp1252ToUtf8(std::string_view text);
// Characters Windows-1252 cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view text);

// A program path made absolute and normal: drive letter, backslashes, no "."
// or ".." components (".." never climbs above the drive root). Relative paths
// start at the current directory. None for a name this system cannot hold
// (UNC names, a ':' inside a name, control characters, unknown drive syntax).
std::optional<std::string> NormalizeProgramPath(std::string_view path);
// Host path of a program path; none when the path is bad or its drive is not
// mapped.
std::optional<std::string> ProgramPathToHost(std::string_view path);
// Program path of a host path: under the folder of a mapped drive (the deepest
// one) it uses that letter, else Z:.
std::string HostPathToProgram(const std::string& hostPath);

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);

// The C run-time's path splitter: drive ("C:"), folder ("\a\b\"), file name and
// extension (".ext"); each output may be null.
void SplitPath(std::string_view path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension);

// Environment values; one that holds a host path (starting with '/') is given
// in its program form.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value);
