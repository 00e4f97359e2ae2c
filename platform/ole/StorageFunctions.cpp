// The calls that make and open compound files on disk and on byte arrays.
#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/ole/CompoundRoot.h"

namespace {

// Files read whole must fit in memory and in 32-bit stream sizes.
constexpr uint64_t kLargestCompoundFile = 0x7FFFFFFF;

// Turns a file error code into a storage result. Codes without a case get the caller's fallback,
// so the same unknown error answers STG_E_READFAULT while reading, STG_E_WRITEFAULT while storing
// and STG_E_FILENOTFOUND when a file is being looked up.
HRESULT FileError(DWORD error, HRESULT otherwise) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return STG_E_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_DIRECTORY: return STG_E_ACCESSDENIED;
    case ERROR_CANT_RESOLVE_FILENAME: return STG_E_PATHNOTFOUND;
    case ERROR_SHARING_VIOLATION: return STG_E_SHAREVIOLATION;
    case ERROR_DISK_FULL: return STG_E_MEDIUMFULL;
    case ERROR_INVALID_NAME: return STG_E_INVALIDNAME;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return STG_E_INSUFFICIENTMEMORY;
    default: return otherwise;
  }
}

// Closes a file handle on each way out of the scope that holds it. Copying is deleted because two
// holders would close the same handle twice.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

// Reads the file from start to end into bytes, in pieces of up to 16 MiB. Sharing with
// FILE_SHARE_READ alone keeps others from opening the file for writing while the read goes on.
HRESULT ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileError(GetLastError(), STG_E_READFAULT);
  HandleCloser closer(file);
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // The size comes in two 32-bit halves: high 1 and low 0 mean 4294967296 bytes, which is over the
  // limit and refused before any memory is asked for.
  const uint64_t size = uint64_t(high) << 32 | low;
  if (size > kLargestCompoundFile) return STG_E_INSUFFICIENTMEMORY;
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD read = 0;
    const DWORD want = DWORD(std::min<size_t>(bytes.size() - at, 1 << 24));
    if (!ReadFile(file, bytes.data() + at, want, &read, nullptr)) return FileError(GetLastError(), STG_E_READFAULT);
    if (read == 0) break;
    at += read;
  }
  // If the file ended sooner than its size said, the unread tail is cut off, so that zeros from
  // the first resize do not pass for content.
  bytes.resize(at);
  return S_OK;
}

// A file of the program's: replaced whole, as documents are saved
// (platform/kernel/FileReplacement.h): until the new file is complete and in
// place the old one stays, links are followed and a killed run's temporary
// file goes with the next commit.
class FileBacking final : public CompoundBacking {
 public:
  explicit FileBacking(std::string path) : path_(std::move(path)) {}

  HRESULT Store(const std::vector<uint8_t>& bytes) override {
    FileReplacement file(path_);
    // The steps run in order and stop at the first that fails, so Commit is not reached after a
    // failed Write.
    if (!file.Started() || !file.Write(bytes.data(), bytes.size()) || !file.Commit())
      return FileError(file.Error(), STG_E_WRITEFAULT);
    return S_OK;
  }

 private:
  std::string path_;
};

// A byte array: set to the file's size and written from its start.
class LockBytesBacking final : public CompoundBacking {
 public:
  // Takes a reference of its own, given back in the destructor, so the array outlives the caller's
  // Release for as long as the backing exists.
  explicit LockBytesBacking(ILockBytes* bytes) : bytes_(bytes) { bytes_->AddRef(); }
  ~LockBytesBacking() override { bytes_->Release(); }
  LockBytesBacking(const LockBytesBacking&) = delete;
  LockBytesBacking& operator=(const LockBytesBacking&) = delete;

