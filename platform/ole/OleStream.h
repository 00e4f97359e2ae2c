#pragma once
// OLE streams as the program meets them: the byte stream an embedding
// container hands to the server to save into and read from (an element of a
// compound file, platform/ole/Storage.h), and a stream over memory
// (CreateStreamOnHGlobal). Reference-counted: Release frees.
#include <cstdint>

#include "platform/kernel/File.h"
#include "platform/kernel/StorageModes.h"
#include "platform/ole/Com.h"

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
// Commit flags.
constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;
constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
// Stat flags.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
// Element types.
constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;

// Results of storage calls.
constexpr HRESULT STG_E_INVALIDFUNCTION = int32_t(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = int32_t(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = int32_t(0x80030003);
constexpr HRESULT STG_E_ACCESSDENIED = int32_t(0x80030005);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = int32_t(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = int32_t(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = int32_t(0x80030012);
constexpr HRESULT STG_E_WRITEFAULT = int32_t(0x8003001D);
constexpr HRESULT STG_E_READFAULT = int32_t(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = int32_t(0x80030020);
constexpr HRESULT STG_E_FILEALREADYEXISTS = int32_t(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = int32_t(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = int32_t(0x80030070);
constexpr HRESULT STG_E_INVALIDHEADER = int32_t(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = int32_t(0x800300FC);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = int32_t(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = int32_t(0x800300FF);
constexpr HRESULT STG_E_REVERTED = int32_t(0x80030102);
constexpr HRESULT STG_E_DOCFILECORRUPT = int32_t(0x80030109);
constexpr HRESULT STG_S_CONVERTED = int32_t(0x00030200);

// What Stat tells of a stream, a storage or a byte array. The name is the
// caller's to free with CoTaskMemFree (none with STATFLAG_NONAME).
struct STATSTG {
  LPOLESTR pwcsName = nullptr;
  DWORD type = 0;
  uint64_t cbSize = 0;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode = 0;
  DWORD grfLocksSupported = 0;
  CLSID clsid;
  DWORD grfStateBits = 0;
  DWORD reserved = 0;
};

class ISequentialStream : public IUnknown {
 public:
  // Fewer bytes than asked at the end of the stream (S_OK).
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

class IStream : public ISequentialStream {
 public:
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  // Copies bytes from this stream's position to the other's.
  virtual HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  // Another stream over the same bytes with a position of its own.
  virtual HRESULT Clone(IStream** stream) = 0;
};

// A stream over memory of its own (memory must be null: the stream grows as
// it is written); deleteOnRelease must be TRUE.
HRESULT CreateStreamOnHGlobal(const void* memory, BOOL deleteOnRelease, IStream** stream);

// CopyTo done through Read and Write, for any stream.
HRESULT CopyStreamBytes(IStream* source, IStream* target, uint64_t count, uint64_t* read, uint64_t* written);
