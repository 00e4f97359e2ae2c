// The buffer suite: large working blocks from the engine's virtual memory,
// so that a module's storage competes with image tiles for the same budget.
#include <algorithm>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/VMBlock.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"

namespace {

int16_t Allocate(int32_t size, TVMBlock** buffer) {
  PlugInCallbackGuard guard;
  if (buffer == nullptr) return HostErrorCode();
  *buffer = nullptr;
  if (size < 0) return kMemFullErr;
  return RunGuarded([&] {
    TRef<TVMBlock> block = NewVMBlock(size);
    ++block->RefCount();  // the module's reference; the temporary one goes
    *buffer = block.Get();
  });
}

void* Lock(TVMBlock* buffer, uint8_t moveHigh) {
  PlugInCallbackGuard guard;
  void* address = nullptr;
  RunGuarded([&] {
    if (moveHigh != 0)
      buffer->LockNoLoad();
    else
      buffer->Lock();
    address = buffer->Address();
  });
  return address;
}

void Unlock(TVMBlock* buffer) {
  PlugInCallbackGuard guard;
  RunGuarded([&] { buffer->Unlock(); });
}

void Free(TVMBlock* buffer) {
  PlugInCallbackGuard guard;
  if (buffer == nullptr) return;
  RunGuarded([&] {
    if (--buffer->RefCount() <= 0) buffer->Free();
  });
}

int32_t Space() {
  PlugInCallbackGuard guard;
  int32_t space = 0;
  RunGuarded([&] { space = std::clamp(VMAvailableBytes(), int32_t(0), kLargestBufferSpace); });
  return space;
}

}  // namespace

void FillBufferSuite() {
  HostSuite& suite = BufferSuite();
  suite.SetProcedure(1, AddressOf(&Allocate));
  suite.SetProcedure(2, AddressOf(&Lock));
  suite.SetProcedure(3, AddressOf(&Unlock));
  suite.SetProcedure(4, AddressOf(&Free));
  suite.SetProcedure(5, AddressOf(&Space));
}
