#pragma once
// The memory a VM block holds when the VM provides it: a region handed out by
// the VM's first page store and charged to the VM budget.
#include <cstdint>

#include "toolbox/Memory.h"

class TVMRegion {
 public:
  TVMRegion() = default;
  virtual ~TVMRegion() = default;
  TVMRegion(const TVMRegion&) = delete;
  TVMRegion& operator=(const TVMRegion&) = delete;

  virtual void Lock(bool noLoad);
  virtual void Unlock();
  virtual void* Address() const;
  // Whether the region lives outside the VM budget; none here does.
  virtual bool IsForeign() const;
};

// A region over a budgeted memory handle: its bytes return to the budget when
// the region goes.
class TVMHandleRegion final : public TVMRegion {
 public:
  // Raises the budget's error (normally -108) when the bytes cannot be had.
  explicit TVMHandleRegion(int32_t size);
  ~TVMHandleRegion() override;

  void Lock(bool noLoad) override;
  void Unlock() override;
  void* Address() const override;

 private:
  MemoryHandle handle_;
};
