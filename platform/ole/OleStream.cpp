/*
 * Keeps a byte stream in memory behind the IStream interface and copies bytes between any two
 * streams. CreateStreamOnHGlobal makes an empty stream holding one reference; a clone shares its
 * byte vector through a shared_ptr but has its own position, so what one writes or cuts off the
 * others see. Read and Write work at that position and advance it. CopyTo hands over to
 * CopyStreamBytes, which calls back into Read and Write, so the positions of both streams move
 * with the copy.
 */
#include "platform/ole/OleStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The largest memory stream: what 32-bit stream positions can reach.
constexpr uint64_t kLargestMemoryStream = 0x7FFFFFFF;

class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::shared_ptr<std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    const std::vector<uint8_t>& bytes = *bytes_;
    // A position at or past the end gives 0 instead of a wrapped difference. With 10 bytes and the
    // position at 8, a request for 5 copies 2 and leaves the position at 10.
    const uint64_t available = position_ < bytes.size() ? bytes.size() - position_ : 0;
    const ULONG n = ULONG(std::min<uint64_t>(count, available));
    if (n > 0) std::memcpy(buffer, bytes.data() + position_, n);
    position_ += n;
    if (read != nullptr) *read = n;
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    std::vector<uint8_t>& bytes = *bytes_;
    // Writing past the end grows the vector, and resize fills any gap with zeros: 4 bytes at
    // position 12 of a 10-byte stream make it 16 long, with bytes 10 and 11 zero. The position
    // moves only after the growth has succeeded.
    const uint64_t end = position_ + count;
    if (end > kLargestMemoryStream) return STG_E_MEDIUMFULL;
    try {
      if (end > bytes.size()) bytes.resize(size_t(end));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (count > 0) std::memcpy(bytes.data() + position_, buffer, count);
    position_ = end;
    if (written != nullptr) *written = count;
    return S_OK;
  }
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) base = int64_t(position_);
    else if (origin == STREAM_SEEK_END) base = int64_t(bytes_->size());
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    const int64_t target = base + move;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = uint64_t(target);
    if (position != nullptr) *position = position_;
    return S_OK;
  }
  // The position stays where it was, even beyond a shortened end, where Read then gives no bytes.
  HRESULT SetSize(uint64_t size) override {
    if (size > kLargestMemoryStream) return STG_E_MEDIUMFULL;
    try {
      bytes_->resize(size_t(size));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override {
    return CopyStreamBytes(this, target, count, read, written);
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return E_INVALIDARG;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = bytes_->size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }
  HRESULT Clone(IStream** stream) override {
    if (stream == nullptr) return E_POINTER;
    auto* clone = new (std::nothrow) MemoryStream(bytes_);
    *stream = clone;
    if (clone == nullptr) return E_OUTOFMEMORY;
    clone->position_ = position_;
    return S_OK;
  }

 private:
  ~MemoryStream() override = default;

  ULONG references_ = 1;
  std::shared_ptr<std::vector<uint8_t>> bytes_;
  uint64_t position_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(const void* memory, BOOL deleteOnRelease, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (memory != nullptr || !deleteOnRelease) return E_INVALIDARG;
  try {
    *stream = new MemoryStream(std::make_shared<std::vector<uint8_t>>());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CopyStreamBytes(IStream* source, IStream* target, uint64_t count, uint64_t* read, uint64_t* written) {
  if (read != nullptr) *read = 0;
  if (written != nullptr) *written = 0;
  if (target == nullptr) return STG_E_INVALIDPOINTER;
  uint8_t buffer[16384];
  uint64_t total = 0, totalWritten = 0;
  HRESULT result = S_OK;
  // Moves up to 16384 bytes a round: a count of 40000 over a long enough source takes rounds of
  // 16384, 16384 and 7232. A count beyond the source's length copies what there is, since a read
  // of fewer bytes than wanted ends the loop.
  while (total < count) {
    const ULONG want = ULONG(std::min<uint64_t>(sizeof buffer, count - total));
    ULONG got = 0;
    result = source->Read(buffer, want, &got);
    if (FAILED(result) || got == 0) break;
    total += got;
    ULONG put = 0;
    result = target->Write(buffer, got, &put);
    totalWritten += put;
    if (FAILED(result)) break;
    if (got < want) break;
  }
  // The totals are reported after a failed read or write too, so the caller learns how far the
  // copy came.
  if (read != nullptr) *read = total;
  if (written != nullptr) *written = totalWritten;
  return FAILED(result) ? result : S_OK;
}
