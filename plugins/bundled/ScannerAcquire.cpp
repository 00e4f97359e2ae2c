// The acquire module of the scanners and cameras of this desktop
// (platform/sane): the device SANE_DEFAULT_DEVICE names, else the first one
// found, scanned at its own settings. Start opens the device and describes
// its image; each continue reads the next strip of lines straight into the
// buffer it hands the host; the host's abort procedure cancels the scan;
// finish lets the device go. Grey and colour frames of 8 and 16 bits are
// handed as they come, three-pass frames one plane each, and line art (one
// bit, set for black) as grey. Written against the module kit
// (plugins/kit), as any author's acquire module.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lumicrafter/LumiAcquire.h"
#include "platform/sane/SaneScan.h"

namespace {

// The module's own results: no device, and a device that failed.
constexpr int16_t kNoScannerError = -30001;
constexpr int16_t kScannerFailedError = -30002;
constexpr int16_t kCancelledResult = LUMI_USER_CANCELLED;
constexpr int32_t kStripRows = 64;
constexpr int32_t kMostRows = 30000;

struct Scan {
  SaneScan device;
  std::vector<uint8_t> whole;  // a frame of unknown length, read at start
  std::vector<uint8_t> raw;
  std::vector<uint8_t> strip;
  int32_t rows = 0;
  int32_t columns = 0;
  int planes = 1;
  int depth = 8;  // as handed to the host
  int32_t nextRow = 0;
};

int16_t ResultOf(SaneResult result) {
  switch (result) {
    case SaneResult::kGood: return 0;
    case SaneResult::kNoDevice: return kNoScannerError;
    case SaneResult::kCancelled: return kCancelledResult;
    case SaneResult::kFailed: return kScannerFailedError;
  }
  return kScannerFailedError;
}

bool ThreePass(const SaneFrame& frame) { return frame.format >= 2; }

// A frame whose length the device does not know is read whole.
int16_t ReadWholeFrame(Scan& scan) {
  const SaneFrame& frame = scan.device.Frame();
  for (;;) {
    const size_t at = scan.whole.size();
    if (scan.rows + kStripRows > kMostRows) return kScannerFailedError;
    scan.whole.resize(at + size_t(kStripRows) * size_t(frame.bytesPerLine));
    int32_t got = 0;
    if (const int16_t result = ResultOf(scan.device.ReadLines(scan.whole.data() + at, kStripRows, got)); result != 0)
      return result;
    scan.rows += got;
    scan.whole.resize(size_t(scan.rows) * size_t(frame.bytesPerLine));
    if (got < kStripRows) return scan.rows > 0 ? 0 : kScannerFailedError;
  }
}

int16_t Start(LumiAcquireRecord* record, Scan& scan) {
  if (const int16_t result = ResultOf(scan.device.Begin()); result != 0) return result;
  const SaneFrame& frame = scan.device.Frame();
  scan.columns = frame.pixelsPerLine;
  scan.depth = frame.depth == 16 ? 16 : 8;
  scan.planes = frame.format == 0 ? 1 : 3;
  if (frame.lines < 0) {
    if (ThreePass(frame)) return kScannerFailedError;
    if (const int16_t result = ReadWholeFrame(scan); result != 0) return result;
  } else {
    scan.rows = frame.lines;
  }
  if (scan.rows <= 0 || scan.rows > kMostRows || scan.columns > kMostRows) return kScannerFailedError;
  const int mode = scan.planes == 1 ? (scan.depth == 16 ? LUMI_MODE_GREY16 : LUMI_MODE_GREY)
                                    : (scan.depth == 16 ? LUMI_MODE_RGB16 : LUMI_MODE_RGB);
  record->imageMode = int16_t(mode);
  record->height = int16_t(scan.rows);
  record->width = int16_t(scan.columns);
  record->depth = int16_t(scan.depth);
  record->planes = int16_t(scan.planes);
  if (const double dpi = scan.device.Resolution(); dpi >= 1 && dpi <= 9999) {
    record->horizontalResolution = int32_t(dpi * 65536 + 0.5);
    record->verticalResolution = int32_t(dpi * 65536 + 0.5);
  }
  record->data = nullptr;
  return 0;
}

// One-bit lines (set bits black) as grey bytes.
void ExpandBits(const uint8_t* from, uint8_t* to, int32_t rows, int32_t columns, int32_t bytesPerLine) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* line = from + int64_t(r) * bytesPerLine;
    uint8_t* out = to + int64_t(r) * columns;
    for (int32_t c = 0; c < columns; ++c) out[c] = (line[c / 8] & (0x80 >> (c % 8))) != 0 ? 0 : 255;
  }
}

