/*
 * Translates between program paths, with a drive letter and backslashes, and host paths, and keeps
 * a current folder and environment overrides of its own. A program path is first normalized
 * against the current folder, then its names are decoded one by one and joined to the drive's host
 * folder. The way back picks the deepest drive folder that holds the path and encodes each name.
 * Reserved bytes in host names travel as private-use characters. The current folder and the
 * overrides have a lock each, and changing them leaves the host process's own untouched.
 */
#include "platform/kernel/Path.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/UserFolders.h"

namespace {

// Codes below 0x80 and from 0xA0 to 0xFF are their own byte. The range between is searched through
// the code page table, where the euro sign U+20AC is byte 0x80; a character found nowhere becomes
// a question mark.
char FromCodePoint(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int byte = 0x80; byte < 0xA0; ++byte)
    if (c != 0 && Windows1252CodePoint(static_cast<unsigned char>(byte)) == c) return char(byte);
  return '?';
}

std::mutex gCurrentLock;
std::string gCurrentDirectory;  // program form, with a trailing '\' only at a root

// The caller must hold gCurrentLock. The host's working folder is taken at the first call only;
// later changes to it are not noticed.
std::string CurrentDirectoryLocked() {
  if (gCurrentDirectory.empty()) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    gCurrentDirectory = ec ? std::string("Z:\\") : HostPathToProgram(cwd.string());
  }
  return gCurrentDirectory;
}

std::mutex gEnvironmentLock;
// A name has three states: not in the map, the host's value applies; present without a value, it
// is hidden; present with a value, that value wins.
std::map<std::string, std::optional<std::string>>& EnvironmentOverrides() {
  static std::map<std::string, std::optional<std::string>> values;
  return values;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) {
    const char32_t c = Windows1252CodePoint(b);
    // When the table answers zero, the byte's own number serves as the code point, so no byte is
    // dropped.
    AppendUtf8(out, c != 0 ? c : char32_t(b));
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t extra;
    if (b < 0x80) {
      out += char(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut short by the end of the text gives one question mark for all that remains.
    if (i + extra >= text.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each following byte adds six bits: C3 A9 starts with 3, and 3 * 64 + 0x29 gives 0xE9.
      c = (c << 6) | (n & 0x3F);
    }
    // Only the first byte is given up, so the bytes after it are decoded afresh: E2 41 42 becomes
    // ?AB.
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters:
    // they must never become a separator, a dot or a zero.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // C0 AF would decode to 0x2F, a slash, but two-byte forms start at 0x80, so it becomes a
    // question mark.
    if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = U'?';
    out += FromCodePoint(c);
    i += extra + 1;
  }
  return out;
}

namespace {

// The three bytes of U+F000 + n (n < 0x80) in UTF-8.
std::string NameCharacter(unsigned n) {
  std::string out;
  AppendUtf8(out, kNameCharacterBase + n);
  return out;
}

// The length of a name character (or the escape, n = 0) at `at`, else 0.
size_t NameCharacterAt(std::string_view text, size_t at, unsigned& n) {
  // U+F000..U+F07F: EF 80 80..EF 81 BF.
  if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xEF) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]), third = static_cast<unsigned char>(text[at + 2]);
  if ((second != 0x80 && second != 0x81) || (third & 0xC0) != 0x80) return 0;
  // The low bit of the second byte is worth 64: EF 80 BA gives 0x3A, a colon, and EF 81 9C gives
  // 64 + 0x1C = 0x5C, a backslash. A number that is no reserved byte makes the result 0, and the
  // character is treated as ordinary text.
  n = ((second & 0x01u) << 6) | (third & 0x3Fu);
  return n == 0 || IsReservedNameByte(static_cast<unsigned char>(n)) ? 3 : 0;
}

}  // namespace

std::string HostNameToProgram(std::string_view hostName) {
  std::string out;
  out.reserve(hostName.size());
  for (size_t at = 0; at < hostName.size();) {
    const auto b = static_cast<unsigned char>(hostName[at]);
    unsigned n = 0;
    if (IsReservedNameByte(b)) {
      out += NameCharacter(b);
      ++at;
    } else if (const size_t length = NameCharacterAt(hostName, at, n); length != 0) {
      // The host name holds such a character itself: it stays, escaped.
      out += NameCharacter(0);
      // Without the escape, ProgramNameToHost would turn this character into the byte it stands
      // for and so name a different file.
      out.append(hostName.substr(at, length));
      at += length;
    } else {
      out += char(b);
      ++at;
    }
  }
  return out;
}

