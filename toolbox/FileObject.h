#pragma once
// File objects: a file spec whose data opens as a file and, when
// asked, as a resource module. Every call answers a file error code (0 =
// success) unless said otherwise; callers raise them (FailIfErrorCode).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/kernel/Module.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileSpec.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

struct CatalogRecord;

// Resource use of a file object.
constexpr uint8_t kResourceRequired = 0;
constexpr uint8_t kResourceOptional = 1;
constexpr uint8_t kResourceUnused = 2;
// Permissions: 0 read-write shared for reading, 1 read only, 2 or 3 exclusive.
constexpr uint8_t kPermissionReadWrite = 0;
constexpr uint8_t kPermissionRead = 1;
constexpr uint8_t kPermissionExclusive = 2;
// The resource reference of a file that has no resource side.
constexpr int16_t kNoResourceSide = int16_t(0x8002);
constexpr uint8_t kAsyncIOUndecided = 170;
// The longest name a file object holds, and the longest path it makes of a
// folder and a name (its own temporary names are longer than the names it
// is given).
constexpr size_t kLongestFileName = 255;
constexpr size_t kLongestFullPath = 4095;
// Raises -37 (a name or path too long or not valid) for a name longer than a
// file object holds.
void FailIfNameTooLong(const std::string& name);

class TFileObject {
 public:
  TFileObject() = default;
  virtual ~TFileObject();
  TFileObject(const TFileObject&) = delete;
  TFileObject& operator=(const TFileObject&) = delete;

  void Init(FourCharCode fileType, FourCharCode creator, bool usesData, uint8_t resourceUse,
            bool keepDataOpen, bool keepResourceOpen);
  bool EnableAsyncIO();

  // Folder id -2 makes a temporary name ("~KQT") on the folder's drive; raises
  // error 1 when none can be made. A name longer than a name holds (255
  // bytes) is never cut: it raises -37, and the file object keeps its name.
  void SetTemporaryName(int16_t folderRef, int32_t folderId, const std::string& name);
  void SetName(const std::string& name);
  void GetNameCopy(std::string& name) const { name = spec_.name; }
  void SetSpec(const FileSpec& spec) { spec_ = spec; }
  const FileSpec& GetSpec() const { return spec_; }
  void CopySpecFrom(const TFileObject& other) { spec_ = other.spec_; }
  void SetSpecFromCatalog(const CatalogRecord& record);
  std::string FullPath() const { return FileSpecToPath(spec_, kLongestFullPath + 1); }

  ErrorCode Open();
  ErrorCode OpenKeptParts();
  ErrorCode OpenDataFile(uint8_t permission);
  virtual ErrorCode OpenResourceModule();
  ErrorCode CloseAll();
  ErrorCode CloseDataFile();
  ErrorCode CloseResourceModule();
  ErrorCode CloseFileReportingFirstError();
  virtual ErrorCode Delete();
  ErrorCode Create();
  // Creates a temporary file of this process (see
  // platform/kernel/TemporaryFiles.h) under the first of the names
  // nameOf(0), nameOf(1) ... that no file has; the file object is left
  // naming it. -48 when every name is taken.
  ErrorCode CreateTemporary(const std::function<std::string(int attempt)>& nameOf);
  ErrorCode Rename(const std::string& newName);
  // Puts the complete file in the place of the file of the new name (a
  // target whose links were followed, see BeginReplacingFile) in one step;
  // the file takes the replaced one's permissions and owner (a read-only one
  // is refused), and the answer comes once the folder is on the disk.
  ErrorCode RenameOver(const std::string& newName);

  ErrorCode GetSize(int32_t& size) const;
  ErrorCode GetForkSizes(int32_t& dataSize, int32_t& resourceSize) const;
  uint32_t GetDates() const;
  uint32_t GetLocalModTime() const;
  ErrorCode Read(void* buffer, int32_t& count);
  ErrorCode Write(const void* buffer, int32_t& count);
  ErrorCode SetPosition(int32_t offset);
  ErrorCode GetPosition(int32_t& offset) const;
  ErrorCode Flush();
  ErrorCode SetEOF(int32_t size);
  ErrorCode GetFreeSectors(int32_t& sectors) const;
  ErrorCode GetSectorSize(int32_t& bytes) const;

