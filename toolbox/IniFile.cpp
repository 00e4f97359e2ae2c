/*
 * Reads and writes keys of one INI section through the Windows private-profile calls. The path
 * kept in gIniPath must be set first, since each read and write passes it on.
 */
#include "toolbox/IniFile.h"

#include <vector>

#include "platform/kernel/Profile.h"

namespace {
std::string gIniPath;
}

void SetIniFilePath(const std::string& path) { gIniPath = path.substr(0, kIniPathLimit); }
const std::string& IniFilePath() { return gIniPath; }

std::string GetIniString(const char* key, const char* defaultValue, size_t size) {
  if (size == 0) return {};
  std::vector<char> buffer(size);
  DWORD n = GetPrivateProfileString(kIniSection, key, defaultValue, buffer.data(), DWORD(size),
                                    gIniPath.c_str());
  // n counts the characters copied without the terminator, so the string ends at the value and not
  // at the buffer's size.
  return std::string(buffer.data(), n);
}

void PutIniString(const char* key, const char* value) {
  WritePrivateProfileString(kIniSection, key, value, gIniPath.c_str());
}

int GetIniInt(const char* key, int defaultValue) {
  return int(GetPrivateProfileInt(kIniSection, key, defaultValue, gIniPath.c_str()));
}

void PutIniInt(const char* key, int value) {
  std::string text = std::to_string(value);
  PutIniString(key, text.c_str());
}
