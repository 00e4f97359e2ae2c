/*
 * Carries out Win32-style file, folder, time and listing calls with POSIX calls on the host. A
 * program path is first mapped to a host path by HostOf, and failures are turned into Win32 codes
 * left in the last error. Open files are kernel objects that own a descriptor and an entry in one
 * process-wide table, keyed by device and inode, against which CreateFile checks sharing. Calls
 * that grow, shrink or remove files also keep a per-drive space account in step, claiming before
 * growth and releasing once the bytes are gone. Several calls first ask for an injected fault and
 * fail with it before touching the host.
 */
#include "platform/kernel/File.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/FileFaultInjection.h"

namespace fs = std::filesystem;

// Many host errors fold into one Win32 code, so the mapping cannot be reversed. ENOENT becomes
// ERROR_FILE_NOT_FOUND here; callers that must tell a missing file from a missing folder ask
// MissingError instead. An errno without a case comes out as ERROR_INVALID_FUNCTION.
DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ESPIPE: return ERROR_SEEK;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_NOT_READY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_INVALID_FUNCTION;
  }
}

namespace {

// Open files by identity, for the sharing rules.
struct OpenEntry {
  DWORD access;
  DWORD share;
};
// Guards the table returned by OpenFiles; hold it for each lookup, insertion and removal.
std::mutex gShareLock;
// The key is device and inode, so two paths or hard links to one file meet in the same list. The
// map is allocated once and not destroyed, which lets file objects that close during program exit
// still reach it.
std::map<std::pair<dev_t, ino_t>, std::list<OpenEntry>>& OpenFiles() {
  static auto* files = new std::map<std::pair<dev_t, ino_t>, std::list<OpenEntry>>;
  return *files;
}

// Sharing must hold in both directions: each side's access has to be allowed by the other's share
// mode. If the first opener reads and shares reading only, a second one asking for GENERIC_WRITE
// is refused, even if it shares everything itself. An entry with neither access bit asks nothing
// of the other side.
bool Compatible(const OpenEntry& a, const OpenEntry& b) {
  auto allows = [](const OpenEntry& holder, const OpenEntry& other) {
    if ((other.access & GENERIC_READ) && !(holder.share & FILE_SHARE_READ)) return false;
    if ((other.access & GENERIC_WRITE) && !(holder.share & FILE_SHARE_WRITE)) return false;
    return true;
  };
  return allows(a, b) && allows(b, a);
}

// Owns one host descriptor and its entry in the sharing table, and gives up both together in
// Close.
class FileObject : public KernelObject {
 public:
  // Takes over an open descriptor. The entry must already be in the OpenFiles list for the same
  // dev and ino, since Close erases it from there.
  FileObject(int fd, char drive, dev_t dev, ino_t ino, std::list<OpenEntry>::iterator entry)
      : fd_(fd), drive_(drive), key_(dev, ino), entry_(entry) {}
  ~FileObject() override { Close(); }
  // The host file is closed whatever the outcome; a failed close (or an
  // injected one) is reported, since data may not have reached the disk.
  DWORD CloseHandleObject() override {
    const DWORD injected = TakeInjectedCloseFault();
    const DWORD error = Close();
    return injected != 0 ? injected : error;
  }
  int fd() const { return fd_; }
  char drive() const { return drive_; }

 private:
  DWORD Close() {
    // A second call does nothing, so the destructor may follow CloseHandleObject without closing a
    // reused descriptor number or erasing the entry twice.
    if (fd_ < 0) return ERROR_SUCCESS;
    // EINTR counts as closed: on Linux the descriptor is already released by then, and a retry
    // could close one that another thread has just been given.
    const DWORD error = ::close(fd_) == 0 || errno == EINTR ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    fd_ = -1;
    std::lock_guard guard(gShareLock);
    auto it = OpenFiles().find(key_);
    if (it != OpenFiles().end()) {
      it->second.erase(entry_);
      // An emptied list is dropped, so the table holds keys of open files only and does not grow
      // with each file touched.
      if (it->second.empty()) OpenFiles().erase(it);
    }
    return error;
  }

 public:

