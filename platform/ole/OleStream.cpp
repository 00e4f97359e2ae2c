#include "platform/ole/OleStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The largest memory stream: what 32-bit stream positions can reach.
constexpr uint64_t kLargestMemoryStream = 0x7FFFFFFF;

class MemoryStream final : public IStream {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const ULONG n = ULONG(std::min<uint64_t>(count, available));
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read != nullptr) *read = n;
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    const uint64_t end = position_ + count;
    if (end > kLargestMemoryStream) return STG_E_MEDIUMFULL;
    try {
      if (end > bytes_.size()) bytes_.resize(size_t(end));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = end;
    if (written != nullptr) *written = count;
    return S_OK;
  }
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) base = int64_t(position_);
    else if (origin == STREAM_SEEK_END) base = int64_t(bytes_.size());
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    const int64_t target = base + move;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = uint64_t(target);
    if (position != nullptr) *position = position_;
    return S_OK;
  }
  HRESULT SetSize(uint64_t size) override {
    if (size > kLargestMemoryStream) return STG_E_MEDIUMFULL;
    try {
      bytes_.resize(size_t(size));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return E_INVALIDARG;
    stat->cbSize = bytes_.size();
    return S_OK;
  }

 private:
  ~MemoryStream() override = default;

  ULONG references_ = 1;
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(const void* memory, BOOL deleteOnRelease, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (memory != nullptr || !deleteOnRelease) return E_INVALIDARG;
  *stream = new (std::nothrow) MemoryStream;
  return *stream != nullptr ? S_OK : E_OUTOFMEMORY;
}
