#pragma once
// OLE streams as the program meets them: the byte stream an embedding
// container hands to the server to save into and read from, and a stream
// over memory (CreateStreamOnHGlobal). Reference-counted: Release frees.
#include <cstdint>

#include "platform/kernel/Win32Types.h"

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr HRESULT STG_E_MEDIUMFULL = int32_t(0x80030070);
constexpr HRESULT STG_E_INVALIDFUNCTION = int32_t(0x80030001);
constexpr HRESULT STG_E_READFAULT = int32_t(0x8003001E);

struct STATSTG {
  uint64_t cbSize = 0;
};

class IStream {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Fewer bytes than asked at the end of the stream (S_OK).
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

 protected:
  virtual ~IStream() = default;
};

// A stream over memory of its own (memory must be null: the stream grows as
// it is written); deleteOnRelease must be TRUE.
HRESULT CreateStreamOnHGlobal(const void* memory, BOOL deleteOnRelease, IStream** stream);
