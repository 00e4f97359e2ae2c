#include "platform/kernel/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/File.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"

namespace {

constexpr const char* kMarkName = "user.lumicrafter.temporary";
constexpr const char* kPrefix = "~KQ";
constexpr const char* kSuffix = ".tmp";
constexpr size_t kNumberDigits = 4;
// The longest name one folder entry may have.
constexpr size_t kLongestEntryName = 255;

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

// "machine process": who made the file or folder.
std::string OwnMark() { return HostName() + " " + std::to_string(::getpid()); }

// Whether the host path carries the mark of a process of this machine that
// no longer runs. The path itself is looked at, never what a link leads to.
bool MarkedByEndedProcess(const std::string& host) {
  char value[512] = {};
  const ssize_t size = ::lgetxattr(host.c_str(), kMarkName, value, sizeof value - 1);
  if (size <= 0) return false;
  const std::string mark(value, size_t(size));
  const size_t blank = mark.rfind(' ');
  if (blank == std::string::npos || mark.compare(0, blank, HostName()) != 0) return false;
  char* end = nullptr;
  const long pid = std::strtol(mark.c_str() + blank + 1, &end, 10);
  if (end == mark.c_str() + blank + 1 || *end != 0 || pid <= 0) return false;
  if (pid == ::getpid()) return false;
  return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// What follows the prefix and the digits in the target's temporary names.
std::string TemporaryTail(const std::string& targetName) {
  const size_t fixed = std::strlen(kPrefix) + kNumberDigits + 1 + std::strlen(kSuffix);
  if (fixed + targetName.size() <= kLongestEntryName) return "-" + targetName + kSuffix;
  uint32_t number = 2166136261u;
  for (unsigned char c : targetName) number = (number ^ c) * 16777619u;
  char digits[12];
  std::snprintf(digits, sizeof digits, "-%08X", unsigned(number));
  size_t keep = kLongestEntryName - fixed - 9;
  while (keep > 0 && !IsCharacterBoundary(targetName, keep)) --keep;
  std::string tail("-");
  tail.append(targetName, 0, keep).append(digits).append(kSuffix);
  return tail;
}

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) return {std::string(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// A new file refused outright: its folder takes no new files.
DWORD NewFileError(DWORD error) { return error == ERROR_ACCESS_DENIED ? ERROR_CANNOT_MAKE : error; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string TemporaryNameBeside(const std::string& target, int attempt) {
  // A number that differs between saves, attempts and processes; the
  // exclusive create makes sure the name is not taken.
  static std::atomic<uint32_t> counter = GetTickCount() ^ (uint32_t(::getpid()) * 0x2545u);
  const uint32_t base = attempt == 0 ? counter++ : counter.load();
  const uint32_t number = (base + uint32_t(attempt) * 0x9E37u) & 0xFFFF;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", unsigned(number));
  const auto [folder, name] = SplitFolder(target);
  return folder + kPrefix + digits + TemporaryTail(name);
}

bool IsTemporaryNameOf(const std::string& name, const std::string& target) {
  const std::string tail = TemporaryTail(SplitFolder(target).second);
  const size_t prefix = std::strlen(kPrefix);
  if (name.size() != prefix + kNumberDigits + tail.size() || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(prefix + kNumberDigits, std::string::npos, tail) != 0)
    return false;
  for (size_t i = prefix; i < prefix + kNumberDigits; ++i)
    if (!IsHexDigit(name[i])) return false;
  return true;
}

HANDLE CreateOwnTemporaryFile(LPCSTR name, DWORD access) {
  const std::string mark = OwnMark();
  // The file is made without a name, marked, and only then given its name:
  // a run killed at any moment leaves either nothing or a marked file, never
  // an unmarked one that could not be told from a person's.
  if (const auto host = ProgramPathToHost(name)) {
    const std::filesystem::path path(*host);
    const int unnamed = ::open(path.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
      const bool marked = ::fsetxattr(unnamed, kMarkName, mark.data(), mark.size(), 0) == 0;
      const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
      const int linked = marked ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host->c_str(), AT_SYMLINK_FOLLOW) : -1;
      const int error = errno;
      ::close(unnamed);
      if (linked == 0) {
        HANDLE file = CreateFile(name, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
          const DWORD failure = GetLastError();
          ::unlink(host->c_str());
          SetLastError(failure);
        }
        return file;
      }
      if (marked) {
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : NewFileError(Win32ErrorFromErrno(error)));
        return INVALID_HANDLE_VALUE;
      }
      // A volume without marks: the plain way below.
    }
  }
  HANDLE file = CreateFile(name, access, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetLastError(NewFileError(GetLastError()));
    return file;
  }
  // A volume that keeps no marks still takes the file; it is then never
  // taken for a leftover.
  (void)::fsetxattr(HostDescriptorOf(file), kMarkName, mark.data(), mark.size(), 0);
  SetLastError(ERROR_SUCCESS);
  return file;
}

void ForgetTemporaryMark(LPCSTR name) {
  if (name == nullptr) return;
  if (const auto host = ProgramPathToHost(name)) (void)::lremovexattr(host->c_str(), kMarkName);
}

bool MarkAsOwnTemporary(LPCSTR name) {
  if (name == nullptr) return false;
  const std::optional<std::string> host = ProgramPathToHost(name);
  const std::string mark = OwnMark();
  return host && ::lsetxattr(host->c_str(), kMarkName, mark.data(), mark.size(), 0) == 0;
}

void RemoveAbandonedTemporaryFiles(const std::string& target) {
  const std::string folder = SplitFolder(target).first;
  std::vector<std::string> abandoned;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + kPrefix + "*" + kSuffix).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsTemporaryNameOf(data.cFileName, target)) continue;
    const std::string path = folder + data.cFileName;
    const auto host = ProgramPathToHost(path);
    struct stat st;
    if (host && ::lstat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode) && MarkedByEndedProcess(*host))
      abandoned.push_back(path);
  } while (FindNextFile(find, &data));
  FindClose(find);
  for (const std::string& path : abandoned) DeleteFile(path.c_str());
}

