#pragma once
// An offscreen bitmap with its own drawing port, for a rectangle in 32-bit
// coordinates. Code that composes a picture before it shows it draws into
// the buffer's port (or writes its pixels) and copies the result out. The
// drawing layer works in 16 bits, so the buffer keeps an origin that brings
// large coordinates into range; its memory is reserved from the virtual
// memory before it is allocated.
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

struct ColorTable;
struct DrawingPort;
struct PortPixelRecord;
struct ScreenDevice;

class TOffscreenBuffer : public TBaseObject {
 public:
  TOffscreenBuffer() = default;
  // Closes the port and gives the reserved memory back.
  ~TOffscreenBuffer() override;

  // depth 0: the device's depth, or 1 without a device. With a device the
  // port is made for the device's colour table and keeps no pixel storage of
  // its own. A failure frees the object and passes on.
  void Init(const LongRect& bounds, int16_t depth, const ScreenDevice* device, bool tryTemporaryMemory);

  void SetAsCurrentPort();
  PortPixelRecord* Lock();
  void Unlock();
  // Paired: the address of the first pixel while the routines may touch it.
  void* LockPixels();
  void UnlockPixels();

  const LongRect& Bounds() const { return bounds_; }
  const ShortRect& LocalRect() const { return local_; }
  const LongPoint& Origin() const { return origin_; }
  int16_t RowBytes() const { return rowBytes_; }
  int32_t ReservedBytes() const { return reserved_; }
  int16_t LockCount() const { return lockCount_; }
  DrawingPort* Port() const { return port_; }

 private:
  LongRect bounds_;
  ShortRect local_;
  LongPoint origin_;
  int16_t rowBytes_ = 0;
  const ScreenDevice* device_ = nullptr;
  int32_t reserved_ = 0;
  DrawingPort* port_ = nullptr;
  int16_t lockCount_ = 0;
  uint8_t savedPixelState_ = 0;
};

// Where a buffer for a rectangle lies: the origin subtracted from it (moved
// in steps of 1024 only for rectangles that end past 30000), and the
// rectangle's 16-bit local form.
struct OffscreenPlacement {
  LongPoint origin;
  ShortRect local;
};
OffscreenPlacement PlaceOffscreenRect(const LongRect& bounds);

// Makes and initialises a buffer; raises when it cannot be made.
TOffscreenBuffer* NewOffscreenBuffer(const LongRect& bounds, int16_t depth, const ScreenDevice* device,
                                     bool tryTemporaryMemory);

// Opens an offscreen port of a depth for a rectangle and (for depths up to 8)
// a colour table. Flag 4 asks for temporary memory, which this system does
// not keep apart from the rest: such a request is declined. Answers 0 or an
// error code.
constexpr int32_t kOffscreenTemporaryMemory = 4;
int16_t OpenOffscreenWorld(DrawingPort*& out, int16_t depth, const ShortRect& rect, ColorTable* table,
                           int32_t flags);
