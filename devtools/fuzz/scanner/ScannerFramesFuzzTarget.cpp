// Feeds arbitrary frames to the scanner acquire module as a device would
// hand them over through libsane: each part of the input (between the
// separators) is one frame, its first eleven bytes the frame's parameters
// (format, last frame, depth, pixels per line, bytes per line, lines, little
// end first) and the rest its data. The module is driven as the host drives
// it, start, continue until it hands no more data, finish, and every sample
// of every strip it hands over is read as the host reads it.
#include <sane/sane.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "plugins/acquire/AcquireRecord.h"

extern "C" void ScannerAcquireEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result);

namespace {

constexpr size_t kParameterBytes = 11;

struct Frame {
  SANE_Parameters parameters{};
  FuzzBytes data;
  size_t read = 0;
};

struct Device {
  std::vector<Frame> frames;
  size_t next = 0;     // the frame the next start begins
  Frame* current = nullptr;
};
Device gDevice;

int32_t Little(FuzzBytes bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + size_t(i)];
  return size == 2 ? int16_t(value) : int32_t(value);
}

void TakeFrames(const uint8_t* data, size_t size) {
  gDevice = Device();
  for (FuzzBytes part : SplitFuzzInput(data, size)) {
    if (part.size() < kParameterBytes) continue;
    Frame frame;
    constexpr SANE_Int kDepths[] = {1, 8, 16, 8};
    frame.parameters.format = SANE_Frame(part[0] % 5);
    frame.parameters.last_frame = (part[1] & 1) != 0 ? SANE_TRUE : SANE_FALSE;
    frame.parameters.depth = (part[2] & 0x80) != 0 ? part[2] & 0x7F : kDepths[part[2] & 3];
    frame.parameters.pixels_per_line = Little(part, 3, 2);
    frame.parameters.bytes_per_line = Little(part, 5, 4);
    frame.parameters.lines = Little(part, 9, 2);
    frame.data = part.subspan(kParameterBytes);
    gDevice.frames.push_back(frame);
  }
}

uint8_t NeverAbort() { return 0; }
void NoProgress(int32_t, int32_t) {}

}  // namespace

// The libsane the module sees: one device whose frames are the input's.
extern "C" {
SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version != nullptr) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}
void sane_exit() {}
SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
  static const SANE_Device device{"fuzz", "Fuzz", "Frames", "scanner"};
  static const SANE_Device* devices[] = {&device, nullptr};
  *list = devices;
  return SANE_STATUS_GOOD;
}
SANE_Status sane_open(SANE_String_Const, SANE_Handle* handle) {
  *handle = &gDevice;
  return SANE_STATUS_GOOD;
}
void sane_close(SANE_Handle) {}
const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int) { return nullptr; }
SANE_Status sane_control_option(SANE_Handle, SANE_Int option, SANE_Action, void* value, SANE_Int*) {
  if (option != 0) return SANE_STATUS_INVAL;
  *static_cast<SANE_Int*>(value) = 1;
  return SANE_STATUS_GOOD;
}
SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* parameters) {
  if (gDevice.current == nullptr) return SANE_STATUS_INVAL;
  *parameters = gDevice.current->parameters;
  return SANE_STATUS_GOOD;
}
SANE_Status sane_start(SANE_Handle) {
  if (gDevice.next >= gDevice.frames.size()) return SANE_STATUS_NO_DOCS;
  gDevice.current = &gDevice.frames[gDevice.next++];
  return SANE_STATUS_GOOD;
}
SANE_Status sane_read(SANE_Handle, SANE_Byte* buffer, SANE_Int most, SANE_Int* length) {
  *length = 0;
  Frame* frame = gDevice.current;
  if (frame == nullptr || frame->read >= frame->data.size()) return SANE_STATUS_EOF;
  // Short reads, as devices give them.
  const size_t n = std::min({size_t(std::max(most, 0)), frame->data.size() - frame->read, size_t(4099)});
  std::memcpy(buffer, frame->data.data() + frame->read, n);
  frame->read += n;
  *length = SANE_Int(n);
  return SANE_STATUS_GOOD;
}
void sane_cancel(SANE_Handle) { gDevice.current = nullptr; }
SANE_Status sane_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }
SANE_Status sane_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }
SANE_String_Const sane_strstatus(SANE_Status) { return "status"; }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t(1) << 20)) return 0;
  TakeFrames(data, size);
  std::vector<uint8_t> bytes(kAcquireRecordLayout.size, 0);
  RecordView<std::size(kAcquireRecordFields)> record(kAcquireRecordLayout, bytes.data());
  record.Set(kAcqAbort, int64_t(AddressOf(&NeverAbort)));
  record.Set(kAcqProgress, int64_t(AddressOf(&NoProgress)));
  intptr_t state = 0;
  int16_t result = 0;
  ScannerAcquireEntry(kAcquireStart, bytes.data(), &state, &result);
  if (result != 0) return 0;
  const int64_t height = record.Get(kAcqHeight), width = record.Get(kAcqWidth);
  const int64_t planes = record.Get(kAcqPlanes), depth = record.Get(kAcqDepth);
  if (height < 1 || width < 1 || planes < 1 || (depth != 8 && depth != 16)) __builtin_trap();
  volatile uint32_t sum = 0;
  for (int strips = 0; strips < 100000; ++strips) {
    ScannerAcquireEntry(kAcquireContinue, bytes.data(), &state, &result);
    const auto* strip = reinterpret_cast<const uint8_t*>(record.Address(kAcqData));
    if (result != 0 || strip == nullptr) break;
    const int64_t top = record.Get(kAcqTop), bottom = record.Get(kAcqBottom);
    const int64_t left = record.Get(kAcqLeft), right = record.Get(kAcqRight);
    const int64_t first = record.Get(kAcqFirstPlane), last = record.Get(kAcqLastPlane);
    const int64_t columnBytes = record.Get(kAcqColumnBytes), rowBytes = record.Get(kAcqRowBytes);
    const int64_t planeBytes = record.Get(kAcqPlaneBytes);
    // The strip lies inside the image the start described.
    if (top < 0 || bottom > height || top >= bottom || left != 0 || right != width || first < 0 || last >= planes ||
        first > last)
      __builtin_trap();
    for (int64_t r = 0; r < bottom - top; ++r)
      for (int64_t c = 0; c < right - left; ++c)
        for (int64_t p = 0; p <= last - first; ++p)
          for (int64_t b = 0; b < depth / 8; ++b) sum = sum + strip[r * rowBytes + c * columnBytes + p * planeBytes + b];
  }
  ScannerAcquireEntry(kAcquireFinish, bytes.data(), &state, &result);
  return 0;
}
