/*
 * Drives one scanner through libsane, from listing devices to reading rows of pixels. Begin lists
 * the devices, opens one and starts the scan; ReadLines then fills the caller's buffer until the
 * frame ends, and NextFrame starts the next pass of a scan that comes in several. frame_ describes
 * the frame being read, and ReadLines relies on Begin or NextFrame having answered kGood, since
 * only then has IsSoundSaneFrame accepted its sizes. The destructor closes the device and leaves
 * the library, so an object pairs its own sane_init with sane_exit.
 */
#include "platform/sane/SaneScan.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMI_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMI_LEAK_CHECKED 1
#endif
#ifdef LUMI_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libsane and its backends keep some of what they allocate past sane_exit
// (device lists, option texts): in the leak-checked test build what they
// allocate is not counted.
class LibraryCall {
 public:
#ifdef LUMI_LEAK_CHECKED
  // The guards nest: Begin holds one while ReadResolution makes another, so each disable is
  // matched by its own enable.
  LibraryCall() { __lsan_disable(); }
  ~LibraryCall() { __lsan_enable(); }
#else
  LibraryCall() {}  // marks the scope only
#endif
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;
};

SaneResult ResultOf(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_GOOD: return SaneResult::kGood;
    case SANE_STATUS_CANCELLED: return SaneResult::kCancelled;
    default: return SaneResult::kFailed;
  }
}

}  // namespace

bool IsSoundSaneFrame(const SaneFrame& frame) {
  // Wider lines than this are refused before anything is read into them.
  constexpr int64_t kWidestLine = 30000;
  if (frame.format < SANE_FRAME_GRAY || frame.format > SANE_FRAME_BLUE) return false;
  if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) return false;
  // One bit a sample is read as line art: grey frames and the planes of a
  // three-pass scan, never interleaved colour.
  if (frame.depth == 1 && frame.format == SANE_FRAME_RGB) return false;
  if (frame.pixelsPerLine <= 0 || frame.pixelsPerLine > kWidestLine) return false;
  const int64_t samples = frame.format == SANE_FRAME_RGB ? 3 : 1;
  // Rounds up to whole bytes: 2550 grey pixels at depth 1 need (2550 + 7) / 8 = 319 bytes. Lines
  // may be padded up to 180000 bytes, which is 30000 pixels of three 16-bit samples.
  const int64_t needed = (int64_t(frame.pixelsPerLine) * samples * frame.depth + 7) / 8;
  return frame.bytesPerLine >= needed && frame.bytesPerLine <= kWidestLine * 3 * 2;
}

SaneScan::~SaneScan() {
  LibraryCall call;
  // The handle is closed before sane_exit because it is valid only while the library is
  // initialised.
  if (handle_ != nullptr) {
    sane_cancel(static_cast<SANE_Handle>(handle_));
    sane_close(static_cast<SANE_Handle>(handle_));
  }
  if (initialised_) sane_exit();
}

std::vector<SaneDevice> SaneScan::Devices() {
  LibraryCall call;
  std::vector<SaneDevice> devices;
  if (!initialised_) {
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return devices;
    initialised_ = true;
  }
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || list == nullptr) return devices;
  // The list belongs to the library, so its texts are copied, null ones as empty strings.
  auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  for (int i = 0; list[i] != nullptr; ++i)
    devices.push_back({text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type)});
  return devices;
}

SaneResult SaneScan::Begin() {
  const std::vector<SaneDevice> devices = Devices();
  if (devices.empty()) return SaneResult::kNoDevice;
  // The first device is the default, and SANE_DEFAULT_DEVICE overrides it when set and not empty,
  // even with a name that is not in the list.
  std::string name = devices.front().name;
  if (const char* wanted = std::getenv("SANE_DEFAULT_DEVICE"); wanted != nullptr && *wanted != 0) name = wanted;
  LibraryCall call;
  SANE_Handle handle = nullptr;
  if (const SANE_Status status = sane_open(name.c_str(), &handle); status != SANE_STATUS_GOOD)
    return status == SANE_STATUS_INVAL ? SaneResult::kNoDevice : ResultOf(status);
  // Kept before the start, so a scan that fails to start still has its device closed by the
  // destructor.
  handle_ = handle;
  resolution_ = ReadResolution();
  if (const SANE_Status status = sane_start(handle); status != SANE_STATUS_GOOD) return ResultOf(status);
  return ReadFrameParameters();
}

