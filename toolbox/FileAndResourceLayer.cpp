/*
 * Brings up the resource and file layer in a fixed order: the resource modules first, then the
 * lookups that the failure alerts use, then the INI path, and last the recent files and plug-in
 * folders. The INI step reads its strings straight from the library it is given, so it can also be
 * run alone before the modules are registered.
 */
#include "toolbox/FileAndResourceLayer.h"

#include <cstring>

#include "platform/kernel/Profile.h"
#include "platform/kernel/Resource.h"
#include "toolbox/Failure.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/IniFile.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace {

// Copies the table out, so the caller's bytes do not depend on the handle afterwards. Without the
// resource, bytes stays as it was.
bool LoadErrsTable(int16_t id, std::vector<uint8_t>& bytes) {
  MemoryHandle table = GetResourceByTypeAndId(FourCC("errs"), id);
  if (table == nullptr || table->data == nullptr) return false;
  const uint8_t* data = HandleData(table);
  bytes.assign(data, data + GetHandleLogicalSize(table));
  return true;
}

}  // namespace

void GiveFailureAlertsTheirTexts() {
  FailureServices().loadErrsTable = LoadErrsTable;
  FailureServices().listItem = [](uint16_t list, uint16_t item) { return IndexedString(list, item); };
}

void SetProgramIniFile(HMODULE firstLibrary) {
  char name[15];
  int n = LoadString(firstLibrary, 18, name, sizeof name);
  // The settings folder's name comes from the library handed in: at start-up
  // this runs before the resource layer knows its libraries.
  char folder[256];
  const int folderLength = LoadString(firstLibrary, 98, folder, sizeof folder);
  // LoadString answers 0 when the string is missing, which gives an empty name here instead of
  // reading an unset buffer.
  std::string settings = SettingsFolderNamed(std::string(folder, size_t(folderLength > 0 ? folderLength : 0)));
  SetWindowsDirectory(settings.c_str());
  SetIniFilePath(settings + "\\" + std::string(name, size_t(n > 0 ? n : 0)));
}

int16_t InitFileAndResourceLayer(HMODULE firstLibrary, HMODULE secondLibrary, HMODULE program) {
  int16_t application = InitResourceLayer(firstLibrary, secondLibrary, program);
  GiveFailureAlertsTheirTexts();

  SetProgramIniFile(firstLibrary);

  LoadRecentFiles();

  std::string plugIns;
  if (!GetPlugInFolder(plugIns)) plugIns = ChoosePlugInFolder();
  SetCurrentPlugInFolder(plugIns);
  SetBundledPlugInFolder(FindBundledPlugInFolder());
  return application;
}