 private:
  int fd_;
  // Program drive letter, used to charge and credit the drive's space account.
  char drive_;
  std::pair<dev_t, ino_t> key_;
  // Stays valid while other openers come and go, because std::list keeps iterators to its
  // remaining elements.
  std::list<OpenEntry>::iterator entry_;
};

// A finished listing: FindFirstFile fills entries once and FindNextFile walks them, so later
// changes in the folder do not show.
class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATA> entries;
  // Index of the entry the following FindNextFile call hands out.
  size_t next = 0;
};

// The error of a missing name: the file, or a folder on its way.
DWORD MissingError(const std::string& host) {
  std::error_code ec;
  // The host reports ENOENT for both cases, so the parent folder is looked at to tell them apart.
  fs::path parent = fs::path(host).parent_path();
  return fs::is_directory(parent, ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// On failure the last error is already set and host is untouched, so callers just return their own
// failure value.
bool HostOf(LPCSTR name, std::string& host) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto mapped = ProgramPathToHost(name);
  if (!mapped) {
    // A path of an unknown drive leads nowhere; one that holds a name no
    // host name gives is not a name.
    auto normal = NormalizeProgramPath(name);
    SetLastError(normal && !GetDriveSettings((*normal)[0]) ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
    return false;
  }
  host = std::move(*mapped);
  return true;
}

// FILETIME counts from the start of 1601 and Unix time from 1970; the gap is 11644473600 seconds,
// times ten million ticks.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 100 ns units

// Nanoseconds are cut down to whole 100 ns ticks: tv_sec 1 and tv_nsec 250 give the epoch constant
// plus 10000000 plus 2.
FILETIME ToFileTime(const struct timespec& t) {
  int64_t v = kUnixEpochAsFileTime + int64_t(t.tv_sec) * 10000000 + t.tv_nsec / 100;
  return FILETIME{DWORD(uint64_t(v) & 0xFFFFFFFF), DWORD(uint64_t(v) >> 32)};
}

int64_t FromFileTime(const FILETIME& t) {
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// The returned shared pointer keeps the object, and so its descriptor object, alive for the length
// of the call. On a null result the last error is already ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> FileOf(HANDLE file) {
  auto object = KernelObjectAs<FileObject>(file);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

UINT gErrorMode = 0;


// Nobody may write the file: this process may not, or its permissions give
// writing to no one (which holds even for the superuser, who may write it).
bool IsReadOnlyFile(const std::string& host, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(host.c_str(), W_OK) != 0;
}

// Makes the folder of a host path durable on its disk.
bool SyncFolderOf(const std::string& host) {
  if (const DWORD fault = TakeInjectedFolderSyncFault()) {
    SetLastError(fault);
    return false;
  }
  // A rename is recorded in the folder, not in the file, so it is the folder that has to be
  // synced.
  const std::string folder = fs::path(host).parent_path().string();
  // A bare name has an empty parent path, which means the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  // EINVAL and EROFS come from file systems that cannot sync a folder or have nothing to write, so
  // they count as done.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  // Reads errno before the close below, which may change it.
  if (!synced) SetLastError(Win32ErrorFromErrno(errno));
  ::close(fd);
  return synced;
}

bool FillFindData(const std::string& host, const std::string& name, WIN32_FIND_DATA& data) {
  struct stat st;
  // stat follows links, so a link that leads nowhere gives false and FindFirstFile leaves the name
  // out.
  if (::stat(host.c_str(), &st) != 0) return false;
  data = WIN32_FIND_DATA{};
  data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!S_ISDIR(st.st_mode) && IsReadOnlyFile(host, st)) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  data.ftLastWriteTime = ToFileTime(st.st_mtim);
  data.ftLastAccessTime = ToFileTime(st.st_atim);
  // POSIX stat has no creation time; the time of the last status change is given in its place.
  data.ftCreationTime = ToFileTime(st.st_ctim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  data.nFileSizeHigh = DWORD(size >> 32);
  data.nFileSizeLow = DWORD(size & 0xFFFFFFFF);
  // Leaves room for the terminating zero; a longer name is cut to MAX_PATH - 1 bytes.
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::memcpy(data.cFileName, name.data(), n);
  data.cFileName[n] = 0;
  return true;
}

}  // namespace

// Greedy matching that remembers only the last star. On a mismatch the star takes one more byte
// and matching resumes behind it. With "a*b" and "aXbYb", the star first takes "X" and b matches,
// but the pattern ends before "Yb"; the star then grows to "XbY" and the last b matches. A later
// star replaces the earlier one, so no recursion is needed.
bool MatchFileNamePattern(const char* pattern, const char* name) {
  // Matched literally, this pattern would demand a dot and miss names without an extension.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?') {
      // One character, however many bytes it takes.
      ++pattern;
      name += std::max<size_t>(1, CharacterLength(name, 0));
    } else if (std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern, ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up; the pattern matches if nothing but stars was left of it.
  return *pattern == 0;
}

// The order matters: map the name, open, check sharing, and only then empty the file. An opener
// refused for sharing must not have destroyed the contents others are using.
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, void*, DWORD disposition, DWORD,
                  HANDLE) {
  std::string host;
  if (!HostOf(name, host)) return INVALID_HANDLE_VALUE;
  int flags = O_CLOEXEC;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
    flags |= O_RDWR;
  else if (access & GENERIC_WRITE)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  // O_TRUNC is not used for CREATE_ALWAYS and TRUNCATE_EXISTING, because it would empty the file
  // before the sharing check; ftruncate does that further down.
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Must be asked before open, which may create the file; the answer decides the last error at the
  // end.
  bool existed = ::stat(host.c_str(), &st) == 0;
  // The host would open a folder for reading, so folders are turned away explicitly.
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) {
    int e = errno;
    SetLastError(e == ENOENT ? MissingError(host) : Win32ErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  // Identity and size come from the descriptor actually opened, not from the earlier look at the
  // path, which may have named nothing yet.
  if (::fstat(fd, &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  OpenEntry mine{access, share};
  std::list<OpenEntry>::iterator entry;
  {
    // One lock covers both the check and the insertion; otherwise two conflicting openers could
    // each find the table free.
    std::lock_guard guard(gShareLock);
    auto& list = OpenFiles()[{st.st_dev, st.st_ino}];
    for (const auto& other : list) {
      if (!Compatible(other, mine)) {
        if (list.empty()) OpenFiles().erase({st.st_dev, st.st_ino});
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
      }
    }
    entry = list.insert(list.end(), mine);
  }
  char drive = NormalizeProgramPath(name).value_or("Z:")[0];
  // From here the object owns the descriptor and the table entry, so an early return cleans up
  // both through its destructor.
  auto object = std::make_shared<FileObject>(fd, drive, st.st_dev, st.st_ino, entry);
  if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && st.st_size > 0) {
    if (::ftruncate(fd, 0) != 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    ReleaseDriveSpace(drive, uint64_t(st.st_size));
  }
  HANDLE handle = NewKernelHandle(object);
  bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  // The last error carries meaning on success too: ERROR_ALREADY_EXISTS tells the caller that
  // CREATE_ALWAYS or OPEN_ALWAYS found a file. It is set last so that no earlier step can
  // overwrite it.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, void*) {
  if (read) *read = 0;
  auto object = FileOf(file);
  if (!object) return FALSE;
  if (DWORD fault = TakeInjectedFileFault(false)) {
    SetLastError(fault);
    return FALSE;
  }
  char* out = static_cast<char*>(buffer);
  DWORD done = 0;
  // The host may return less than asked for, so reading goes on until count is reached or the file
  // ends.
  while (done < count) {
    ssize_t n = ::read(object->fd(), out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(Win32ErrorFromErrno(errno));
      if (read) *read = done;
      return FALSE;
    }
    // The end of the file is a success with a smaller count, possibly zero.
    if (n == 0) break;
    done += DWORD(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, void*) {
  if (written) *written = 0;
  auto object = FileOf(file);
  if (!object) return FALSE;
  if (DWORD fault = TakeInjectedFileFault(true)) {
    SetLastError(fault);
    return FALSE;
  }
  // The injected volume limit is applied before the drive's own limit, so the drive is charged
  // only for bytes that passed the first one.
  const uint64_t fits = ClaimInjectedVolumeBytes(count);
  if (fits < count) {
    if (fits == 0) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    count = DWORD(fits);
  }
  DWORD allowed = count;
  // Only growth is charged; overwriting existing bytes costs nothing. With size 100, position 90
  // and count 30, growth is 20. If 5 are granted, 15 are refused and 15 are allowed: 10 overwrite
  // and 5 extend the file to 105.
  if (DriveHasSpaceLimit(object->drive()) && count > 0) {
    struct stat st;
    off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
    if (::fstat(object->fd(), &st) == 0 && position >= 0) {
      uint64_t end = uint64_t(position) + count;
      uint64_t growth = end > uint64_t(st.st_size) ? end - uint64_t(st.st_size) : 0;
      uint64_t granted = ClaimDriveSpace(object->drive(), growth);
      uint64_t refused = growth - granted;
      // Growth includes any gap between the end of the file and the position, so refused can
      // exceed count. With size 100, position 200 and count 10, growth is 110; a grant of 50
      // leaves 60 refused and nothing can be written.
      allowed = refused >= count ? 0 : DWORD(count - refused);
      if (allowed == 0) {
        // Nothing will be written, so a partial grant goes back to the drive.
        ReleaseDriveSpace(object->drive(), granted);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
      }
    }
  }
  const char* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < allowed) {
    ssize_t n = ::write(object->fd(), in + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(Win32ErrorFromErrno(errno));
      if (written) *written = done;
      return FALSE;
    }
    done += DWORD(n);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  auto object = FileOf(file);
  if (!object) return INVALID_SET_FILE_POINTER;
  // With distanceHigh the two halves form one signed 64-bit offset; without it distance is
  // sign-extended. A distance of -1 alone moves back one byte, but with a high half of 0 it means
  // 4294967295 forward.
  int64_t offset = distanceHigh
                       ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                       : int64_t(distance);
  int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The target is worked out beforehand because lseek reports a negative position as EINVAL, which
  // would become ERROR_INVALID_PARAMETER instead of ERROR_NEGATIVE_SEEK.
  off_t base = whence == SEEK_SET ? 0 : ::lseek(object->fd(), 0, whence);
  if (base + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t result = ::lseek(object->fd(), off_t(offset), whence);
  if (result < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = LONG(uint64_t(result) >> 32);
  // A valid low half can equal INVALID_SET_FILE_POINTER, so the cleared last error is what tells
  // success from failure.
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(result) & 0xFFFFFFFF);
}

BOOL SetEndOfFile(HANDLE file) {
  auto object = FileOf(file);
  if (!object) return FALSE;
  off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
  struct stat st;
  if (position < 0 || ::fstat(object->fd(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // Extending claims the whole growth or fails; unlike WriteFile it does not settle for a part,
  // and a partial grant is handed back.
  if (position > st.st_size) {
    uint64_t growth = uint64_t(position - st.st_size);
    uint64_t granted = ClaimDriveSpace(object->drive(), growth);
    if (granted < growth) {
      ReleaseDriveSpace(object->drive(), granted);
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
  }
  if (::ftruncate(object->fd(), position) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // Space is credited only after the file has really been shortened.
  if (position < st.st_size) ReleaseDriveSpace(object->drive(), uint64_t(st.st_size - position));
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  auto object = FileOf(file);
  struct stat st;
  if (!object || ::fstat(object->fd(), &st) != 0) {
    if (object) SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = uint64_t(st.st_size);
  // Without sizeHigh, sizes above 0xFFFFFFFE are refused: they do not fit, or would look like
  // INVALID_FILE_SIZE. With it, the low half may take that value, and the cleared last error marks
  // success.
  if (sizeHigh) {
    *sizeHigh = DWORD(size >> 32);
  } else if (size > 0xFFFFFFFEull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_SIZE;
  }
  SetLastError(ERROR_SUCCESS);
  return DWORD(size & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE file) {
  auto object = FileOf(file);
  if (!object) return FALSE;
  if (DWORD fault = TakeInjectedFlushFault()) {
    SetLastError(fault);
    return FALSE;
  }
  // As in SyncFolderOf, descriptors that cannot be synced and read-only file systems count as
  // flushed.
  if (::fsync(object->fd()) != 0 && errno != EINVAL && errno != EROFS) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  auto object = FileOf(file);
  struct stat st;
  if (!object || ::fstat(object->fd(), &st) != 0) return FALSE;
  if (created) *created = ToFileTime(st.st_ctim);
  if (accessed) *accessed = ToFileTime(st.st_atim);
  if (written) *written = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* time, FILETIME* local) {
  if (time == nullptr || local == nullptr) return FALSE;
  int64_t v = FromFileTime(*time);
  time_t seconds = time_t((v - kUnixEpochAsFileTime) / 10000000);
  struct tm parts;
  if (localtime_r(&seconds, &parts) == nullptr) return FALSE;
  // Uses the zone offset in force at the given moment, daylight saving included, rather than
  // today's. An offset of one hour adds 36000000000 ticks.
  v += int64_t(parts.tm_gmtoff) * 10000000;
  *local = FILETIME{DWORD(uint64_t(v) & 0xFFFFFFFF), DWORD(uint64_t(v) >> 32)};
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* time, WORD* dosDate, WORD* dosTime) {
  if (time == nullptr) return FALSE;
  int64_t v = FromFileTime(*time);
  if (v < 0) return FALSE;
  time_t seconds = time_t((v - kUnixEpochAsFileTime) / 10000000);
  struct tm parts;
  if (gmtime_r(&seconds, &parts) == nullptr) return FALSE;
  int year = parts.tm_year + 1900;
  // The DOS date keeps the year in seven bits counted from 1980, so 2107 is the last one that
  // fits.
  if (year < 1980 || year > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Year, month and day are packed as 7, 4 and 5 bits: 5 March 2024 gives 44, 3 and 5, or 0x5865.
  // tm_mon counts from 0, hence the added 1.
  if (dosDate) *dosDate = WORD(((year - 1980) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
  // Seconds are stored halved to fit five bits, so odd ones are rounded down: 14:30:59 becomes
  // 0x73DD, which reads back as 14:30:58.
  if (dosTime) *dosTime = WORD((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  if (time) *time = ToFileTime(now);
}

DWORD GetFileAttributes(LPCSTR name) {
  std::string host;
  if (!HostOf(name, host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    int e = errno;
    SetLastError(e == ENOENT ? MissingError(host) : Win32ErrorFromErrno(e));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Folders are judged by this process's access alone, files also by whether their permissions let
  // anyone write.
  if (S_ISDIR(st.st_mode) ? access(host.c_str(), W_OK) != 0 : IsReadOnlyFile(host, st))
    attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is returned only when no other attribute is set.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL DeleteFile(LPCSTR name) {
  if (DWORD fault = TakeInjectedDeleteFault()) {
    SetLastError(fault);
    return FALSE;
  }
  std::string host;
  if (!HostOf(name, host)) return FALSE;
  struct stat st;
  // lstat looks at the name itself, so a symbolic link is deleted as a link, even one that leads
  // to a folder.
  if (::lstat(host.c_str(), &st) != 0) {
    int e = errno;
    SetLastError(e == ENOENT ? MissingError(host) : Win32ErrorFromErrno(e));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(host.c_str()) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  char drive = NormalizeProgramPath(name).value_or("Z:")[0];
  // The link count was read before unlink: above 1, another name still holds the data and no space
  // is freed.
  if (st.st_nlink <= 1) ReleaseDriveSpace(drive, uint64_t(st.st_size));
  return TRUE;
}

BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileEx(from, to, 0); }

BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) {
  if (DWORD fault = TakeInjectedMoveFault()) {
    SetLastError(fault);
    return FALSE;
  }
  std::string hostFrom, hostTo;
  if (!HostOf(from, hostFrom) || !HostOf(to, hostTo)) return FALSE;
  struct stat st;
  if (::lstat(hostFrom.c_str(), &st) != 0) {
    int e = errno;
    SetLastError(e == ENOENT ? MissingError(hostFrom) : Win32ErrorFromErrno(e));
    return FALSE;
  }
  struct stat target;
  const bool targetExists = ::lstat(hostTo.c_str(), &target) == 0;
  if (targetExists && !(flags & MOVEFILE_REPLACE_EXISTING)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // rename needs write permission on the folder only and would replace a read-only file, so that
  // is refused here.
  if (targetExists && (S_ISDIR(target.st_mode) || (S_ISREG(target.st_mode) && IsReadOnlyFile(hostTo, target)))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
    int e = errno;
    // The source was seen above, so a missing name now is blamed on the target's path.
    SetLastError(e == ENOENT ? MissingError(hostTo) : Win32ErrorFromErrno(e));
    return FALSE;
  }
  if (targetExists && target.st_nlink <= 1)
    ReleaseDriveSpace(NormalizeProgramPath(to).value_or("Z:")[0], uint64_t(target.st_size));
  if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncFolderOf(hostTo)) return FALSE;
  return TRUE;
}

// Checks come first, then the replacement gets the old file's permissions and owner, then the
// backup link is made, and the rename comes last. The new contents thus appear under the name with
// their permissions already in place.
BOOL ReplaceFile(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, void*, void*) {
  if (DWORD fault = TakeInjectedMoveFault()) {
    SetLastError(fault);
    return FALSE;
  }
  std::string hostReplaced, hostReplacement, hostBackup;
  if (!HostOf(replaced, hostReplaced) || !HostOf(replacement, hostReplacement)) return FALSE;
  if (backup != nullptr && !HostOf(backup, hostBackup)) return FALSE;
  struct stat old, replacing;
  if (::lstat(hostReplaced.c_str(), &old) != 0 || ::lstat(hostReplacement.c_str(), &replacing) != 0) {
    const int e = errno;
    SetLastError(e == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(e));
    return FALSE;
  }
  if (!S_ISREG(old.st_mode) || !S_ISREG(replacing.st_mode) || IsReadOnlyFile(hostReplaced, old)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The new file is what the old one was to everyone else.
  if (::chmod(hostReplacement.c_str(), old.st_mode & 07777) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // Giving a file away usually needs privileges. If that fails, the group alone is tried, with uid
  // -1 leaving the owner as it is, and a failure of that is accepted.
  if (old.st_uid != replacing.st_uid || old.st_gid != replacing.st_gid) {
    if (::chown(hostReplacement.c_str(), old.st_uid, old.st_gid) != 0)
      (void)::chown(hostReplacement.c_str(), uid_t(-1), old.st_gid);
  }
  // The old file keeps a second name before the new one takes the first:
  // it is never without one.
  if (backup != nullptr && ::link(hostReplaced.c_str(), hostBackup.c_str()) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (::rename(hostReplacement.c_str(), hostReplaced.c_str()) != 0) {
    // The error is recorded before unlink, which may change errno. Removing the backup link then
    // leaves the old file with its first name only.
    SetLastError(Win32ErrorFromErrno(errno));
    if (backup != nullptr) ::unlink(hostBackup.c_str());
    return FALSE;
  }
  // With a backup the old data lives on under that name, so its space stays charged.
  if (backup == nullptr && old.st_nlink <= 1) ReleaseDriveSpace(NormalizeProgramPath(replaced).value_or("Z:")[0], uint64_t(old.st_size));
  if ((flags & REPLACEFILE_WRITE_THROUGH) && !SyncFolderOf(hostReplaced)) return FALSE;
  return TRUE;
}

std::string FinalPathName(const std::string& path) {
  std::string host;
  if (!HostOf(path.c_str(), host)) return path;
  // A link leads on even to a file that is not there yet.
  std::error_code ec;
  fs::path final = host;
  // The limit on hops ends the walk when links lead round in a circle.
  for (int hops = 0; hops < 40 && fs::is_symlink(final, ec); ++hops) {
    const fs::path target = fs::read_symlink(final, ec);
    if (ec) return path;
    // A relative target counts from the folder holding the link: /a/link pointing to ../b/f
    // becomes /a/../b/f, which weakly_canonical then tidies.
    final = target.is_absolute() ? target : final.parent_path() / target;
  }
  final = fs::weakly_canonical(final, ec);
  if (ec) return path;
  return HostPathToProgram(final.string());
}

BOOL CreateDirectory(LPCSTR name, void*) {
  std::string host;
  if (!HostOf(name, host)) return FALSE;
  if (::mkdir(host.c_str(), 0777) != 0) {
    int e = errno;
    // mkdir reports ENOENT when a folder on the way is missing, hence the path error. An existing
    // name gives ERROR_ALREADY_EXISTS here, not the general mapping's ERROR_FILE_EXISTS.
    SetLastError(e == EEXIST ? ERROR_ALREADY_EXISTS
                             : e == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(e));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR name) {
  std::string host;
  if (!HostOf(name, host)) return FALSE;
  if (::rmdir(host.c_str()) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Reads, sorts and filters the whole folder at once, hands out the first match and keeps the rest
// in a FindObject behind the returned handle. A listing without matches fails and creates no
// handle.
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string p(pattern);
  std::replace(p.begin(), p.end(), '/', '\\');
  size_t slash = p.find_last_of('\\');
  // The folder keeps its trailing backslash, so a root stays a root: "C:\*.txt" splits into "C:\"
  // and "*.txt".
  std::string folder = slash == std::string::npos ? std::string(".") : p.substr(0, slash + 1);
  if (slash == std::string::npos && p.size() >= 2 && p[1] == ':') folder = p.substr(0, 2);
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto normal = NormalizeProgramPath(folder);
  std::string host;
  if (!normal || !HostOf(normal->c_str(), host)) return INVALID_HANDLE_VALUE;
  std::error_code ec;
  if (!fs::is_directory(host, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  // A normal path of three characters is a drive root, such as "C:\", and gets no dot entries.
  bool root = normal->size() == 3;
  std::vector<std::pair<std::string, std::string>> names;  // program name, host path
  for (const auto& entry : fs::directory_iterator(host, ec)) {
    names.emplace_back(HostNameToProgram(entry.path().filename().string()), entry.path().string());
  }
  if (ec) {
    SetLastError(Win32ErrorFromErrno(ec.value()));
    return INVALID_HANDLE_VALUE;
  }
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    int c = strcasecmp(a.first.c_str(), b.first.c_str());
    // Names that differ only in case compare equal at first; the byte comparison then gives them a
    // fixed order.
    return c != 0 ? c < 0 : a.first < b.first;
  });
  if (!root) {
    // Both go in at the front, so "." must be inserted second to come out first. They pass through
    // the pattern below like other names.
    names.insert(names.begin(), {"..", host + "/.."});
    names.insert(names.begin(), {".", host});
  }
  for (const auto& [name, path] : names) {
    if (!MatchFileNamePattern(mask.c_str(), name.c_str())) continue;
    WIN32_FIND_DATA entry;
    if (FillFindData(path, name, entry)) find->entries.push_back(entry);
  }
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  // Entry 0 has just been handed to the caller.
  find->next = 1;
  return NewKernelHandle(find);
}

BOOL FindNextFile(HANDLE handle, WIN32_FIND_DATA* data) {
  auto find = KernelObjectAs<FindObject>(handle);
  if (!find || data == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // Checks the kind of object first, so a file handle passed by mistake is refused rather than
  // closed.
  if (!KernelObjectAs<FindObject>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(handle);
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR counts only when it is an absolute path.
  std::string path = HostPathToProgram(tmp && tmp[0] == '/' ? tmp : "/tmp");
  if (path.back() != '\\') path += '\\';
  // When the buffer is missing or too small, the result is the size needed with the terminating
  // zero; on success it is the length without it. A path of 7 characters returns 8 for size 7, and
  // is copied and returns 7 for size 8.
  if (buffer == nullptr || size <= path.size()) return DWORD(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return DWORD(path.size());
}

UINT SetErrorMode(UINT mode) {
  UINT old = gErrorMode;
  gErrorMode = mode;
  return old;
}

// The descriptor still belongs to the file object: callers must not close it, and it is good only
// while the handle stays open.
int HostDescriptorOf(HANDLE file) {
  auto object = KernelObjectAs<FileObject>(file);
  return object ? object->fd() : -1;
}

// The file calls a plug-in module makes on the file handle its host gives it,
// exported by name to the modules the program loads (the program and test
// binaries link with ModuleKernelCalls.list).
extern "C" {
__attribute__((visibility("default"))) int32_t KernelReadFile(void* file, void* buffer, uint32_t count,
                                                              uint32_t* read) {
  // A local count lets the caller pass null for read and still reports partial progress when the
  // call fails.
  DWORD done = 0;
  BOOL ok = ReadFile(file, buffer, count, &done, nullptr);
  if (read != nullptr) *read = done;
  return ok;
}
__attribute__((visibility("default"))) int32_t KernelWriteFile(void* file, const void* buffer, uint32_t count,
                                                               uint32_t* written) {
  DWORD done = 0;
  BOOL ok = WriteFile(file, buffer, count, &done, nullptr);
  if (written != nullptr) *written = done;
  return ok;
}
// Without a high half the distance is a signed 32-bit value, so longer moves take several calls.
__attribute__((visibility("default"))) uint32_t KernelSetFilePointer(void* file, int32_t distance, uint32_t method) {
  return SetFilePointer(file, distance, nullptr, method);
}
// With no place for a high half, files larger than 0xFFFFFFFE bytes give INVALID_FILE_SIZE.
__attribute__((visibility("default"))) uint32_t KernelGetFileSize(void* file) { return GetFileSize(file, nullptr); }
}
