/*
 * Implements a file object that joins a file name to two optional open parts, a data file and a
 * resource module, each held as a reference into a shared open table, with 0 meaning not open.
 * Init says which parts are used and which stay open, a name is set next, and the open calls fill
 * the references that reading, writing, seeking and resource lookups then need. Operations answer
 * error codes, but a name or path that is too long usually raises a failure instead. The free
 * functions near the end do the same handle work for callers that hold just a reference.
 */
#include "toolbox/FileObject.h"

#include <strings.h>

#include <algorithm>
#include <new>

#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/TemporaryFiles.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Folder.h"
#include "toolbox/IniFlags.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ResourceModules.h"
#include "toolbox/TempFile.h"
#include "toolbox/Volume.h"

namespace {

// Looks the handle up afresh on each call; a reference without a slot in the table gives null.
HANDLE FileHandleOf(int16_t reference) {
  OpenTableSlot* slot = OpenTableEntry(reference);
  return slot ? slot->file : nullptr;
}

// A drive such as C: or a doubled slash or backslash makes a path full. A single leading backslash
// does not, so FileSpecToPath still puts the folder in front of such a name.
bool IsFullPath(const std::string& name) {
  return (name.size() >= 2 && name[1] == ':') ||
         (name.size() >= 2 && ((name[0] == '\\' && name[1] == '\\') ||
                               (name[0] == '/' && name[1] == '/')));
}

// Last-write time of a handle or a named file, packed as DOS date and time.
bool StampOf(const FILETIME& time, uint32_t& stamp) {
  FILETIME local;
  WORD date = 0, clock = 0;
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToDosDateTime(&local, &date, &clock))
    return false;
  // With the date in the high half, two stamps compare in time order as plain unsigned numbers.
  stamp = (uint32_t(date) << 16) | clock;
  return true;
}