  int16_t UseResourceModule();
  ErrorCode GetResource(FourCharCode type, int16_t id, MemoryHandle& handle);
  ErrorCode CountResources(FourCharCode type, int16_t& count);
  ErrorCode GetIndexedResource(FourCharCode type, int16_t n, MemoryHandle& handle);

  bool HasSameName(const TFileObject& other) const;
  int16_t GetRefNum() const { return spec_.folderRef; }
  int32_t GetFolderId() const { return spec_.folderId; }
  FourCharCode GetFileType() const { return fileType_; }
  FourCharCode GetCreator() const { return creator_; }
  void SetPermissions(uint8_t data, uint8_t resource) {
    dataPermission_ = data;
    resourcePermission_ = resource;
  }
  bool IsOpen() const { return dataRef_ != 0; }
  bool HasResourceModule() const { return resourceRef_ > 0; }
  // The reference of the open resource side (0 while it is closed).
  int16_t ResourceReference() const { return resourceRef_; }
  // An exported entry of the code module whose resource side is open, by
  // name; null when there is none. A 16-bit module would be asked through the
  // thunk library, which does not exist here: null as well.
  FARPROC GetEntryPoint(const char* name) const;
  bool WasCreated() const { return created_; }
  void SetCreated(bool created) { created_ = created; }
  int16_t DataReference() const { return dataRef_; }
  uint8_t AsyncIO() const { return asyncIO_; }
  // The data file is opened through the thunk library (a 16-bit format).
  void SetThunkFile(bool on) { thunk_ = on; }
  bool IsThunkFile() const { return thunk_; }

 private:
  FileSpec spec_;
  bool created_ = false;
  FourCharCode fileType_ = 0;
  FourCharCode creator_ = 0;
  bool usesData_ = false;
  uint8_t resourceUse_ = kResourceUnused;
  uint8_t dataPermission_ = kPermissionRead;
  uint8_t resourcePermission_ = kPermissionRead;
  bool keepDataOpen_ = false;
  bool keepResourceOpen_ = false;
  int16_t dataRef_ = 0;
  int16_t resourceRef_ = 0;
  uint8_t asyncIO_ = kAsyncIOUndecided;
  bool thunk_ = false;  // 16-bit modules do not exist here
};

// Allocates, constructs and initialises a file object; raises -1 when it
// cannot be allocated.
std::unique_ptr<TFileObject> NewOpenFileObject(FourCharCode fileType, FourCharCode creator,
                                               bool usesData, uint8_t resourceUse,
                                               bool keepDataOpen, bool keepResourceOpen);
// The first steps of writing a whole file in place of another (see
// platform/kernel/FileReplacement.h): `target` becomes the file the path
// finally names, its symbolic links followed; -37 for a loop of links, -44
// for a read-only file; what ended runs left of its temporary files goes.
ErrorCode BeginReplacingFile(const std::string& path, std::string& target);
// True when the file exists with fewer than 10 bytes.
bool DocumentFileTooSmall(const TFileObject* file);

// The file-spec record of the print dialogs: a folder id and a path.
class TFileSpec {
 public:
  TFileSpec(int32_t folderId, std::string path) : folderId_(folderId), path_(std::move(path)) {}
  int32_t FolderId() const { return folderId_; }
  const std::string& Path() const { return path_; }

 private:
  int32_t folderId_;
  std::string path_;
};

// Calls on the reference number of an open data file.
// Reads count bytes; at the end of the file fewer come, the count tells how
// many, and the answer is -39. A failed read leaves a count of 0 (-36).
ErrorCode ReadOpenFile(int16_t reference, int32_t& count, void* buffer);
// The count becomes the bytes written; fewer than asked answers -34 (a full
// volume); a failure leaves 0 and the mapped error.
ErrorCode WriteOpenFile(int16_t reference, int32_t& count, const void* buffer);
ErrorCode SeekOpenFile(int16_t reference, int32_t offset);
ErrorCode CloseOpenFile(int16_t reference);
ErrorCode CreateFileIfMissing(const std::string& path);
bool FolderExists(const std::string& path, bool writable);
// Small helpers kept for callers written against them.
inline bool ReturnTrueLowByte() { return true; }
int16_t ClearResourceError();
inline int32_t IntegerQuotient(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }
