// Acquire modules of the tests, one entry per source (AcquireSource.kqr).
// The '8BAM' sources describe their image at start and hand it over in
// strips, one per continue call; the single-call scanners fill in their
// pixel block. With the environment variable LUMI_ACQUIRE_LOG naming a
// file, every call appends its selector (and the start of "Gradient" the
// space procedure's answer), so that a test sees which calls ran.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/acquire/AcquireRecord.h"
#include "tests/plugins/modules/FaultPlan.h"

extern "C" {
void* KernelGlobalAlloc(uint32_t flags, uint32_t bytes);
}

namespace {

using View = RecordView<std::size(kAcquireRecordFields)>;
using BlockView = RecordView<std::size(kScannerBlockFields)>;
using SpaceProcedure = int32_t (*)();

void Log(const std::string& text) {
  const char* path = std::getenv("LUMI_ACQUIRE_LOG");
  if (path == nullptr || *path == 0) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
}

// What a source hands over.
struct Source {
  int mode = 1;
  int depth = 8;
  int planes = 1;
  int rows = 8;  // in the module's coordinates
  int columns = 8;
  int strip = 8;  // rows per continue call
  bool transpose = false;
  bool finalize = false;
  int (*sample)(int row, int column, int plane) = nullptr;
};

// A run's state, kept in the module's persistent word.
struct Run {
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> spare;
  int nextRow = 0;
  int step = 0;
};

Run*& RunOf(intptr_t* data) { return *reinterpret_cast<Run**>(data); }

void Describe(View record, const Source& s) {
  record.Set(kAcqMode, s.mode);
  record.Set(kAcqHeight, s.rows);
  record.Set(kAcqWidth, s.columns);
  record.Set(kAcqDepth, s.depth);
  record.Set(kAcqPlanes, s.planes);
  record.Set(kAcqTranspose, s.transpose ? 1 : 0);
  record.Set(kAcqWantsFinalize, s.finalize ? 1 : 0);
  record.Set(kAcqData, 0);
}

// Points the record at the buffer, which holds rows top..bottom of every
// plane interleaved.
void Hand(View record, const Source& s, uint8_t* data, int top, int bottom) {
  const int bytes = s.depth / 8;
  record.Set(kAcqData, int64_t(reinterpret_cast<uintptr_t>(data)));
  record.Set(kAcqTop, top);
  record.Set(kAcqLeft, 0);
  record.Set(kAcqBottom, bottom);
  record.Set(kAcqRight, s.columns);
  record.Set(kAcqFirstPlane, 0);
  record.Set(kAcqLastPlane, s.planes - 1);
  record.Set(kAcqColumnBytes, s.planes * bytes);
  record.Set(kAcqRowBytes, s.columns * s.planes * bytes);
  record.Set(kAcqPlaneBytes, bytes);
}

// Rows top..bottom of the source, interleaved, 16-bit samples low byte
// first.
void FillStrip(const Source& s, uint8_t* out, int top, int bottom) {
  const int bytes = s.depth / 8;
  for (int r = top; r < bottom; ++r)
    for (int c = 0; c < s.columns; ++c)
      for (int p = 0; p < s.planes; ++p) {
        const int v = s.sample(r, c, p);
        out[0] = uint8_t(v);
        if (bytes == 2) out[1] = uint8_t(v >> 8);
        out += bytes;
      }
}

size_t StripBytes(const Source& s, int rows) { return size_t(rows) * size_t(s.columns * s.planes * s.depth / 8); }

// The selectors every strip source shares: a new run at start, a strip per
// continue, the run let go at finish.
void StripSource(const Source& s, int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  View record(kAcquireRecordLayout, parameters);
  Log(std::to_string(selector) + " ");
  Run*& run = RunOf(data);
  switch (selector) {
    case kAcquireStart:
      delete run;
      run = new Run;
      Describe(record, s);
      return;
    case kAcquireContinue: {
      if (run->nextRow >= s.rows) {
        record.Set(kAcqData, 0);
        return;
      }
      const int top = run->nextRow, bottom = std::min(s.rows, top + s.strip);
      run->buffer.assign(StripBytes(s, bottom - top), 0);
      FillStrip(s, run->buffer.data(), top, bottom);
      Hand(record, s, run->buffer.data(), top, bottom);
      run->nextRow = bottom;
      return;
    }
    case kAcquireFinish:
      delete run;
      run = nullptr;
      return;
    default:
      (void)result;
      return;
  }
}

int GradientSample(int r, int c, int p) { return p == 0 ? c * 10 : p == 1 ? r * 6 : (r + c) * 3; }
int DeepSample(int r, int c, int p) { return r * 1000 + c * 7 + p * 20000; }
int SidewaysSample(int r, int c, int) { return r * 20 + c; }
int FlatSample(int, int, int) { return 100; }

Source Gradient() {
  Source s;
  s.mode = 3;
  s.planes = 3;
  s.rows = 40;
  s.columns = 24;
  s.strip = 16;
  s.sample = GradientSample;
  return s;
}

Source Flat(int mode = 1) {
  Source s;
  s.mode = mode;
  s.sample = FlatSample;
  return s;
}

}  // namespace