  HRESULT Store(const std::vector<uint8_t>& bytes) override {
    HRESULT result = bytes_->SetSize(bytes.size());
    for (size_t at = 0; SUCCEEDED(result) && at < bytes.size();) {
      ULONG written = 0;
      const ULONG count = ULONG(std::min<size_t>(bytes.size() - at, 1 << 24));
      result = bytes_->WriteAt(at, bytes.data() + at, count, &written);
      // A write that succeeds but takes fewer bytes than offered counts as a full medium. This
      // also ends the loop, so advancing by count rather than by written skips nothing.
      if (SUCCEEDED(result) && written < count) result = STG_E_MEDIUMFULL;
      at += count;
    }
    return SUCCEEDED(result) ? bytes_->Flush() : result;
  }

 private:
  ILockBytes* bytes_;
};

// A growable byte array behind ILockBytes. Unlike a stream it keeps no position: each read and
// write names its offset. It is born with one reference, the creator's, and the private destructor
// leaves Release as the way to free it.
class MemoryLockBytes final : public ILockBytes {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILockBytes) {
      *object = static_cast<ILockBytes*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // left is a copy because references_ no longer exists after the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT ReadAt(uint64_t offset, void* buffer, ULONG count, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    // An offset at or past the end is a successful read of 0 bytes. Returning here also keeps the
    // subtraction below from wrapping; with 10 bytes, offset 8 and count 5, n is 2.
    if (offset >= bytes_.size()) return S_OK;
    const ULONG n = ULONG(std::min<uint64_t>(count, bytes_.size() - offset));
    std::copy_n(bytes_.data() + offset, n, static_cast<uint8_t*>(buffer));
    if (read != nullptr) *read = n;
    return S_OK;
  }
  HRESULT WriteAt(uint64_t offset, const void* buffer, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    const uint64_t end = offset + count;
    if (end > kLargestCompoundFile) return STG_E_MEDIUMFULL;
    try {
      // Growth fills the gap before offset with zeros: 2 bytes at offset 10 of a 4-byte array make
      // it 12 long, with bytes 4 to 9 zero.
      if (end > bytes_.size()) bytes_.resize(size_t(end));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    std::copy_n(static_cast<const uint8_t*>(buffer), count, bytes_.data() + offset);
    if (written != nullptr) *written = count;
    return S_OK;
  }
  HRESULT Flush() override { return S_OK; }
  HRESULT SetSize(uint64_t size) override {
    if (size > kLargestCompoundFile) return STG_E_MEDIUMFULL;
    try {
      bytes_.resize(size_t(size));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize = bytes_.size();
    return S_OK;
  }

 private:
  ~MemoryLockBytes() override = default;
  ULONG references_ = 1;
  std::vector<uint8_t> bytes_;
};

CompoundEntryRef NewRootTree() {
  auto root = std::make_shared<CompoundEntry>();
  root->type = kCompoundRoot;
  root->name = u"Root Entry";
  return root;
}

// The counterpart of ReadWholeFile for a byte array: the size comes from Stat, the bytes in pieces
// of up to 16 MiB, and an array that ends early shortens the result. STATFLAG_NONAME is passed so
// that there is no name to free.
HRESULT ReadLockBytes(ILockBytes* source, std::vector<uint8_t>& bytes) {
  STATSTG stat;
  HRESULT result = source->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(result)) return result;
  if (stat.cbSize > kLargestCompoundFile) return STG_E_INSUFFICIENTMEMORY;
  try {
    bytes.resize(size_t(stat.cbSize));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    ULONG read = 0;
    result = source->ReadAt(at, bytes.data() + at, ULONG(std::min<size_t>(bytes.size() - at, 1 << 24)), &read);
    if (FAILED(result)) return result;
    if (read == 0) break;
    at += read;
  }
  bytes.resize(at);
  return S_OK;
}

HRESULT CheckCreateMode(DWORD mode) {
  if (!IsValidStorageMode(mode) || !ModeWrites(mode)) return STG_E_INVALIDFLAG;
  if ((mode & STGM_CREATE) != 0 && (mode & STGM_CONVERT) != 0) return STG_E_INVALIDFLAG;
  return S_OK;
}