// Reverses HostNameToProgram and answers none for a spelling which that function could not have
// produced.
std::optional<std::string> ProgramNameToHost(std::string_view programName) {
  std::string out;
  out.reserve(programName.size());
  for (size_t at = 0; at < programName.size();) {
    unsigned n = 0;
    if (const size_t length = NameCharacterAt(programName, at, n); length != 0) {
      if (n != 0) {
        out += char(n);
        at += length;
        continue;
      }
      unsigned kept = 0;
      const size_t escaped = NameCharacterAt(programName, at + length, kept);
      // The escape has to be followed by a name character, which may be the escape itself. At the
      // end of the name the lookup answers 0, so a lone escape is refused too.
      if (escaped == 0) return std::nullopt;
      out.append(programName.substr(at + length, escaped));
      at += length + escaped;
      continue;
    }
    // HostNameToProgram would have encoded this byte, so a bare one belongs to no host name.
    if (IsReservedNameByte(static_cast<unsigned char>(programName[at]))) return std::nullopt;
    out += programName[at++];
  }
  return out;
}

std::string TypedPathToProgram(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  for (size_t at = 0; at < typed.size(); ++at) {
    const char c = typed[at];
    // Only a colon right after a leading letter marks a drive. In C:\a:b the first colon is kept,
    // and the second, at index 4, goes through the reserved-byte test.
    const bool driveColon = c == ':' && at == 1 && std::isalpha(static_cast<unsigned char>(typed[0]));
    if (c == '\\' || c == '/' || c == '*' || c == '?' || driveColon || !IsReservedNameByte(static_cast<unsigned char>(c)))
      out += c;
    else
      out += NameCharacter(static_cast<unsigned char>(c));
  }
  return out;
}

// Works on the text alone and never looks at the disk, so the path need not exist. A successful
// result has an upper-case drive letter, single backslashes and no dot parts, and ends in a
// backslash only at a root.
std::optional<std::string> NormalizeProgramPath(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.empty()) return std::nullopt;
  for (unsigned char c : p)
    if (c < 0x20) return std::nullopt;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return std::nullopt;  // UNC

  char drive;
  std::string rest;
  std::string current;
  {
    std::lock_guard guard(gCurrentLock);
    current = CurrentDirectoryLocked();
  }
  if (p.size() >= 2 && p[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(p[0]))) return std::nullopt;
    drive = char(std::toupper(static_cast<unsigned char>(p[0])));
    rest = p.substr(2);
    // Only the current drive has a current folder. With C:\Work current, C:x means C:\Work\x,
    // while D:x means D:\x.
    if (rest.empty() || rest[0] != '\\') {
      // Relative to the drive: its current folder when it is the current drive.
      if (drive == current[0])
        rest = current.substr(2) + "\\" + rest;
      else
        rest = "\\" + rest;
    }
  } else if (p[0] == '\\') {
    drive = current[0];
    rest = p;
  } else {
    drive = current[0];
    // With C:\Work current, ..\Art\.\x.png becomes \Work\..\Art\.\x.png, and the loop below
    // reduces it to C:\Art\x.png. At a root the join gives two backslashes; the empty part between
    // them is skipped.
    rest = current.substr(2) + "\\" + p;
  }

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Going up from the root stays there: C:\..\a is C:\a.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // The drive's colon is already gone, so any colon left is an error. The wildcards * and ? are
    // let through.
    if (part.find_first_of(":\"<>|") != std::string::npos) return std::nullopt;
    parts.push_back(std::move(part));
  }
  std::string out;
  out += drive;
  out += ':';
  if (parts.empty()) return out + "\\";
  for (const auto& part : parts) out += "\\" + part;
  return out;
}

std::optional<std::string> ProgramPathToHost(std::string_view path) {
  auto normal = NormalizeProgramPath(path);
  if (!normal) return std::nullopt;
  auto drive = GetDriveSettings((*normal)[0]);
  if (!drive) return std::nullopt;
  std::string host = drive->hostFolder;
  // A normalized path has at least its three root characters, so this cut is always within range.
  const std::string_view tail = std::string_view(*normal).substr(3);
  if (tail.empty()) return host;
  // Every name below brings its own slash. A host folder of / becomes empty here, so tmp gives
  // /tmp and not //tmp.
  if (!host.empty() && host.back() == '/') host.pop_back();
  for (size_t start = 0; start <= tail.size();) {
    size_t end = tail.find('\\', start);
    if (end == std::string_view::npos) end = tail.size();
    const auto name = ProgramNameToHost(tail.substr(start, end - start));
    if (!name) return std::nullopt;
    host += '/';
    host += *name;
    start = end + 1;
  }
  return host;
}