#define ACQUIRE_ENTRY(name) \
  extern "C" __attribute__((visibility("default"))) void name(int16_t selector, void* parameters, intptr_t* data, \
                                                              int16_t* result)

ACQUIRE_ENTRY(GradientEntry) {
  FaultPoint(selector);
  StripSource(Gradient(), selector, parameters, data, result);
  if (selector == kAcquireStart) {
    View record(kAcquireRecordLayout, parameters);
    auto space = reinterpret_cast<SpaceProcedure>(record.Address(kAcqSpaceProcedure));
    Log("space=" + std::to_string(space()) + " ");
  }
}

ACQUIRE_ENTRY(GreySixteenEntry) {
  Source s;
  s.mode = 10;
  s.depth = 16;
  s.rows = 6;
  s.columns = 5;
  s.sample = DeepSample;
  StripSource(s, selector, parameters, data, result);
}

ACQUIRE_ENTRY(ColourSixteenEntry) {
  Source s;
  s.mode = 11;
  s.depth = 16;
  s.planes = 3;
  s.rows = 4;
  s.columns = 3;
  s.sample = DeepSample;
  StripSource(s, selector, parameters, data, result);
}

ACQUIRE_ENTRY(SidewaysEntry) {
  Source s;
  s.rows = 10;
  s.columns = 30;
  s.strip = 4;
  s.transpose = true;
  s.sample = SidewaysSample;
  StripSource(s, selector, parameters, data, result);
}

// Writes a ramp, reads it back out of the document and writes back its
// inverse when what came back is the ramp (zeros otherwise).
ACQUIRE_ENTRY(ReadBackEntry) {
  Source s;
  s.rows = 16;
  s.columns = 16;
  s.sample = [](int r, int c, int) { return r * 16 + c; };
  View record(kAcquireRecordLayout, parameters);
  if (selector != kAcquireContinue) {
    StripSource(s, selector, parameters, data, result);
    return;
  }
  Log("2 ");
  Run& run = *RunOf(data);
  switch (run.step++) {
    case 0:
      run.buffer.assign(StripBytes(s, s.rows), 0);
      FillStrip(s, run.buffer.data(), 0, s.rows);
      Hand(record, s, run.buffer.data(), 0, s.rows);
      return;
    case 1:
      run.spare.assign(run.buffer.size(), 0);
      record.Set(kAcqWantsReadBack, 1);
      Hand(record, s, run.spare.data(), 0, s.rows);
      return;
    case 2: {
      const bool same = run.spare == run.buffer;
      for (uint8_t& v : run.spare) v = same ? uint8_t(255 - v) : 0;
      record.Set(kAcqWantsReadBack, 0);
      Hand(record, s, run.spare.data(), 0, s.rows);
      return;
    }
    default:
      record.Set(kAcqData, 0);
      return;
  }
}

