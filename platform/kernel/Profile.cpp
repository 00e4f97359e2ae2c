#include "platform/kernel/Profile.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/UserFolders.h"

namespace {

std::mutex gProfileLock;
std::string gWindowsFolder;

// The Windows folder (WIN.INI, the program's INI file, the settings) is the
// user's settings folder unless a caller set another.
std::string WindowsFolderLocked() {
  std::string folder = gWindowsFolder.empty() ? HostPathToProgram(HostConfigFolder()) : gWindowsFolder;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One INI file as lines, parsed enough to find sections and keys.
struct IniLines {
  std::vector<std::string> lines;
  // The file's bytes as read; none when there was no file.
  std::optional<std::string> read;

  static std::optional<std::string> SectionOf(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() >= 2 && t[0] == '[') {
      size_t close = t.find(']');
      if (close != std::string::npos) return Trim(t.substr(1, close - 1));
    }
    return std::nullopt;
  }
  static std::optional<std::pair<std::string, std::string>> KeyOf(const std::string& line) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return std::make_pair(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
  // [first line after the header, end) of a section; none when missing.
  std::optional<std::pair<size_t, size_t>> Range(const char* section) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      auto name = SectionOf(lines[i]);
      if (!name || !Same(*name, section)) continue;
      size_t end = i + 1;
      while (end < lines.size() && !SectionOf(lines[end])) ++end;
      return std::make_pair(i + 1, end);
    }
    return std::nullopt;
  }
};

// The program path of an INI file: a bare name lies in the Windows folder.
std::string PathOfIni(LPCSTR fileName) {
  std::string name = fileName ? fileName : "WIN.INI";
  if (name.find_first_of("\\/:") == std::string::npos) name = WindowsFolderLocked() + name;
  return name;
}

std::optional<std::string> HostOfIni(LPCSTR fileName) { return ProgramPathToHost(PathOfIni(fileName)); }

bool Load(LPCSTR fileName, IniLines& ini) {
  auto host = HostOfIni(fileName);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  // Read by the stream, which keeps a failure (a folder of that name) to
  // itself: no lines then.
  std::string bytes;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, size_t(in.gcount()));
  if (!in.bad()) ini.read = bytes;
  std::istringstream text(bytes);
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(line);
  }
  return true;
}

// The whole file is written anew beside the old one, which it replaces only
// once it is complete and on the disk: a run killed while writing leaves
// the old settings. A failure is reported once. A file that already holds
// these bytes is left as it is (the program stores some values at every
// start, and each replacement waits for the disk).
bool Save(LPCSTR fileName, const IniLines& ini) {
  std::string text;
  for (const auto& line : ini.lines) text += line + "\r\n";
  if (ini.read == text) return true;
  const std::string path = PathOfIni(fileName);
  if (WriteWholeFile(path.c_str(), text.data(), text.size())) return true;
  const DWORD error = GetLastError();
  ReportSettingsNotSaved(path, error);
  SetLastError(error);
  return false;
}

// A value in quotes loses them.
std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                            (value.front() == '\'' && value.back() == '\'')))
    return value.substr(1, value.size() - 2);
  return value;
}

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return DWORD(n);
}

DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size < 2) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  size_t at = 0;
  for (const auto& item : items) {
    if (at + item.size() + 2 > size) break;
    std::memcpy(buffer + at, item.c_str(), item.size() + 1);
    at += item.size() + 1;
  }
  buffer[at] = 0;
  if (at == 0) buffer[1] = 0;
  return DWORD(at == 0 ? 0 : at);
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName) {
  std::lock_guard guard(gProfileLock);
  IniLines ini;
  Load(fileName, ini);
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const auto& line : ini.lines)
      if (auto name = IniLines::SectionOf(line)) names.push_back(*name);
    return CopyList(names, buffer, size);
  }
  auto range = ini.Range(section);
  if (key == nullptr) {
    std::vector<std::string> keys;
    if (range)
      for (size_t i = range->first; i < range->second; ++i)
        if (auto kv = IniLines::KeyOf(ini.lines[i])) keys.push_back(kv->first);
    return CopyList(keys, buffer, size);
  }
  if (range) {
    for (size_t i = range->first; i < range->second; ++i) {
      auto kv = IniLines::KeyOf(ini.lines[i]);
      if (kv && Same(kv->first, key)) return CopyOut(Unquote(kv->second), buffer, size);
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyOut(Trim(defaultValue ? defaultValue : ""), buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(gProfileLock);
  IniLines ini;
  Load(fileName, ini);
  auto range = ini.Range(section);
  if (key == nullptr) {
    if (range) ini.lines.erase(ini.lines.begin() + long(range->first) - 1,
                               ini.lines.begin() + long(range->second));
    return Save(fileName, ini) ? TRUE : FALSE;
  }
  std::string line = std::string(key) + "=" + (value ? value : "");
  if (range) {
    for (size_t i = range->first; i < range->second; ++i) {
      auto kv = IniLines::KeyOf(ini.lines[i]);
      if (!kv || !Same(kv->first, key)) continue;
      if (value == nullptr)
        ini.lines.erase(ini.lines.begin() + long(i));
      else
        ini.lines[i] = line;
      return Save(fileName, ini) ? TRUE : FALSE;
    }
    if (value == nullptr) return TRUE;
    // After the section's last key, before blank lines that end it.
    size_t at = range->second;
    while (at > range->first && Trim(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + long(at), line);
  } else {
    if (value == nullptr) return TRUE;
    ini.lines.push_back(std::string("[").append(section).append("]"));
    ini.lines.push_back(line);
  }
  return Save(fileName, ini) ? TRUE : FALSE;
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  char text[64];
  GetPrivateProfileString(section, key, "", text, sizeof text, fileName);
  const char* p = text;
  bool negative = false;
  if (*p == '-') negative = true, ++p;
  if (*p < '0' || *p > '9') return UINT(defaultValue);
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 0xFFFFFFFFll) v = 0xFFFFFFFFll;
  }
  return UINT(uint32_t(negative ? -v : v));
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, nullptr);
}
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, nullptr);
}
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, nullptr);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string folder;
  {
    std::lock_guard guard(gProfileLock);
    folder = WindowsFolderLocked();
  }
  if (folder.size() > 3) folder.pop_back();  // no trailing '\' except at a root
  if (buffer == nullptr || size <= folder.size()) return UINT(folder.size() + 1);
  return UINT(CopyOut(folder, buffer, size));
}

void SetWindowsDirectory(LPCSTR folder) {
  std::lock_guard guard(gProfileLock);
  gWindowsFolder = folder ? folder : "";
}
