/*
 * Spreads a linear run of bytes over page-sized VM blocks and copies to and from it in chunks that
 * never cross a page. NewVMBuffer works out the page count and attaches the page table, which the
 * other methods use without a test, so buffers must come from there. The table owns the block ids
 * and describes each page's rows to the VM. Reads and writes share one loop that opens a single
 * page at a time.
 */
#include "imagedata/VMBuffer.h"

#include <algorithm>
#include <vector>

#include "imagedata/BlockAccess.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"

// The buffer's table of page blocks, each one VM page of 1024-byte rows.
class VMBufferPages final : public VMBlockOwner {
 public:
  VMBufferPages(uint32_t size, uint16_t count) : size_(size) {
    ReserveBlockIds(count);
    reserved_ = count;
    ids_.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
      // Each id made uses up one reservation, so ids_.size() + reserved_ stays equal to count; the
      // destructor gives back that sum.
      ids_.push_back(NewBlockId(this, i));
      --reserved_;
    }
    // Each page gets its scratch page now, one after the other.
    ReserveScratchPages(count);
    int32_t previous = 0;
    for (VMBlockId id : ids_) previous = GetVMBlockRecord(id).EnsureDiskPage(id, previous);
    for (VMBlockId id : ids_) GetVMBlockRecord(id).MakeResidentWithoutDisk(id);
  }
  ~VMBufferPages() {
    for (VMBlockId id : ids_) DisposeBlockId(id);
    UnreserveBlockIds(int32_t(ids_.size()) + reserved_);
  }

  void Geometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) override {
    const int64_t page = VMPageSize();
    // With pages of 65536 bytes and a size of 70000, page 1 holds 4464 bytes, which round up to 5
    // rows. An index past the end gives 0 rows.
    const int64_t bytes = std::min<int64_t>(int64_t(size_) - index * page, page);
    rows = int16_t((std::max<int64_t>(bytes, 0) + 1023) / 1024);
    width = stride = 1024;
  }
  void SetBlockId(uint16_t index, VMBlockId id) override { ids_[index] = id; }

  VMBlockId Id(uint16_t index) const { return ids_[index]; }
  uint16_t Count() const { return uint16_t(ids_.size()); }

 private:
  uint32_t size_;
  int32_t reserved_ = 0;
  std::vector<VMBlockId> ids_;
};

TVMBuffer::TVMBuffer(uint32_t size) : size_(size) {}
TVMBuffer::~TVMBuffer() = default;

uint16_t TVMBuffer::PageCount() const { return pages_->Count(); }

void TVMBuffer::PageGeometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) const {
  pages_->Geometry(index, rows, width, stride);
}

uint32_t TVMBuffer::PageBlock(uint16_t index) const { return pages_->Id(index); }

void TVMBuffer::Transfer(uint32_t offset, int32_t count, uint8_t* memory, bool write) {
  if (count <= 0) return;
  const uint32_t page = uint32_t(VMPageSize());
  // The caller keeps the range inside the buffer. With 65536-byte pages, offset 65000 and count
  // 1000 touch pages 0 and 1, in chunks of 536 and 464 bytes.
  const uint32_t last = (offset + uint32_t(count) - 1) / page;
  for (uint32_t i = offset / page; i <= last; ++i) {
    const uint32_t within = offset % page;
    const int32_t chunk = int32_t(std::min<int64_t>(page - within, count));
    TBlockMemory access(pages_->Id(uint16_t(i)), write);
    if (write) memo::CopyBytes::Call(memory, access.Address() + within, chunk);
    else memo::CopyBytes::Call(access.Address() + within, memory, chunk);
    count -= chunk;
    memory += chunk;
    offset += uint32_t(chunk);
  }
}

void TVMBuffer::ReadBytes(uint32_t offset, int32_t count, void* destination) {
  Transfer(offset, count, static_cast<uint8_t*>(destination), false);
}

void TVMBuffer::WriteBytes(uint32_t offset, int32_t count, const void* source) {
  // The cast only serves the shared signature: with write set, Transfer just reads from this
  // memory.
  Transfer(offset, count, static_cast<uint8_t*>(const_cast<void*>(source)), true);
}

void TVMBuffer::Fill(uint8_t value) {
  for (uint16_t i = 0; i < pages_->Count(); ++i) GetVMBlockRecord(pages_->Id(i)).SetUniform(value);
}

TRef<TVMBuffer> NewVMBuffer(uint32_t size) {
  // Rounds up to whole pages: with 65536-byte pages, 65537 bytes take 2. The signed 64-bit
  // arithmetic makes size 0 give -1 / page + 1 = 1 page.
  const int64_t count = (int64_t(size) - 1) / VMPageSize() + 1;
  // Page indexes are 16-bit.
  if (count > 0xFFFF) RaiseFailure(kMemFullErr);
  TRef<TVMBuffer> buffer(new TVMBuffer(size));
  buffer->pages_ = std::make_unique<VMBufferPages>(size, uint16_t(count));
  return buffer;
}
