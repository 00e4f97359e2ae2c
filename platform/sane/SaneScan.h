#pragma once
// Scanners and cameras of this desktop, reached through SANE (libsane): the
// device list, one device opened and its scan started, the parameters of
// each frame, lines read into a caller's buffer and a cancel. The program's
// scanner acquire module is built on it; nothing else links libsane.
#include <cstdint>
#include <string>
#include <vector>

enum class SaneResult {
  kGood,
  kNoDevice,   // no scanner or camera is there
  kCancelled,
  kFailed,     // the device or libsane reported an error
};

// The layout of one frame's lines. Format: 0 grey, 1 RGB interleaved, 2, 3
// and 4 the red, green or blue frame of a three-pass scan.
struct SaneFrame {
  int format = 0;
  bool last = true;
  int32_t bytesPerLine = 0;
  int32_t pixelsPerLine = 0;
  int32_t lines = -1;  // -1: not known before the end (hand-held scanners)
  int depth = 8;       // 1, 8 or 16; 16-bit samples in this machine's byte order
};

// Whether the frame's layout is one its lines can be read by: a known
// format and depth, and lines at least as long as their pixels need (and no
// longer than the widest line a scan may have), so that no reader of a line
// goes past it.
bool IsSoundSaneFrame(const SaneFrame& frame);

struct SaneDevice {
  std::string name, vendor, model, type;
};

class SaneScan {
 public:
  SaneScan() = default;
  ~SaneScan();
  SaneScan(const SaneScan&) = delete;
  SaneScan& operator=(const SaneScan&) = delete;

  // The devices libsane finds (local ones only); empty when it cannot start.
  std::vector<SaneDevice> Devices();
  // Opens the device named by SANE_DEFAULT_DEVICE, else the first one, and
  // starts its first frame.
  SaneResult Begin();
  const SaneFrame& Frame() const { return frame_; }
  // The device's resolution in dots per inch (0 when it tells none), as it
  // was when the scan started.
  double Resolution() const { return resolution_; }
  // Up to `rows` whole lines of the frame into the buffer (rows x bytes per
  // line); `got` tells how many came. Fewer mean the frame ended.
  SaneResult ReadLines(uint8_t* buffer, int32_t rows, int32_t& got);
  // Starts the next frame of a three-pass scan.
  SaneResult NextFrame();
  // Stops the scan in progress.
  void Cancel();

 private:
  SaneResult ReadFrameParameters();
  double ReadResolution() const;

  bool initialised_ = false;
  void* handle_ = nullptr;
  SaneFrame frame_;
  bool frameEnded_ = false;
  double resolution_ = 0;
};
