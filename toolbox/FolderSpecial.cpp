/*
 * Locates the settings and plug-in folders by joining names from string resources to a base path,
 * and holds two plug-in paths for other code. The lookups don't store what they find: the held
 * paths change only through their setters, so a caller has to pass a found folder on.
 */
#include "toolbox/FolderSpecial.h"

#include "platform/kernel/File.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/UserFolders.h"
#include "platform/kernel/Resource.h"
#include "toolbox/IniFile.h"
#include "toolbox/ResourceManager.h"

namespace {

std::string gPlugInFolder;
std::string gBundledPlugInFolder;

std::string LibraryString(UINT id) {
  char buffer[256];
  int n = LoadString(FirstResourceLibrary(), id, buffer, sizeof buffer);
  return std::string(buffer, size_t(n > 0 ? n : 0));
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Stops at three characters so that a drive root such as "C:\" keeps its separator, while
// "C:\Users\" becomes "C:\Users".
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

std::string SettingsFolderNamed(const std::string& name) {
  const std::string user = WithoutTrailingSeparator(HostPathToProgram(HostConfigFolder()));
  if (name.empty()) return user;
  const std::string folder = user + (user.back() == '\\' ? "" : "\\") + name;
  // CreateDirectory makes one level only and also fails when a plain file has the name; either
  // failure falls back to the user's folder.
  if (IsFolder(folder) || CreateDirectory(folder.c_str(), nullptr)) return folder;
  return user;
}

std::string GetSettingsFolder() { return SettingsFolderNamed(LibraryString(98)); }

bool GetPlugInFolder(std::string& path) {
  path = GetIniString("PLUGINDIRECTORY", "");
  // The bundled folder stands in only for an empty setting. A setting that names no folder gives
  // false, not the bundled folder.
  if (path.empty()) path = FindBundledPlugInFolder();
  if (path.empty() || !IsFolder(path)) {
    path.clear();
    return false;
  }
  return true;
}

std::string FindBundledPlugInFolder() {
  const std::string name = LibraryString(79);
  if (name.empty()) return "";
  const std::string path = ProgramFolder() + name;
  return IsFolder(path) ? path : "";
}

void SetBundledPlugInFolder(const std::string& path) { gBundledPlugInFolder = path; }
const std::string& BundledPlugInFolder() { return gBundledPlugInFolder; }

void SetCurrentPlugInFolder(const std::string& path) { gPlugInFolder = path; }
const std::string& CurrentPlugInFolder() { return gPlugInFolder; }

namespace {
std::function<std::string()> gChooser;
}

void SetPlugInFolderChooser(std::function<std::string()> chooser) { gChooser = std::move(chooser); }

std::string ChoosePlugInFolder() { return gChooser ? gChooser() : std::string(); }
