#pragma once
// Byte streams over a relocatable memory handle (not owned).
#include "framework/streams/Stream.h"
#include "toolbox/Memory.h"

class THandleStreamObject : public TStreamBase {
 public:
  // Binds the stream at position 0; growth 0 grows exactly to what a write needs.
  void OpenOn(MemoryHandle handle, int32_t growthIncrement);

  int32_t GetPosition() override { return position_; }
  // Past the size, the handle first grows to the position.
  void SetPosition(int32_t position) override;
  int32_t GetSize() override { return size_; }
  // Reading past the size raises -39.
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;
  void SetSize(int32_t size) override;
  // The size to grow to when a write needs `needed` bytes.
  virtual int32_t GrowTarget(int32_t needed);

  MemoryHandle Handle() const { return handle_; }

 protected:
  MemoryHandle handle_ = nullptr;
  int32_t position_ = 0;
  int32_t size_ = 0;
  int32_t growth_ = 0;
};

// The same, resized through the memory budget; shrinking pulls the position
// back to the new size.
class TBudgetedHandleStream : public THandleStreamObject {
 public:
  void SetSize(int32_t size) override;
};