// Reads the directory entry, so the file need not be opened. The search handle is closed at once
// because one match is enough.
bool NamedFileData(const std::string& path, WIN32_FIND_DATA& data) {
  HANDLE find = FindFirstFile(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

}  // namespace

std::string FileSpecToPath(const FileSpec& file, size_t size) {
  if (size == 0) return {};
  std::string path = IsFullPath(file.name) ? file.name : GetFolderReferencePath(file.folderRef) + file.name;
  // The size counts the terminating zero: with size 256 a path of 255 characters passes and one of
  // 256 raises.
  if (path.size() >= size) RaiseFailure(kPathTooLongErr, 0);
  return path;
}

TFileObject::~TFileObject() {
  if (dataRef_ != 0) {
    // The handle has to be fetched before the slot is freed, since the slot is where it is kept. A
    // close error is dropped, as a destructor cannot answer one.
    if (HANDLE file = FileHandleOf(dataRef_)) CloseHandle(file);
    FreeOpenTableSlot(dataRef_);
    dataRef_ = 0;
  }
}

// Sets both references to 0 without closing anything, so it belongs before the first open. Both
// permissions start as read, so the data file opens read-only unless its permission is changed
// first.
void TFileObject::Init(FourCharCode fileType, FourCharCode creator, bool usesData,
                       uint8_t resourceUse, bool keepDataOpen, bool keepResourceOpen) {
  fileType_ = fileType;
  creator_ = creator;
  usesData_ = usesData;
  resourceUse_ = resourceUse;
  keepDataOpen_ = keepDataOpen;
  keepResourceOpen_ = keepResourceOpen;
  dataPermission_ = kPermissionRead;
  resourcePermission_ = kPermissionRead;
  asyncIO_ = kAsyncIOUndecided;
  dataRef_ = 0;
  resourceRef_ = 0;
}

bool TFileObject::EnableAsyncIO() {
  asyncIO_ = GetIniFlag(kIniFlagVMAsyncIO) ? 1 : 0;
  return asyncIO_ == 1;
}

void FailIfNameTooLong(const std::string& name) {
  if (name.size() > kLongestFileName) RaiseFailure(kBadNameErr, 0);
}

void TFileObject::SetTemporaryName(int16_t folderRef, int32_t folderId, const std::string& name) {
  // This folder id is a marker: the name passed in is ignored and one is made up for the folder's
  // drive. A folder on D: gives drive D, while a network folder without a drive letter falls back
  // to C.
  if (folderId == kTemporaryNameFolderId) {
    std::string folder = GetFolderReferencePath(folderRef);
    char drive = folder.size() >= 2 && folder[1] == ':' ? folder[0] : 'C';
    auto temporary = MakeTemporaryName("~KQT", drive);
    if (!temporary) RaiseFailure(kPathTooLongErr, 0);
    FailIfNameTooLong(*temporary);
    spec_ = FileSpec{folderRef, folderId, *temporary};
    return;
  }
  FailIfNameTooLong(name);
  spec_ = FileSpec{folderRef, folderId, name};
}

// Changes the name alone. The folder stays, and a part that is already open goes on referring to
// the file it was opened on.
void TFileObject::SetName(const std::string& name) {
  FailIfNameTooLong(name);
  spec_.name = name;
}

void TFileObject::SetSpecFromCatalog(const CatalogRecord& record) {
  FailIfNameTooLong(record.name);
  spec_ = FileSpec{record.folderRef, 0, record.name};
}

// Tries the resource module even when the data file failed, and answers the first error. A failing
// answer can therefore leave one part open for the caller to close. A failure of an optional
// resource module does not count.
ErrorCode TFileObject::Open() {
  ErrorCode first = 0;
  if (usesData_) first = OpenDataFile(dataPermission_);
  if (resourceUse_ != kResourceUnused) {
    ErrorCode error = OpenResourceModule();
    if (resourceUse_ == kResourceOptional) error = 0;
    if (first == 0) first = error;
  }
  return first;
}

// Follows the rules of Open for just the parts marked to stay open, the ones CloseAll leaves
// alone.
ErrorCode TFileObject::OpenKeptParts() {
  ErrorCode first = 0;
  if (keepDataOpen_ && usesData_) first = OpenDataFile(dataPermission_);
  if (keepResourceOpen_ && resourceUse_ != kResourceUnused) {
    ErrorCode error = OpenResourceModule();
    if (resourceUse_ == kResourceOptional) error = 0;
    if (first == 0) first = error;
  }
  return first;
}

ErrorCode TFileObject::OpenDataFile(uint8_t permission) {
  // An open data file is kept as it is, so asking again with a different permission changes
  // nothing until it is closed.
  if (dataRef_ != 0) return 0;
  std::string path = FullPath();
  // These defaults allow reading and writing while others may only read. Read permission drops the
  // write access; kPermissionExclusive and above keep it but share the file with nobody.
  DWORD access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ,
        flags = FILE_FLAG_RANDOM_ACCESS;
  if (permission == kPermissionRead) {
    access = GENERIC_READ;
    flags = FILE_FLAG_SEQUENTIAL_SCAN;
  } else if (permission >= kPermissionExclusive) {
    share = 0;
  }
  // Keeps the system from putting up its own error box, for example for a drive with no disk in
  // it; the caller gets an error code instead.
  UINT saved = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HANDLE file = CreateFile(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  // Taken before the error mode is restored, so that call cannot replace the error.
  DWORD error = GetLastError();
  SetErrorMode(saved);
  if (file == INVALID_HANDLE_VALUE) return MapWin32ErrorToFileError(error);
  int16_t reference = RegisterOpenFile(file);
  // Without a table slot nothing would refer to the handle any more, so it is closed here.
  if (reference < 0) {
    CloseHandle(file);
    return -1;
  }
  dataRef_ = reference;
  return 0;
}

ErrorCode TFileObject::OpenResourceModule() {
  if (resourceRef_ > 0) return 0;
  // The leading :: reaches the free function; plain name lookup would stop at this method.
  int16_t reference = ::OpenResourceModule(FullPath());
  // The -1 stands in when no resource error is recorded, so a failed open is not answered as 0.
  if (reference < 0) return GetResourceError() != 0 ? GetResourceError() : ErrorCode(-1);
  resourceRef_ = reference;
  thunk_ = OpenTableEntry(reference)->sixteenBit;
  return 0;
}

ErrorCode TFileObject::CloseAll() {
  ErrorCode first = 0;
  // Parts marked to stay open are skipped here; CloseFileReportingFirstError closes them too.
  if (usesData_ && dataRef_ != 0 && !keepDataOpen_) first = CloseDataFile();
  if (resourceUse_ != kResourceUnused && !keepResourceOpen_) {
    ErrorCode error = CloseResourceModule();
    if (first == 0) first = error;
  }
  return first;
}

ErrorCode TFileObject::CloseDataFile() {
  if (dataRef_ == 0) return 0;
  ErrorCode error = CloseOpenFile(dataRef_);
  // Cleared even when closing failed, because CloseOpenFile has already given the slot back.
  dataRef_ = 0;
  return error;
}

ErrorCode TFileObject::CloseResourceModule() {
  if (resourceUse_ == kResourceUnused) return 0;
  ErrorCode error = 0;
  if (resourceRef_ > 0) {
    ::CloseResourceModule(resourceRef_);
    resourceRef_ = 0;
  } else {
    // A required module that is not open is an error, so closing it twice answers 0 and then
    // kResModuleMissingErr. For an optional one both calls answer 0.
    error = kResModuleMissingErr;
  }
  if (resourceUse_ == kResourceOptional && error == kResModuleMissingErr) error = 0;
  return error;
}

ErrorCode TFileObject::CloseFileReportingFirstError() {
  // Both closes run before the errors are compared, so a failing data file does not keep the
  // module open.
  ErrorCode first = CloseDataFile();
  ErrorCode second = CloseResourceModule();
  return first != 0 ? first : second;
}

ErrorCode TFileObject::Delete() {
  std::string path = FullPath();
  ErrorCode error = 0;
  if (!DeleteFile(path.c_str())) {
    error = MapWin32ErrorToFileError(GetLastError());
    // A file that is already gone counts as deleted. A missing folder does too, since both system
    // errors map to this code.
    if (error == kFileNotFoundErr) error = 0;
  }
  created_ = false;
  return error;
}

ErrorCode TFileObject::Create() { return CreateFileIfMissing(FullPath()); }

ErrorCode TFileObject::CreateTemporary(const std::function<std::string(int attempt)>& nameOf) {
  // Starting with the duplicate error lets the loop begin. Only a name already taken leads to
  // another try; success or a different error ends it, and when the tries run out the duplicate
  // error is the answer. nameOf should therefore give a new name for each attempt.
  ErrorCode error = kDuplicateFileErr;
  for (int attempt = 0; attempt < kTemporaryFileNameTries && error == kDuplicateFileErr; ++attempt) {
    spec_.name = nameOf(attempt);
    HANDLE file = CreateOwnTemporaryFile(FullPath().c_str(), GENERIC_READ | GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD failure = GetLastError();
      // These two numbers are tested here because MapWin32ErrorToFileError does not list them and
      // would answer kIOErr, which ends the retries.
      error = failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS ? kDuplicateFileErr
                                                                              : MapWin32ErrorToFileError(failure);
      continue;
    }
    // Set before the handle is closed, so the file counts as created even if closing reports an
    // error.
    created_ = true;
    error = CloseHandle(file) ? ErrorCode(0) : MapWin32ErrorToFileError(GetLastError());
  }
  return error;
}

ErrorCode BeginReplacingFile(const std::string& path, std::string& target) {
  if (BeginFileReplacement(path.c_str(), target)) return 0;
  return MapWin32ErrorToFileError(GetLastError());
}

namespace {

// Differs from the general mapping: access denied becomes kPermissionErr instead of
// kFileLockedErr, and an error not named here becomes -1. A target name that already exists ends
// up as that -1.
ErrorCode MoveFileError(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return kFileNotFoundErr;
  if (error == ERROR_ACCESS_DENIED) return kPermissionErr;
  if (error == ERROR_DISK_FULL || error == ERROR_NOT_READY || error == ERROR_WRITE_PROTECT)
    return MapWin32ErrorToFileError(error);
  return -1;
}

}  // namespace

ErrorCode TFileObject::Rename(const std::string& newName) {
  if (newName.size() > kLongestFileName) return kBadNameErr;
  FileSpec target = spec_;
  target.name = newName;
  std::string from = FullPath(), to = FileSpecToPath(target, kLongestFullPath + 1);
  // spec_ keeps the old name after a successful move, so the caller has to set the new one before
  // using the object by name again.
  if (MoveFile(from.c_str(), to.c_str())) return 0;
  return MoveFileError(GetLastError());
}

ErrorCode TFileObject::RenameOver(const std::string& newName) {
  // The limit is that of a whole path, because newName may be a full path, which FileSpecToPath
  // takes without adding the folder.
  if (newName.size() > kLongestFullPath) return kBadNameErr;
  FileSpec target = spec_;
  target.name = newName;
  std::string from = FullPath(), to = FileSpecToPath(target, kLongestFullPath + 1);
  if (PutTemporaryInPlace(from.c_str(), to.c_str())) return 0;
  return MoveFileError(GetLastError());
}

ErrorCode TFileObject::GetSize(int32_t& size) const {
  DWORD high = 0;
  DWORD low = GetFileSize(FileHandleOf(dataRef_), &high);
  // INVALID_FILE_SIZE can also be the true low half of a very large size, so the last error
  // decides.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return kRefNumErr;
  uint64_t total = (uint64_t(high) << 32) | low;
  // Larger files are clamped to the greatest signed value: one of 3 GB answers 2147483647.
  size = int32_t(std::min<uint64_t>(total, 0x7FFFFFFF));
  return 0;
}

// The resource size is always 0. With the data file closed, the data size comes from the directory
// entry, so nothing has to be opened.
ErrorCode TFileObject::GetForkSizes(int32_t& dataSize, int32_t& resourceSize) const {
  resourceSize = 0;
  if (dataRef_ != 0) return GetSize(dataSize);
  WIN32_FIND_DATA data;
  if (!NamedFileData(FullPath(), data)) return kFileNotFoundErr;
  uint64_t total = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  dataSize = int32_t(std::min<uint64_t>(total, 0x7FFFFFFF));
  return 0;
}

// Asks the open handle first and falls back to the directory entry; 0 means that neither gave a
// date.
uint32_t TFileObject::GetDates() const {
  FILETIME written;
  uint32_t stamp = 0;
  if (dataRef_ != 0 && GetFileTime(FileHandleOf(dataRef_), nullptr, nullptr, &written) &&
      StampOf(written, stamp))
    return stamp;
  WIN32_FIND_DATA data;
  if (NamedFileData(FullPath(), data) && StampOf(data.ftLastWriteTime, stamp)) return stamp;
  return 0;
}

uint32_t TFileObject::GetLocalModTime() const {
  WIN32_FIND_DATA data;
  uint32_t stamp = 0;
  if (NamedFileData(FullPath(), data) && StampOf(data.ftLastWriteTime, stamp)) return stamp;
  // Failure is all bits set here, but 0 in GetDates, so callers must not test both answers alike.
  return uint32_t(-1);
}

ErrorCode TFileObject::Read(void* buffer, int32_t& count) {
  return ReadOpenFile(dataRef_, count, buffer);
}

ErrorCode TFileObject::Write(const void* buffer, int32_t& count) {
  return WriteOpenFile(dataRef_, count, buffer);
}

ErrorCode TFileObject::SetPosition(int32_t offset) { return SeekOpenFile(dataRef_, offset); }

ErrorCode TFileObject::GetPosition(int32_t& offset) const {
  offset = 0;
  HANDLE file = FileHandleOf(dataRef_);
  LONG high = 0;
  // Moving by 0 from the current place reads the position without changing it.
  const DWORD low = file != nullptr ? SetFilePointer(file, 0, &high, FILE_CURRENT) : INVALID_SET_FILE_POINTER;
  if (low == INVALID_SET_FILE_POINTER && (file == nullptr || GetLastError() != ERROR_SUCCESS)) return kPositionErr;
  const uint64_t position = (uint64_t(uint32_t(high)) << 32) | low;
  // A position beyond the signed range is an error and is not clamped as in GetSize, since a
  // clamped position would point at the wrong bytes.
  if (position > 0x7FFFFFFF) return kPositionErr;
  offset = int32_t(position);
  return 0;
}

ErrorCode TFileObject::Flush() {
  if (!FlushFileBuffers(FileHandleOf(dataRef_))) return MapWin32ErrorToFileError(GetLastError());
  return 0;
}

ErrorCode TFileObject::SetEOF(int32_t size) {
  if (size < 0) return kDiskFullErr;
  HANDLE file = FileHandleOf(dataRef_);
  int32_t current = 0;
  // Room is checked only when the file grows. From 1000 to 5000 bytes needs 4000, so with 512-byte
  // sectors 8 free ones (4096) pass and 7 (3584) fail.
  if (GetSize(current) == 0 && size > current) {
    int32_t sectors = 0, sectorSize = 0;
    if (GetFreeSectors(sectors) != 0 || GetSectorSize(sectorSize) != 0) return kDiskFullErr;
    if (int64_t(sectors) * sectorSize < int64_t(size) - current) return kDiskFullErr;
  }
  // The end is set at the current position, so the seek must come first; it also leaves the
  // position at the new end.
  if (SetFilePointer(file, size, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(file))
    return kDiskFullErr;
  return 0;
}

ErrorCode TFileObject::GetFreeSectors(int32_t& sectors) const {
  sectors = 0;
  std::string path = FullPath();
  uint32_t kilobytes = 0;
  DWORD error = 0;
  if (!QueryVolumeFreeKilobytes(path, kilobytes, error)) {
    ErrorCode mapped = MapWin32ErrorToFileError(error);
    // An error that says nothing specific is answered as a full disk.
    return (mapped == 0 || mapped == kIOErr) ? kDiskFullErr : mapped;
  }
  int32_t sectorSize = 512;
  if (GetSectorSize(sectorSize) != 0 || sectorSize <= 0) sectorSize = 512;
  // For example, 10000 free kilobytes with 512-byte sectors make 20000 sectors. On the paging
  // file's drive 6144 are held back, leaving 13856, and the result never drops below 0.
  int64_t count = int64_t(kilobytes) * 1024 / sectorSize;
  auto normal = NormalizeProgramPath(path);
  char paging = PagingFileDrive();
  if (paging != 0 && normal && std::toupper(static_cast<unsigned char>(paging)) == (*normal)[0])
    count = std::max<int64_t>(0, count - 6144);
  sectors = int32_t(std::min<int64_t>(count, 0x7FFFFFFF));
  return 0;
}

ErrorCode TFileObject::GetSectorSize(int32_t& bytes) const {
  auto normal = NormalizeProgramPath(FullPath());
  if (!normal) return kNoSuchVolumeErr;
  // The first three characters are the drive's root, such as C:\, which is what the disk query is
  // given.
  std::string root = normal->substr(0, 3);
  DWORD perCluster = 0, sector = 0, free = 0, total = 0;
  UINT saved = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  BOOL ok = GetDiskFreeSpace(root.c_str(), &perCluster, &sector, &free, &total);
  DWORD error = GetLastError();
  SetErrorMode(saved);
  if (!ok) return MapWin32ErrorToFileError(error);
  bytes = int32_t(sector);
  return 0;
}

int16_t TFileObject::UseResourceModule() {
  // Read before the module is opened, so the answer is the one current on entry and the caller can
  // switch back to it. A failed open is not reported.
  int16_t previous = CurrentResourceModuleIndex();
  if (resourceRef_ <= 0) OpenResourceModule();
  if (resourceRef_ > 0) ::UseResourceModule(resourceRef_);
  return previous;
}

ErrorCode TFileObject::GetResource(FourCharCode type, int16_t id, MemoryHandle& handle) {
  handle = nullptr;
  // Unlike UseResourceModule, this does not open the module on demand.
  if (resourceRef_ <= 0 || resourceUse_ == kResourceUnused) return kResNotFound;
  int16_t previous = UseResourceModuleChecked(resourceRef_);
  handle = GetResourceByTypeAndId(type, id);
  // Read before switching back, so that the switch cannot replace the error of the lookup.
  ErrorCode error = GetResourceError();
  ::UseResourceModule(previous);
  return error;
}

ErrorCode TFileObject::CountResources(FourCharCode type, int16_t& count) {
  count = 0;
  // A module that is not open answers a different code here than in GetResource, which says
  // kResNotFound.
  if (resourceRef_ <= 0 || resourceUse_ == kResourceUnused) return kResModuleMissingErr;
  int16_t previous = UseResourceModuleChecked(resourceRef_);
  count = CountModuleResourcesOfType(type);
  ::UseResourceModule(previous);
  return 0;
}

ErrorCode TFileObject::GetIndexedResource(FourCharCode type, int16_t n, MemoryHandle& handle) {
  handle = nullptr;
  if (resourceRef_ <= 0 || resourceUse_ == kResourceUnused) return kResNotFound;
  int16_t previous = UseResourceModuleChecked(resourceRef_);
  handle = GetIndexedModuleResourceOfType(type, n);
  ErrorCode error = GetResourceError();
  ::UseResourceModule(previous);
  return error;
}

FARPROC TFileObject::GetEntryPoint(const char* name) const {
  const OpenTableSlot* slot = resourceRef_ > 0 ? OpenTableEntry(resourceRef_) : nullptr;
  // A sixteen-bit module answers null whatever the name, and so does a module that is not open.
  if (slot == nullptr || slot->module == nullptr || slot->sixteenBit) return nullptr;
  return GetProcAddress(slot->module, name);
}

// Compares names without regard to case and leaves the folders out, so files of one name in two
// folders count as the same.
bool TFileObject::HasSameName(const TFileObject& other) const {
  return strcasecmp(spec_.name.c_str(), other.spec_.name.c_str()) == 0;
}

std::unique_ptr<TFileObject> NewOpenFileObject(FourCharCode fileType, FourCharCode creator,
                                               bool usesData, uint8_t resourceUse,
                                               bool keepDataOpen, bool keepResourceOpen) {
  // With nothrow a failed allocation arrives as null and raises kGeneralErr, instead of the
  // bad_alloc that a failure frame handles as memory full.
  std::unique_ptr<TFileObject> file(new (std::nothrow) TFileObject);
  if (!file) RaiseFailure(kGeneralErr, 0);
  file->Init(fileType, creator, usesData, resourceUse, keepDataOpen, keepResourceOpen);
  return file;
}

bool DocumentFileTooSmall(const TFileObject* file) {
  if (file == nullptr) return false;
  int32_t size = 0, resource = 0;
  std::string path = file->FullPath();
  // A missing file is not called too small. For one that exists the line lies at 10 bytes: 9 is
  // too small, 10 is not.
  if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return file->GetForkSizes(size, resource) == 0 && size < 10;
}

// count goes in as the bytes wanted and comes out as the bytes read. Asking for 100 with 40 left
// gives count 40 and kEofErr, and those 40 bytes are in the buffer.
ErrorCode ReadOpenFile(int16_t reference, int32_t& count, void* buffer) {
  HANDLE file = FileHandleOf(reference);
  if (count < 0) {
    count = 0;
    return kParamErr;
  }
  DWORD got = 0;
  if (file == nullptr || !ReadFile(file, buffer, DWORD(count), &got, nullptr)) {
    count = 0;
    return kIOErr;
  }
  if (got < DWORD(count)) {
    count = int32_t(got);
    return kEofErr;
  }
  return 0;
}

ErrorCode WriteOpenFile(int16_t reference, int32_t& count, const void* buffer) {
  HANDLE file = FileHandleOf(reference);
  // A negative count would turn into a huge unsigned length in the cast below.
  if (count < 0) {
    count = 0;
    return kParamErr;
  }
  DWORD written = 0;
  if (file == nullptr) {
    count = 0;
    return kRefNumErr;
  }
  if (!WriteFile(file, buffer, DWORD(count), &written, nullptr)) {
    count = 0;
    return MapWin32ErrorToFileError(GetLastError());
  }
  // A write that succeeds but stores fewer bytes than asked is taken as a full disk, and count
  // tells how many were stored.
  bool shortWrite = written < DWORD(count);
  count = int32_t(written);
  return shortWrite ? kDiskFullErr : ErrorCode(0);
}

ErrorCode SeekOpenFile(int16_t reference, int32_t offset) {
  HANDLE file = FileHandleOf(reference);
  // With offset never negative, the low half cannot equal INVALID_SET_FILE_POINTER, so no check of
  // the last error is needed as in GetPosition.
  if (file == nullptr || offset < 0 ||
      SetFilePointer(file, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return kPositionErr;
  return 0;
}

ErrorCode CloseOpenFile(int16_t reference) {
  HANDLE file = FileHandleOf(reference);
  if (file == nullptr) return kRefNumErr;
  // The error is read before the slot is freed, and the slot is freed even when closing failed, so
  // the reference must not be used again.
  ErrorCode error = CloseHandle(file) ? 0 : MapWin32ErrorToFileError(GetLastError());
  FreeOpenTableSlot(reference);
  return error;
}

ErrorCode CreateFileIfMissing(const std::string& path) {
  // OPEN_ALWAYS leaves the contents of an existing file alone. Write access is asked for, so an
  // existing read-only file answers an error.
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return MapWin32ErrorToFileError(GetLastError());
  CloseHandle(file);
  return 0;
}

bool FolderExists(const std::string& path, bool writable) {
  DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // Writable is judged by the read-only attribute alone; no file is made to try it.
  return !writable || !(attributes & FILE_ATTRIBUTE_READONLY);
}

int16_t ClearResourceError() {
  SetResourceError(0);
  return 0;
}
