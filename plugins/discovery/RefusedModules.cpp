#include "plugins/discovery/RefusedModules.h"

#include <cstdio>
#include <set>

#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Sync.h"
#include "toolbox/FolderSpecial.h"

namespace {

bool AppendLine(const std::string& path, const std::string& line) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr) && written == line.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

void ReportRefusedModule(const std::string& path, const std::string& reason) {
  static std::set<std::string> reported;
  const std::string shown = ProgramPathToHost(path).value_or(path);
  if (!reported.insert(shown).second) return;
  const std::string folder = path.substr(0, path.rfind('\\') + 1);
  const std::string line = "plug-in module " + shown + " not loaded: " + reason + "\n";
  std::fputs(("lumicrafter: " + line).c_str(), stderr);
  if (!AppendLine(folder + kRefusedModulesLog, line)) AppendLine(GetSettingsFolder() + "\\" + kRefusedModulesLog, line);
}
