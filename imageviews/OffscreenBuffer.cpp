/*
 * Turns a rectangle in 32-bit coordinates into a drawing port with 16-bit ones. Init places the
 * rectangle, adds up in reserved_ what it takes from the virtual memory and then opens the port;
 * the destructor hands the same total back. The drawing and lock methods use port_ without testing
 * it, so Init must have succeeded before they are called.
 */
#include "imageviews/OffscreenBuffer.h"

#include <algorithm>

#include "imagedata/MemoryBudget.h"
#include "pixels/CoreSuite.h"
#include "toolbox/ColorTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/OffscreenPort.h"

namespace {

// Coordinates up to this stay as they are; beyond it the origin moves in
// steps of 1024.
constexpr int32_t kPlainLimit = 30001;
constexpr int32_t kOriginStep = 1024;

// The origin is rounded down to a multiple of 1024, so a non-negative low edge past the limit
// lands between 0 and 1023: 30500 to 31000 gets origin 29696 and becomes 804 to 1304.
int32_t OriginFor(int32_t low, int32_t high) { return high < kPlainLimit ? 0 : low / kOriginStep * kOriginStep; }

// An edge out of range sticks at the limit instead of wrapping round to the other sign.
int16_t Clamp16(int32_t value) { return int16_t(std::clamp<int32_t>(value, -32768, 32767)); }

// The bytes a colour table takes: a header and eight bytes an entry.
int32_t ColorTableBytes(const ColorTable* table) { return 8 + 8 * int32_t(table->entries.size()); }

}  // namespace

OffscreenPlacement PlaceOffscreenRect(const LongRect& bounds) {
  OffscreenPlacement p;
  p.origin = {OriginFor(bounds.top, bounds.bottom), OriginFor(bounds.left, bounds.right)};
  p.local = {Clamp16(bounds.top - p.origin.v), Clamp16(bounds.left - p.origin.h), Clamp16(bounds.bottom - p.origin.v),
             Clamp16(bounds.right - p.origin.h)};
  return p;
}

int16_t OpenOffscreenWorld(DrawingPort*& out, int16_t depth, const ShortRect& rect, ColorTable* table,
                           int32_t flags) {
  out = nullptr;
  if (flags & kOffscreenTemporaryMemory) return kMemFullErr;
  if (NewOffscreenPort(out, depth, rect, depth <= 8 ? table : nullptr) != 0) {
    out = nullptr;
    return kMemFullErr;
  }
  return 0;
}

TOffscreenBuffer::~TOffscreenBuffer() {
  if (port_ != nullptr) DisposeOffscreenPort(port_);
  port_ = nullptr;
  if (reserved_ != 0) VMAdjustReserve(-reserved_);
  reserved_ = 0;
}

void TOffscreenBuffer::Init(const LongRect& bounds, int16_t depth, const ScreenDevice* device,
                            bool tryTemporaryMemory) {
  bounds_ = bounds;
  device_ = device;
  const PortPixelRecord* devicePixels = device != nullptr ? device->pixels : nullptr;
  if (depth == 0) depth = devicePixels != nullptr && devicePixels->pixelSize != 0 ? devicePixels->pixelSize : 1;
  const OffscreenPlacement placement = PlaceOffscreenRect(bounds);
  origin_ = placement.origin;
  local_ = placement.local;
  const int32_t width = local_.right - local_.left, height = local_.bottom - local_.top;
  // Rows fill whole 32-bit words: 10 pixels at depth 1 take 4 bytes. This figure serves the
  // reservation and gives way to the port's own once that is open.
  rowBytes_ = int16_t((width * depth + 31) / 32 * 4);
  // The port is made for the device's colour table, without the device.
  ColorTable* table = devicePixels != nullptr ? devicePixels->colorTable : nullptr;

  FailureFrame frame;
  if (!frame.Try([&] {
        if (table != nullptr) reserved_ += VMAdjustReserve(ColorTableBytes(table));
        DrawingPort* port = nullptr;
        // The temporary request is declined with port still null, so the other branch then
        // reserves and opens in ordinary memory.
        if (tryTemporaryMemory && OpenOffscreenWorld(port, depth, local_, table, kOffscreenTemporaryMemory) == 0) {
          port_ = port;
        } else {
          reserved_ += VMAdjustReserve((int32_t(rowBytes_) + 4) * height);
          const int16_t error = OpenOffscreenWorld(port, depth, local_, table, 0);
          if (error != 0) RaiseFailure(error, 0);
          port_ = port;
        }
        rowBytes_ = int16_t(port_->pixels->rowBytes & 0x7FFF);
        if (device == nullptr) AllocateOffscreenPixels(port_);
      })) {
    // After Free no member may be touched; the frame is a local, so it can still be popped.
    Free();
  }
  frame.Pop();
}

void TOffscreenBuffer::SetAsCurrentPort() { SyncOffscreenPortBits(port_); }

PortPixelRecord* TOffscreenBuffer::Lock() {
  // The storage does not move on this system: locking only counts.
  if (lockCount_++ == 0) savedPixelState_ = 0;
  return port_->pixels;
}

void TOffscreenBuffer::Unlock() {
  if (--lockCount_ == 0) savedPixelState_ = 0;
}

// Takes the lock first and then sets the mode flag. UnlockPixels undoes the two in reverse order,
// so the flag drops while the lock is still held.
void* TOffscreenBuffer::LockPixels() {
  PortPixelRecord* pixels = Lock();
  core::SetModeFlag::Call(1);
  return pixels->baseAddress;
}

void TOffscreenBuffer::UnlockPixels() {
  core::RoutineEntryHook::Call();
  core::SetModeFlag::Call(0);
  Unlock();
}

TOffscreenBuffer* NewOffscreenBuffer(const LongRect& bounds, int16_t depth, const ScreenDevice* device,
                                     bool tryTemporaryMemory) {
  // Init frees the buffer itself when it fails, so there is nothing to delete here.
  auto* buffer = new TOffscreenBuffer;
  buffer->Init(bounds, depth, device, tryTemporaryMemory);
  return buffer;
}
