// Feeds arbitrary bytes to the INI readers as WIN.INI and as the program's
// INI file: every section, key and value through the profile calls, then
// what the program reads of its own (the recent files, the memory figure),
// then a change written back among the file's other lines and read again.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "toolbox/IniFile.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/RecentFiles.h"

namespace {

// The zero-terminated names of a list, at most `limit` of them.
std::vector<std::string> Names(const std::vector<char>& list, DWORD length, size_t limit) {
  std::vector<std::string> names;
  for (size_t at = 0; at < length && list[at] != 0 && names.size() < limit;) {
    names.emplace_back(&list[at]);
    at += names.back().size() + 1;
  }
  return names;
}

void ReadEverything(const char* file) {
  std::vector<char> list(8192);
  const DWORD sections = GetPrivateProfileString(nullptr, nullptr, "", list.data(), DWORD(list.size()), file);
  for (const std::string& section : Names(list, sections, 8)) {
    std::vector<char> keyList(8192);
    const DWORD keys =
        GetPrivateProfileString(section.c_str(), nullptr, "", keyList.data(), DWORD(keyList.size()), file);
    for (const std::string& key : Names(keyList, keys, 8)) {
      char value[256];
      GetPrivateProfileString(section.c_str(), key.c_str(), "none", value, sizeof value, file);
      GetPrivateProfileInt(section.c_str(), key.c_str(), -1, file);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  ScratchFile win("WIN.INI", {data, size});
  const std::string file = win.ProgramPath();
  static const bool ready = [&] {
    const std::string folder = file.substr(0, file.rfind('\\'));
    SetWindowsDirectory(folder.c_str());
    return true;
  }();
  (void)ready;
  ReadEverything(file.c_str());
  char decimal[8];
  GetProfileString("intl", "sDecimal", ".", decimal, sizeof decimal);
  GetProfileInt("windows", "DoubleClickSpeed", 500);

  SetIniFilePath(file);
  LoadRecentFiles();
  for (int i = 0; i < kRecentFileCount; ++i) RecentFileMenuLabel(i + 1, RecentFileEntries()[size_t(i)]);
  GetMemorySizes();
  GetIniString("PLUGINDIRECTORY", "", 260);

  // A change among the other lines, then all of it once more.
  AddRecentFile("C:\\Pictures\\beach.jpg");
  SaveRecentFiles();
  WriteProfileString("intl", "sDecimal", ",");
  PutIniString("MEMORYWARNING", nullptr);
  ReadEverything(file.c_str());
  ResetRecentFiles();
  SetIniFilePath("");
  return 0;
}
