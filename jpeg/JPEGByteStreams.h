#pragma once
// The bytes under a JPEG reader or writer. The framework's byte-order stream
// reader and writer take these roles once they exist; until then the codec
// has these small interfaces and memory-backed versions of them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

class JPEGByteSource {
 public:
  virtual ~JPEGByteSource() = default;
  virtual uint32_t GetLength() = 0;
  virtual uint32_t GetPosition() = 0;
  // Reads count bytes; raises (end of file -39 when they are not there).
  virtual void ReadBytes(uint32_t count, void* buffer) = 0;
};

class JPEGByteSink {
 public:
  virtual ~JPEGByteSink() = default;
  // Writes count bytes; raises when they cannot be written.
  virtual void WriteBytes(uint32_t count, const void* bytes) = 0;
  virtual void Flush() {}
};

class MemoryByteSource : public JPEGByteSource {
 public:
  MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t GetLength() override { return uint32_t(size_); }
  uint32_t GetPosition() override { return uint32_t(position_); }
  void ReadBytes(uint32_t count, void* buffer) override {
    if (count > size_ - position_) RaiseFailure(kEofErr);
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

class MemoryByteSink : public JPEGByteSink {
 public:
  void WriteBytes(uint32_t count, const void* bytes) override {
    const auto* b = static_cast<const uint8_t*>(bytes);
    data_.insert(data_.end(), b, b + count);
  }
  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t>& Data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};
