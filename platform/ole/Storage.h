#pragma once
// Structured storage: compound files (platform/ole/CompoundFile.h) on disk
// or on a byte array, seen as storages holding streams and storages.
//
// A compound file is taken into memory whole when it is opened. Transacted
// storages work on a copy of their elements: Commit hands the copy to the
// storage above (the root writes the whole file anew: a new file beside the
// old one that replaces it once complete, so a failed commit leaves the old
// file), Revert takes the last committed state again and every element
// opened under it answers STG_E_REVERTED from then on; a transacted root
// released without Commit leaves the file as it was. Direct storages change
// the elements of the storage above at once, and a direct root writes the
// file when a stream or storage under it commits, when it commits itself and
// when its last reference goes.
//
// Elements are opened with STGM_SHARE_EXCLUSIVE, once at a time; names are
// found without regard to case. An open element keeps its storage alive.
#include <cstdint>

#include "platform/ole/OleStream.h"

class IEnumSTATSTG : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATSTG** copy) = 0;
};

// Names left out of a copy: a null-ended array of names.
using SNB = LPOLESTR*;

constexpr DWORD STGMOVE_MOVE = 0;
constexpr DWORD STGMOVE_COPY = 1;

class IStorage : public IUnknown {
 public:
  virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** stream) = 0;
  virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2, IStream** stream) = 0;
  virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                IStorage** storage) = 0;
  virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                              IStorage** storage) = 0;
  // Every element (but those of the exclusion list) into the other storage,
  // replacing its elements of the same names; then the class and state bits.
  virtual HRESULT CopyTo(DWORD excludedIids, const IID* excludeIids, SNB exclude, IStorage* target) = 0;
  virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, DWORD flags) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** elements) = 0;
  virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
  virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
  virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME* accessed,
                                  const FILETIME* modified) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// A byte array a compound file lives on.
class ILockBytes : public IUnknown {
 public:
  virtual HRESULT ReadAt(uint64_t offset, void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT WriteAt(uint64_t offset, const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// A byte array in memory of its own (memory must be null; deleteOnRelease TRUE).
HRESULT CreateILockBytesOnHGlobal(const void* memory, BOOL deleteOnRelease, ILockBytes** bytes);

// A new compound file of the name (a program path). Without STGM_CREATE or
// STGM_CONVERT an existing file answers STG_E_FILEALREADYEXISTS; STGM_CREATE
// replaces it; STGM_CONVERT keeps its bytes as the stream "CONTENTS" of the
// new storage and answers STG_S_CONVERTED (a file that is a compound file
// already is opened as it is). The mode must ask for writing. The file is
// written at once, except for a conversion in transacted mode, which changes
// the file only when committed. A null name is refused (STG_E_INVALIDNAME).
HRESULT StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD reserved, IStorage** storage);
// An existing compound file: STG_E_FILENOTFOUND when missing,
// STG_E_FILEALREADYEXISTS when it is not a compound file, the reader's error
// for a damaged one.
HRESULT StgOpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** storage);
// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND.
HRESULT StgIsStorageFile(LPCOLESTR name);
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** storage);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** storage);

// A new compound file with a chosen sector size: 512 (version 3) or 4096
// (version 4), as STGOPTIONS asks; format STGFMT_DOCFILE or STGFMT_STORAGE
// and the interface IID_IStorage only.
struct STGOPTIONS {
  uint16_t usVersion = 1;
  uint16_t reserved = 0;
  ULONG ulSectorSize = 512;
  const OLECHAR* pwcsTemplateFile = nullptr;
};
constexpr DWORD STGFMT_STORAGE = 0;
constexpr DWORD STGFMT_DOCFILE = 5;
HRESULT StgCreateStorageEx(LPCOLESTR name, DWORD mode, DWORD format, DWORD attributes, STGOPTIONS* options,
                           void* reserved, REFIID iid, void** object);

// The storage's class id.
HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid);
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);

// The object's user type and clipboard format in the stream "\1CompObj" of
// the storage (the published CompObj layout: the storage's class id, the
// user type and the format, first in the program's code page, then in
// UTF-16). A registered format is written by its name. The read answers a
// user type to be freed with CoTaskMemFree; STG_E_READFAULT for a damaged
// stream.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, LPCOLESTR userType);
HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, LPOLESTR* userType);