std::string HostPathToProgram(const std::string& hostPath) {
  std::filesystem::path p(hostPath);
  std::error_code ec;
  // Drive folders are compared as text from the start, so a relative path is first completed with
  // the host's working folder, not the program's.
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();

  // Z is the fallback and takes the whole host path; the loop tries only A to Y.
  char letter = 'Z';
  std::string rest = normal;
  size_t best = 0;
  for (char l = 'A'; l < 'Z'; ++l) {
    auto drive = GetDriveSettings(l);
    if (!drive) continue;
    const std::string& folder = drive->hostFolder;
    // The match must end at a folder boundary: /home/al holds /home/al/x but not /home/alma.
    bool under = normal == folder ||
                 (normal.size() > folder.size() && normal.compare(0, folder.size(), folder) == 0 &&
                  (normal[folder.size()] == '/' || folder == "/"));
    // The longest folder wins, so a drive set inside another drive's folder is preferred. For
    // equal folders the earlier letter stays.
    if (under && folder.size() > best) {
      best = folder.size();
      letter = l;
      rest = normal.substr(folder == "/" ? 0 : folder.size());
    }
  }
  std::string out = std::string(1, letter) + ":";
  for (size_t start = 0; start < rest.size();) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) {
      out += '\\';
      out += HostNameToProgram(std::string_view(rest).substr(start, end - start));
    }
    start = end + 1;
  }
  // No names were added, so this is a drive's root, which needs its backslash.
  if (out.size() == 2) out += '\\';
  return out;
}

std::string HostArgumentToProgram(const std::string& argument) {
  // An absolute path is converted even when nothing exists there. Other arguments are converted
  // only if they name an existing file and do not start with a dash; the rest pass unchanged.
  if (argument.starts_with("/")) return HostPathToProgram(argument);
  std::error_code ec;
  if (!argument.empty() && argument[0] != '-' && std::filesystem::exists(argument, ec))
    return HostPathToProgram(argument);
  return argument;
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  std::string current;
  {
    std::lock_guard guard(gCurrentLock);
    current = CurrentDirectoryLocked();
  }
  // When the buffer is missing or too small, the result counts the terminating zero; after a copy
  // it does not. For C:\Art, size 6 returns 7 and copies nothing, while size 7 copies and returns
  // 6.
  if (buffer == nullptr || size <= current.size()) return DWORD(current.size() + 1);
  std::memcpy(buffer, current.c_str(), current.size() + 1);
  return DWORD(current.size());
}

BOOL SetCurrentDirectory(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto normal = NormalizeProgramPath(path);
  auto host = normal ? ProgramPathToHost(*normal) : std::nullopt;
  std::error_code ec;
  if (!host || !std::filesystem::is_directory(*host, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Taken only now because NormalizeProgramPath locks the same mutex; holding it from the start
  // would block this thread on itself.
  std::lock_guard guard(gCurrentLock);
  gCurrentDirectory = *normal;
  return TRUE;
}

// Splits the text without checking it; the four pieces joined give the path again.
// C:\Art\sky.tar.gz gives C:, \Art\, sky.tar and .gz. A file name that starts with its only dot is
// all extension and has an empty name. Outputs the caller does not want may be null.
void SplitPath(std::string_view path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension) {
  std::string_view rest = path;
  std::string_view d;
  if (rest.size() >= 2 && rest[1] == ':') {
    d = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  size_t slash = rest.find_last_of("\\/");
  std::string_view f = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  std::string_view n = dot == std::string_view::npos ? file : file.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  if (drive) *drive = d;
  if (folder) *folder = f;
  if (name) *name = n;
  if (extension) *extension = e;
}

DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
  if (name == nullptr) return 0;
  std::string value;
  {
    std::lock_guard guard(gEnvironmentLock);
    auto& overrides = EnvironmentOverrides();
    // This lookup is case-sensitive, unlike the test for TEMP and TMP below.
    auto it = overrides.find(name);
    if (it != overrides.end()) {
      if (!it->second) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
      }
      // A value set by the program is returned as it was given; only values from the host are
      // converted.
      value = *it->second;
    } else {
      const char* host = std::getenv(name);
      if (host != nullptr) {
        // A host value that starts with a slash is taken as a path and put in the program's form.
        value = host[0] == '/' ? HostPathToProgram(host) : std::string(host);
      } else if (strcasecmp(name, "TEMP") == 0 || strcasecmp(name, "TMP") == 0) {
        // Temporary and scratch files go to the user's cache folder.
        value = HostPathToProgram(HostCacheFolder());
      } else {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
      }
    }
  }
  // The result counts the terminating zero only when nothing was copied, as in
  // GetCurrentDirectory.
  if (buffer == nullptr || size <= value.size()) return DWORD(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return DWORD(value.size());
}

BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value) {
  if (name == nullptr) return FALSE;
  // The change goes into the override map and not into the process environment, so std::getenv
  // still sees the host's value.
  std::lock_guard guard(gEnvironmentLock);
  // Deleting hides the host's value too.
  EnvironmentOverrides()[name] = value ? std::optional<std::string>(value) : std::nullopt;
  return TRUE;
}
