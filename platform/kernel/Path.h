#pragma once
// Paths inside the program look like C:\dir\file (backslashes, drive
// letters). These calls convert them to host paths (POSIX) at the edge and
// back. Names pass byte for byte (the program's code page is UTF-8, see
// CodePage.h) except the bytes a program name cannot hold (':' and '\' above
// all, see IsReservedNameByte): each stands in the program's name as the
// name character U+F000 + byte, and a private-use character of that kind
// already in a host name is kept behind the escape U+F000. So every host name
// has its own program name and comes back from it unchanged.
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/Win32Types.h"

constexpr DWORD MAX_PATH = 260;

// Windows-1252 text (the resource sources' texts) to and from UTF-8.
std::string Cp1252ToUtf8(std::string_view text);
// Characters Windows-1252 cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view text);

// One host name (a folder entry: any bytes but '/' and NUL) as the program
// holds it, and back; none for a program name that no host name gives (a
// reserved byte itself, or an escape that escapes nothing).
std::string HostNameToProgram(std::string_view hostName);
std::optional<std::string> ProgramNameToHost(std::string_view programName);

// A path a person typed: '\' and '/' separate folders and a ':' after a
// first letter names the drive, '*' and '?' are patterns; any other byte a
// program name cannot hold (another ':', '"', '<', '>', '|') is taken as part
// of the name, as it would be on disk.
std::string TypedPathToProgram(std::string_view typed);

// A program path made absolute and normal: drive letter, backslashes, no "."
// or ".." components (".." never climbs above the drive root). Relative paths
// start at the current directory. None for a name this system cannot hold
// (UNC names, a ':', '"', '<', '>' or '|' inside a name, control characters,
// unknown drive syntax).
std::optional<std::string> NormalizeProgramPath(std::string_view path);
// Host path of a program path; none when the path is bad (a name no host name
// gives among them) or its drive is not mapped.
std::optional<std::string> ProgramPathToHost(std::string_view path);
// Program path of a host path: under the folder of a mapped drive (the deepest
// one) it uses that letter, else Z:.
std::string HostPathToProgram(const std::string& hostPath);
// A command-line argument from the host: a host path (one starting with '/',
// or a relative one that names something that exists) in its program form,
// any other text unchanged.
std::string HostArgumentToProgram(const std::string& argument);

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