std::string CreateOwnTemporaryFolder(const std::string& hostFolder, const std::string& prefix) {
  std::string folder = hostFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string mark = OwnMark();
  // The folder is made under a hidden name, marked, and only then given the
  // name the sweep looks for: a run killed in between never leaves an
  // unmarked folder of that name, which no later run could remove.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string staging = folder + "." + prefix + "-XXXXXX";
    if (::mkdtemp(staging.data()) == nullptr) return {};
    (void)::lsetxattr(staging.c_str(), kMarkName, mark.data(), mark.size(), 0);
    const std::string named = folder + prefix + staging.substr(staging.size() - 7);
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0) return named;
    const int error = errno;
    ::rmdir(staging.c_str());
    if (error != EEXIST) return {};
  }
  return {};
}

void RemoveAbandonedTemporaryFolders(const std::string& hostFolder, const std::string& prefix) {
  DIR* folder = ::opendir(hostFolder.c_str());
  if (folder == nullptr) return;
  const std::string start = prefix + "-";
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strncmp(entry->d_name, start.c_str(), start.size()) != 0) continue;
    const std::string host = (std::filesystem::path(hostFolder) / entry->d_name).string();
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        MarkedByEndedProcess(host))
      abandoned.push_back(host);
  }
  ::closedir(folder);
  for (const std::string& host : abandoned) {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
}

std::string CreateOwnTemporaryFileIn(const std::string& hostFolder, const std::string& prefix, int& descriptor) {
  descriptor = -1;
  std::string folder = hostFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string mark = OwnMark();
  // As for the folders: made under a hidden name, marked, and only then
  // given the name the sweep looks for.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string staging = folder + "." + prefix + "-XXXXXX";
    const int file = ::mkostemp(staging.data(), O_CLOEXEC);
    if (file < 0) return {};
    (void)::fsetxattr(file, kMarkName, mark.data(), mark.size(), 0);
    const std::string named = folder + prefix + staging.substr(staging.size() - 7);
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0) {
      descriptor = file;
      return named;
    }
    const int error = errno;
    ::close(file);
    ::unlink(staging.c_str());
    if (error != EEXIST) {
      errno = error;
      return {};
    }
  }
  errno = EEXIST;
  return {};
}

void RemoveAbandonedTemporaryFilesIn(const std::string& hostFolder, const std::string& namePrefix,
                                     const std::string& nameSuffix) {
  DIR* folder = ::opendir(hostFolder.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(namePrefix) || !name.ends_with(nameSuffix) ||
        name.size() < namePrefix.size() + nameSuffix.size())
      continue;
    const std::string host = (std::filesystem::path(hostFolder) / entry->d_name).string();
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        MarkedByEndedProcess(host))
      abandoned.push_back(host);
  }
  ::closedir(folder);
  for (const std::string& host : abandoned) ::unlink(host.c_str());
}