// Must follow sane_start, as the parameters are sure only from then on.
SaneResult SaneScan::ReadFrameParameters() {
  LibraryCall call;
  SANE_Parameters p{};
  if (const SANE_Status status = sane_get_parameters(static_cast<SANE_Handle>(handle_), &p); status != SANE_STATUS_GOOD)
    return ResultOf(status);
  frame_.format = int(p.format);
  frame_.last = p.last_frame != SANE_FALSE;
  frame_.bytesPerLine = p.bytes_per_line;
  frame_.pixelsPerLine = p.pixels_per_line;
  frame_.lines = p.lines;
  frame_.depth = p.depth;
  frameEnded_ = false;
  return IsSoundSaneFrame(frame_) ? SaneResult::kGood : SaneResult::kFailed;
}

double SaneScan::ReadResolution() const {
  LibraryCall call;
  auto handle = static_cast<SANE_Handle>(handle_);
  if (handle == nullptr) return 0;
  // Option 0 holds the number of options, itself included, so the search runs from 1.
  SANE_Int count = 0;
  if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
  for (SANE_Int n = 1; n < count; ++n) {
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, n);
    if (option == nullptr || option->name == nullptr || std::strcmp(option->name, SANE_NAME_SCAN_RESOLUTION) != 0)
      continue;
    if (option->size != sizeof(SANE_Word)) return 0;
    SANE_Word value = 0;
    if (sane_control_option(handle, n, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return 0;
    // Fixed-point values carry 16 fraction bits: 19660800 / 65536 is 300.
    if (option->type == SANE_TYPE_FIXED) return SANE_UNFIX(value);
    if (option->type == SANE_TYPE_INT) return double(value);
    return 0;
  }
  return 0;
}

SaneResult SaneScan::ReadLines(uint8_t* buffer, int32_t rows, int32_t& got) {
  got = 0;
  if (handle_ == nullptr || rows <= 0) return SaneResult::kGood;
  const int64_t wanted = int64_t(rows) * frame_.bytesPerLine;
  int64_t filled = 0;
  LibraryCall call;
  while (!frameEnded_ && filled < wanted) {
    SANE_Int length = 0;
    const SANE_Int ask = SANE_Int(std::min<int64_t>(wanted - filled, 1 << 20));
    const SANE_Status status = sane_read(static_cast<SANE_Handle>(handle_), buffer + filled, ask, &length);
    if (status == SANE_STATUS_EOF) {
      frameEnded_ = true;
      break;
    }
    if (status != SANE_STATUS_GOOD) return ResultOf(status);
    if (length < 0 || length > ask) return SaneResult::kFailed;
    filled += length;
  }
  // Counts whole lines only: with 1000 bytes a line, a frame ending after 2500 bytes gives 2, and
  // the rest is not counted.
  got = int32_t(filled / frame_.bytesPerLine);
  return SaneResult::kGood;
}

SaneResult SaneScan::NextFrame() {
  if (handle_ == nullptr) return SaneResult::kFailed;
  LibraryCall call;
  if (const SANE_Status status = sane_start(static_cast<SANE_Handle>(handle_)); status != SANE_STATUS_GOOD)
    return ResultOf(status);
  return ReadFrameParameters();
}

void SaneScan::Cancel() {
  LibraryCall call;
  if (handle_ != nullptr) sane_cancel(static_cast<SANE_Handle>(handle_));
}