// Asks to finalize, names the image and leaves it clean.
ACQUIRE_ENTRY(FinalizeEntry) {
  Source s = Flat();
  s.finalize = true;
  s.strip = 4;
  StripSource(s, selector, parameters, data, result);
  View record(kAcquireRecordLayout, parameters);
  if (selector == kAcquireFinish) {
    const char name[] = "Scanned Page";
    uint8_t* field = record.Bytes(kAcqFileName);
    field[0] = uint8_t(sizeof name - 1);
    std::memcpy(field + 1, name, sizeof name - 1);
    record.Set(kAcqDirty, 0);
  }
}

// Asks to finalize, then the person cancels at the first continue.
ACQUIRE_ENTRY(CancelledEntry) {
  Source s = Flat();
  s.finalize = true;
  if (selector == kAcquireContinue) {
    Log("2 ");
    *result = -128;
    return;
  }
  StripSource(s, selector, parameters, data, result);
}

// Interface 2: each strip is a fixed block of the global allocator, which
// the host frees once it took the pixels.
ACQUIRE_ENTRY(OldInterfaceEntry) {
  Source s = Flat();
  s.rows = 8;
  s.columns = 6;
  s.strip = 4;
  s.sample = SidewaysSample;
  if (selector != kAcquireContinue) {
    StripSource(s, selector, parameters, data, result);
    return;
  }
  Log("2 ");
  View record(kAcquireRecordLayout, parameters);
  Run& run = *RunOf(data);
  if (run.nextRow >= s.rows) {
    record.Set(kAcqData, 0);
    return;
  }
  const int top = run.nextRow, bottom = top + s.strip;
  auto* block = static_cast<uint8_t*>(KernelGlobalAlloc(0, uint32_t(StripBytes(s, s.strip))));
  FillStrip(s, block, top, bottom);
  Hand(record, s, block, top, bottom);
  run.nextRow = bottom;
}

ACQUIRE_ENTRY(InksEntry) { StripSource(Flat(4), selector, parameters, data, result); }

ACQUIRE_ENTRY(ManyPlanesEntry) {
  StripSource(Flat(), selector, parameters, data, result);
  if (selector == kAcquireContinue) View(kAcquireRecordLayout, parameters).Set(kAcqLastPlane, 30);
}

ACQUIRE_ENTRY(OverhangEntry) {
  StripSource(Flat(), selector, parameters, data, result);
  if (selector == kAcquireContinue) View(kAcquireRecordLayout, parameters).Set(kAcqBottom, 9);
}

namespace {

// A single-call scanner's block: rows x columns at the row bytes, the
// bounds moved down by `top`, the given pixel size.
void Scan(void* parameters, int rows, int columns, int rowBytes, int top, int pixelSize, bool bits) {
  Log("1 ");
  BlockView block(kScannerBlockLayout, *static_cast<uint8_t**>(parameters));
  auto* data = static_cast<uint8_t*>(KernelGlobalAlloc(0x40, uint32_t(rows * rowBytes)));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (bits) {
        if ((r + c) % 3 == 0) data[r * rowBytes + c / 8] |= uint8_t(0x80 >> (c % 8));
      } else {
        data[r * rowBytes + c] = uint8_t(r * 10 + c);
      }
    }
  block.Set(kScanData, int64_t(reinterpret_cast<uintptr_t>(data)));
  block.Set(kScanRowBytes, rowBytes);
  block.Set(kScanTop, top);
  block.Set(kScanLeft, 0);
  block.Set(kScanBottom, rows + top);
  block.Set(kScanRight, columns);
  block.Set(kScanVerticalResolution, 150 << 16);
  block.Set(kScanPixelSize, pixelSize);
}

}  // namespace

ACQUIRE_ENTRY(GreyScannerEntry) {
  (void)selector, (void)data, (void)result;
  Scan(parameters, 12, 20, 24, 0, 8, false);
}
ACQUIRE_ENTRY(ShiftedScannerEntry) {
  (void)selector, (void)data, (void)result;
  Scan(parameters, 12, 20, 24, 1, 8, false);
}
ACQUIRE_ENTRY(DeepScannerEntry) {
  (void)selector, (void)data, (void)result;
  Scan(parameters, 12, 20, 24, 0, 16, false);
}
ACQUIRE_ENTRY(LineArtScannerEntry) {
  (void)selector, (void)data, (void)result;
  Scan(parameters, 9, 13, 2, 0, 0, true);
}