// Shared by StgCreateDocfile and StgCreateStorageEx. Builds the tree of elements in memory, stores
// it in the file unless that must wait or is not needed, and then opens the tree as the root
// storage. shift is the power of two of the sector size: 9 gives 512 bytes, 12 gives 4096.
HRESULT CreateDocfile(LPCOLESTR name, DWORD mode, uint16_t shift, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (name == nullptr || name[0] == 0) return STG_E_INVALIDNAME;
  if (const HRESULT checked = CheckCreateMode(mode); FAILED(checked)) return checked;
  const std::u16string wide(name);
  const std::string path = WideToProgramText(wide);
  const DWORD attributes = GetFileAttributes(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return STG_E_ACCESSDENIED;
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return STG_E_ACCESSDENIED;
  CompoundEntryRef tree;
  HRESULT answer = S_OK;
  bool writeNow = true;
  try {
    if (exists && (mode & STGM_CONVERT) != 0) {
      std::vector<uint8_t> bytes;
      if (const HRESULT read = ReadWholeFile(path, bytes); FAILED(read)) return read;
      // The parse gets its own shift, so the sector size asked for stays in force if the parse
      // fails. A file with the signature that cannot be parsed is converted like any other file,
      // its bytes kept as they are.
      uint16_t readShift = 9;
      if (HasCompoundFileSignature(bytes.data(), bytes.size()) &&
          SUCCEEDED(ReadCompoundFile(bytes.data(), bytes.size(), tree, readShift))) {
        // A compound file already: nothing to convert.
        shift = readShift;
        writeNow = false;
      } else {
        tree = NewRootTree();
        auto contents = std::make_shared<CompoundEntry>();
        contents->name = u"CONTENTS";
        contents->data = std::move(bytes);
        tree->children.push_back(contents);
        answer = STG_S_CONVERTED;
        // In transacted mode the file must keep its old bytes until the storage is committed; in
        // direct mode it is rewritten now.
        writeNow = (mode & STGM_TRANSACTED) == 0;
      }
    } else if (exists && (mode & STGM_CREATE) == 0) {
      return STG_E_FILEALREADYEXISTS;
    } else {
      tree = NewRootTree();
    }
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  auto backing = std::make_unique<FileBacking>(path);
  if (writeNow) {
    try {
      if (const HRESULT stored = backing->Store(WriteCompoundFile(*tree, shift)); FAILED(stored)) return stored;
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
  }
  // The last argument is false only for a transacted conversion, the one case where the tree
  // differs from what is on disk.
  const HRESULT opened = OpenCompoundRoot(std::move(backing), tree, shift, mode, wide, storage,
                                          writeNow || answer != STG_S_CONVERTED);
  // STG_S_CONVERTED is a success code, so it must not hide a failed open; it replaces only a
  // successful result.
  return FAILED(opened) ? opened : answer;
}

}  // namespace

HRESULT CreateILockBytesOnHGlobal(const void* memory, BOOL deleteOnRelease, ILockBytes** bytes) {
  if (bytes == nullptr) return E_INVALIDARG;
  *bytes = nullptr;
  if (memory != nullptr || !deleteOnRelease) return E_INVALIDARG;
  *bytes = new (std::nothrow) MemoryLockBytes;
  return *bytes != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD, IStorage** storage) {
  return CreateDocfile(name, mode, 9, storage);
}

HRESULT StgCreateStorageEx(LPCOLESTR name, DWORD mode, DWORD format, DWORD, STGOPTIONS* options, void*,
                           REFIID iid, void** object) {
  if (object == nullptr) return STG_E_INVALIDPOINTER;
  *object = nullptr;
  if (format != STGFMT_DOCFILE && format != STGFMT_STORAGE) return STG_E_INVALIDPARAMETER;
  if (!(iid == IID_IStorage)) return E_NOINTERFACE;
  uint16_t shift = 9;
  if (options != nullptr) {
    // Of the options only the sector size has an effect. 1 << 12 is 4096 and 1 << 9 is 512; other
    // sizes are refused.
    if (options->ulSectorSize == 4096) shift = 12;
    else if (options->ulSectorSize != 512) return STG_E_INVALIDPARAMETER;
  }
  return CreateDocfile(name, mode, shift, reinterpret_cast<IStorage**>(object));
}

// Parses the whole file into a tree before any storage exists, so a damaged file fails here with
// the parser's error. The priority storage and the exclusion list are ignored.
HRESULT StgOpenStorage(LPCOLESTR name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (name == nullptr || name[0] == 0) return STG_E_INVALIDNAME;
  if (!IsValidStorageMode(mode) || (mode & (STGM_CREATE | STGM_CONVERT)) != 0) return STG_E_INVALIDFLAG;
  const std::u16string wide(name);
  const std::string path = WideToProgramText(wide);
  const DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileError(GetLastError(), STG_E_FILENOTFOUND);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return STG_E_FILENOTFOUND;
  if (ModeWrites(mode) && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return STG_E_ACCESSDENIED;
  std::vector<uint8_t> bytes;
  if (const HRESULT read = ReadWholeFile(path, bytes); FAILED(read)) return read;
  CompoundEntryRef tree;
  uint16_t shift = 9;
  if (const HRESULT parsed = ReadCompoundFile(bytes.data(), bytes.size(), tree, shift); FAILED(parsed)) return parsed;
  bytes = {};
  std::unique_ptr<CompoundBacking> backing;
  try {
    backing = std::make_unique<FileBacking>(path);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  return OpenCompoundRoot(std::move(backing), tree, shift, mode, wide, storage);
}

HRESULT StgIsStorageFile(LPCOLESTR name) {
  if (name == nullptr || name[0] == 0) return STG_E_INVALIDNAME;
  const std::string path = WideToProgramText(std::u16string(name));
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileError(GetLastError(), STG_E_FILENOTFOUND);
  HandleCloser closer(file);
  uint8_t head[8] = {};
  DWORD read = 0;
  if (!ReadFile(file, head, sizeof head, &read, nullptr)) return STG_E_READFAULT;
  // Passes the count really read, not 8, so a shorter or empty file is judged by the bytes it has.
  return HasCompoundFileSignature(head, read) ? S_OK : S_FALSE;
}

// Whatever the array held is replaced at once, in transacted mode too: Store sets the size and
// writes an empty compound file before the storage is opened. The backing adds its own reference,
// so the caller keeps and releases its own.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (bytes == nullptr) return STG_E_INVALIDPOINTER;
  if (const HRESULT checked = CheckCreateMode(mode); FAILED(checked)) return checked;
  try {
    CompoundEntryRef tree = NewRootTree();
    auto backing = std::make_unique<LockBytesBacking>(bytes);
    if (const HRESULT stored = backing->Store(WriteCompoundFile(*tree, 9)); FAILED(stored)) return stored;
    return OpenCompoundRoot(std::move(backing), tree, 9, mode, u"", storage);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (bytes == nullptr) return STG_E_INVALIDPOINTER;
  if (!IsValidStorageMode(mode) || (mode & (STGM_CREATE | STGM_CONVERT)) != 0) return STG_E_INVALIDFLAG;
  std::vector<uint8_t> content;
  if (const HRESULT read = ReadLockBytes(bytes, content); FAILED(read)) return read;
  CompoundEntryRef tree;
  uint16_t shift = 9;
  if (const HRESULT parsed = ReadCompoundFile(content.data(), content.size(), tree, shift); FAILED(parsed))
    return parsed;
  try {
    return OpenCompoundRoot(std::make_unique<LockBytesBacking>(bytes), tree, shift, mode, u"", storage);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid) {
  if (storage == nullptr) return E_INVALIDARG;
  return storage->SetClass(clsid);
}

// clsid is GUID_NULL when Stat fails, so the caller does not go on with an old value. The name is
// not asked for, since nothing here would free it.
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
  if (storage == nullptr || clsid == nullptr) return E_INVALIDARG;
  *clsid = GUID_NULL;
  STATSTG stat;
  const HRESULT result = storage->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(result)) *clsid = stat.clsid;
  return result;
}
