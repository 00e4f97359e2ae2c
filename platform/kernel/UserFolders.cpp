#include "platform/kernel/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// An environment value that names an absolute folder; empty otherwise.
std::string AbsoluteValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Makes the folder and those above it that are missing (new ones private to
// the user); answers the folder whether or not that worked, so that the
// failure shows where the folder is used.
std::string Made(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) break;
    if (slash == std::string::npos) break;
  }
  return folder;
}

std::string TemporaryFolder() {
  const std::string tmp = AbsoluteValue("TMPDIR");
  return WithoutTrailingSlash(tmp.empty() ? "/tmp" : tmp);
}

}  // namespace

std::string HostHomeFolder() {
  const std::string home = WithoutTrailingSlash(AbsoluteValue("HOME"));
  struct stat info {};
  if (home.empty() || stat(home.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return home;
}

std::string HostConfigFolder() {
  std::string base = WithoutTrailingSlash(AbsoluteValue("XDG_CONFIG_HOME"));
  if (base.empty()) {
    const std::string home = HostHomeFolder();
    if (home.empty()) return Made(TemporaryFolder() + "/lumicrafter-" + std::to_string(getuid()));
    base = home + "/.config";
  }
  return Made(base + "/lumicrafter");
}

std::string HostCacheFolder() {
  std::string base = WithoutTrailingSlash(AbsoluteValue("XDG_CACHE_HOME"));
  if (base.empty()) {
    const std::string home = HostHomeFolder();
    if (home.empty()) return TemporaryFolder();
    base = home + "/.cache";
  }
  return Made(base + "/lumicrafter");
}