int16_t Continue(LumiAcquireRecord* record, Scan& scan) {
  if (record->abortProcedure != nullptr && record->abortProcedure() != 0) {
    scan.device.Cancel();
    return kCancelledResult;
  }
  if (record->progressProcedure != nullptr) record->progressProcedure(scan.nextRow, scan.rows);
  SaneFrame frame = scan.device.Frame();
  if (scan.nextRow >= scan.rows && ThreePass(frame) && !frame.last) {
    if (const int16_t result = ResultOf(scan.device.NextFrame()); result != 0) return result;
    frame = scan.device.Frame();
    // Every pass is a plane of the same image.
    if (frame.pixelsPerLine != scan.columns || !ThreePass(frame) || (frame.depth == 16 ? 16 : 8) != scan.depth)
      return kScannerFailedError;
    scan.nextRow = 0;
  }
  if (scan.nextRow >= scan.rows) {
    record->data = nullptr;
    return 0;
  }
  const int32_t rows = std::min(kStripRows, scan.rows - scan.nextRow);
  const uint8_t* lines = nullptr;
  int32_t got = 0;
  if (!scan.whole.empty()) {
    lines = scan.whole.data() + size_t(scan.nextRow) * size_t(frame.bytesPerLine);
    got = rows;
  } else {
    scan.raw.resize(size_t(rows) * size_t(frame.bytesPerLine));
    if (const int16_t result = ResultOf(scan.device.ReadLines(scan.raw.data(), rows, got)); result != 0) return result;
    lines = scan.raw.data();
  }
  if (got == 0) {
    // The device ended the frame early: the rest of the image stays white.
    scan.nextRow = scan.rows;
    record->data = nullptr;
    return ThreePass(frame) && !frame.last ? Continue(record, scan) : 0;
  }
  const int bytes = scan.depth / 8;
  const int samples = ThreePass(frame) ? 1 : scan.planes;
  int32_t rowBytes = frame.bytesPerLine;
  const uint8_t* data = lines;
  if (frame.depth == 1) {
    scan.strip.resize(size_t(got) * size_t(scan.columns));
    ExpandBits(lines, scan.strip.data(), got, scan.columns, frame.bytesPerLine);
    data = scan.strip.data();
    rowBytes = scan.columns;
  }
  const int plane = ThreePass(frame) ? frame.format - 2 : 0;
  record->data = const_cast<uint8_t*>(data);
  record->top = int16_t(scan.nextRow);
  record->left = 0;
  record->bottom = int16_t(scan.nextRow + got);
  record->right = int16_t(scan.columns);
  record->firstPlane = int16_t(plane);
  record->lastPlane = int16_t(plane + samples - 1);
  record->columnBytes = int16_t(samples * bytes);
  record->rowBytes = int32_t(rowBytes);
  record->planeBytes = int32_t(bytes);
  scan.nextRow += got;
  return 0;
}

}  // namespace

extern "C" LUMI_ENTRY(ScannerAcquireEntry) {
  auto* record = static_cast<LumiAcquireRecord*>(parameters);
  auto*& scan = *reinterpret_cast<Scan**>(data);
  switch (selector) {
    case LUMI_ACQUIRE_START:
      delete scan;
      scan = new Scan;
      *result = Start(record, *scan);
      // Finish follows only a start that succeeded.
      if (*result != 0) {
        delete scan;
        scan = nullptr;
      }
      return;
    case LUMI_ACQUIRE_CONTINUE:
      if (scan == nullptr) {
        record->data = nullptr;
        return;
      }
      *result = Continue(record, *scan);
      return;
    case LUMI_ACQUIRE_FINISH:
      delete scan;
      scan = nullptr;
      return;
    default:
      return;
  }
}
