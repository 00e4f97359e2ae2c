#pragma once
// A linear byte buffer of any size spread over VM pages, so that it can be
// paged out to the scratch disk like a channel plane.
#include <cstdint>
#include <memory>

#include "framework/objects/RefCounted.h"

class VMBufferPages;

class TVMBuffer : public TRefCounted {
 public:
  ~TVMBuffer() override;

  void ReadBytes(uint32_t offset, int32_t count, void* destination);
  void WriteBytes(uint32_t offset, int32_t count, const void* source);
  // Every page becomes uniform with the value; no page memory is touched.
  void Fill(uint8_t value);

  uint32_t Size() const { return size_; }
  uint16_t PageCount() const;
  // The used rectangle of page i: rows of 1024 bytes.
  void PageGeometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) const;
  // The VM block of page i.
  uint32_t PageBlock(uint16_t index) const;

 private:
  friend TRef<TVMBuffer> NewVMBuffer(uint32_t size);
  explicit TVMBuffer(uint32_t size);
  void Transfer(uint32_t offset, int32_t count, uint8_t* memory, bool write);

  std::unique_ptr<VMBufferPages> pages_;
  uint32_t size_;
};

// A buffer of `size` bytes (one page at least); its pages get scratch pages
// at once. Raises -108 (or the scratch error) when it cannot be made.
TRef<TVMBuffer> NewVMBuffer(uint32_t size);
