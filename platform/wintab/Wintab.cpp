/*
 * Plays a tablet driver from one shared WintabState: a device, one context and one packet queue.
 * WTOpenA opens the context, QueueWintabPacket feeds the queue and WTPacketsGet drains it, oldest
 * first. The device has to be installed before opening, because SetWintabStandIn closes the
 * context and empties the queue.
 */
#include "platform/wintab/Wintab.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace {

struct WintabState {
  std::mutex lock;
  std::optional<WintabDeviceStandIn> device;
  bool open = false;
  LOGCONTEXTA context;
  int queueSize = 8;
  std::deque<WintabPacket> queue;
};

WintabState& State() {
  static WintabState state;
  return state;
}

// The one context handle the stand-in gives out.
HCTX TheContext() {
  static int cell = 0;
  return &cell;
}

bool IsOurs(HCTX context) { return context != nullptr && context == TheContext(); }

// A null output gets no copy but still the byte count, so a caller can ask for the size first. T
// must be trivially copyable for memcpy.
template <class T>
UINT Answer(void* output, const T& value) {
  if (output != nullptr) std::memcpy(output, &value, sizeof(T));
  return UINT(sizeof(T));
}

}  // namespace

UINT WTInfoA(UINT category, UINT index, void* output) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.device) return 0;
  const WintabDeviceStandIn& d = *s.device;
  if (category == 0) return 1;  // the interface is there
  if (category == WTI_DEFSYSCTX) {
    LOGCONTEXTA context;
    context.lcPktData = PK_X | PK_Y;
    context.lcBtnDnMask = 0xFFFFFFFF;
    return Answer(output, context);
  }
  // Tested before the devices, since 200 also passes the >= WTI_DEVICES test. The cursor number is
  // not looked at further, so all cursors answer alike.
  if (category >= WTI_CURSORS) {
    switch (index) {
      case CSR_NPBUTTON: return Answer(output, d.pressureButton);
      case CSR_BUTTONMAP: {
        // At most 32 bytes are written; a longer map is cut.
        const size_t size = std::min<size_t>(d.buttonMap.size(), 32);
        if (output != nullptr && size > 0) std::memcpy(output, d.buttonMap.data(), size);
        return UINT(size);
      }
      case CSR_NPBTNMARKS: {
        const UINT marks[2] = {d.releaseMark, d.pressMark};
        return Answer(output, marks);
      }
      default: return 0;
    }
  }
  if (category >= WTI_DEVICES) {
    if (category != WTI_DEVICES) return 0;  // one device
    if (index == DVC_NPRESSURE) return Answer(output, d.pressure);
    if (index == DVC_NAME) {
      // The + 1 copies and counts the terminating zero.
      if (output != nullptr) std::memcpy(output, d.name.c_str(), d.name.size() + 1);
      return UINT(d.name.size() + 1);
    }
  }
  return 0;
}

HCTX WTOpenA(HWND, LOGCONTEXTA* context, BOOL) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.device || context == nullptr) return nullptr;
  s.context = *context;
  s.open = true;
  // Opening again keeps the same handle but replaces the record and drops waiting packets.
  s.queue.clear();
  return TheContext();
}

BOOL WTClose(HCTX context) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.device || !IsOurs(context) || !s.open) return 0;
  s.open = false;
  s.queue.clear();
  return 1;
}

int WTPacketsGet(HCTX context, int maximum, void* packets) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.device || !IsOurs(context) || !s.open || maximum <= 0) return 0;
  const int count = std::min<int>(maximum, int(s.queue.size()));
  auto* out = static_cast<WintabPacket*>(packets);
  for (int i = 0; i < count; ++i) {
    // With a null output the packets are still removed, so such a call discards up to maximum of
    // them.
    if (out != nullptr) out[i] = s.queue.front();
    s.queue.pop_front();
  }
  return count;
}

BOOL WTGetA(HCTX context, LOGCONTEXTA* out) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.device || !IsOurs(context) || !s.open || out == nullptr) return 0;
  *out = s.context;
  return 1;
}

BOOL WTQueueSizeSet(HCTX context, int size) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.device || !IsOurs(context) || size <= 0) return 0;
  // A lower limit leaves packets already waiting in place; it is applied when the next one is
  // queued. The context need not be open.
  s.queueSize = size;
  return 1;
}

void SetWintabStandIn(const WintabDeviceStandIn* device) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  if (device != nullptr)
    s.device = *device;
  else
    s.device.reset();
  s.open = false;
  s.queue.clear();
  s.queueSize = 8;
}

void QueueWintabPacket(const WintabPacket& packet) {
  WintabState& s = State();
  std::lock_guard guard(s.lock);
  // With the initial limit of 8, a ninth waiting packet is dropped and the older ones stay.
  if (!s.device || !s.open || int(s.queue.size()) >= s.queueSize) return;
  s.queue.push_back(packet);
}

// Refers to the live record, which the next successful WTOpenA overwrites; copy it to keep it.
const LOGCONTEXTA& WintabOpenedContext() { return State().context; }

int WintabQueueSize() { return State().queueSize; }

bool WintabContextOpen() { return State().open; }
