/*
 * Turns a shell folder number into a path of this desktop. The number selects a key and a fallback
 * name; the key is looked up in the user's configuration file, and the resulting host path is
 * converted to the program's form for the caller. Existence checks and folder creation use the
 * host path.
 */
#include "platform/shell32/ShellFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel/Path.h"
#include "platform/kernel/UserFolders.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The value of a key of "user-dirs.dirs": a quoted path, absolute or
// beginning with $HOME; empty when the file or the key is missing.
std::string UserDirsValue(const std::string& home, const std::string& key) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of the default.
  const std::string base = config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config";
  std::ifstream file(base + "/user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    // Including the '=' keeps a longer key with the same beginning from matching. The first
    // matching line decides, even when its value is then rejected.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    // With home /home/u, "$HOME/Pics/" becomes /home/u/Pics, while "$HOME/" shrinks to the home
    // folder and yields an empty result. A name such as $HOMER is not expanded.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) value = home + value.substr(5);
    // The home folder itself means the folder is turned off.
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value.front() == '/' && value != home ? value : std::string();
  }
  return {};
}

// Makes the folder and those above it that are missing.
bool MakeFolders(const std::string& folder) {
  // Starting at 1 skips the root slash; /a/b/c is made as /a, /a/b, /a/b/c.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    // EEXIST is also reported for a plain file, so the last part is checked to be a folder.
    if (slash == std::string::npos) return IsFolder(folder);
  }
}

}  // namespace

HRESULT SHGetFolderPath(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (path == nullptr) return E_INVALIDARG;
  path[0] = '\0';
  const char* key = nullptr;
  const char* fallback = nullptr;
  switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_MYPICTURES: key = "XDG_PICTURES_DIR"; fallback = "Pictures"; break;
    case CSIDL_PERSONAL: key = "XDG_DOCUMENTS_DIR"; fallback = "Documents"; break;
    default: return E_INVALIDARG;
  }
  const std::string home = HostHomeFolder();
  if (home.empty()) return E_FAIL;
  std::string host = UserDirsValue(home, key);
  if (host.empty()) host = home + "/" + fallback;
  const std::string program = HostPathToProgram(host);
  // The ending zero must fit as well, hence >=. This comes before any folder is made, so a path
  // that cannot be returned leaves the disk unchanged.
  if (program.empty() || program.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, program.c_str(), program.size() + 1);
  if (IsFolder(host)) return S_OK;
  if ((folder & CSIDL_FLAG_CREATE) != 0) return MakeFolders(host) ? S_OK : E_FAIL;
  return S_FALSE;
}
