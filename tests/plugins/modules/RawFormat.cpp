// A format module of the tests. Its files: "RAWT", then mode, rows,
// columns, planes (16-bit, low byte first), a transpose byte, and the
// samples interleaved, row by row. A file with the transpose byte 1 hands
// its rows over as the image's columns; with 2 the module asks for one row
// more than the image has, at its first continue. Every finished sequence leaves the
// revert handle set, so that a test sees that the finish selector ran.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "plugins/format/FormatRecord.h"
#include "tests/plugins/modules/FaultPlan.h"

extern "C" {
// The callers below take a zero return as failure and also compare the transferred count with the
// one asked for, so a short transfer fails too.
int32_t KernelReadFile(void* file, void* buffer, uint32_t count, uint32_t* read);
int32_t KernelWriteFile(void* file, const void* buffer, uint32_t count, uint32_t* written);
uint32_t KernelSetFilePointer(void* file, int32_t distance, uint32_t method);
uint32_t KernelGetFileSize(void* file);
}

namespace {

using View = RecordView<std::size(kFormatRecordFields)>;
using NewHandle = void* (*)(int32_t);
// Four signature bytes, four 16-bit values and the transpose byte: 4 + 4 * 2 + 1 = 13.
constexpr size_t kHeader = 13;

// The state of one sequence, kept between calls through the entry's data word. The record is given
// the address of the samples, so the vector must not be resized while a request is open.
struct Sequence {
  std::vector<uint8_t> samples;
  int oversizeRows = 0;  // asked for at the first continue
  int columns = 0;
  int planes = 0;
};

// The bytes 0x2C, 0x01 give 0x012C, which is 300.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Describes interleaved samples to the host. With 100 columns and 3 planes, the next plane is 1
// byte on, the next column 3 and the next row 300.
void Request(View record, Sequence& s, int rows, int columns, int planes) {
  record.Set(kFmtData, int64_t(reinterpret_cast<uintptr_t>(s.samples.data())));
  record.Set(kFmtTop, 0);
  record.Set(kFmtLeft, 0);
  record.Set(kFmtBottom, rows);
  record.Set(kFmtRight, columns);
  record.Set(kFmtFirstPlane, 0);
  record.Set(kFmtLastPlane, planes - 1);
  record.Set(kFmtColumnBytes, planes);
  record.Set(kFmtRowBytes, columns * planes);
  record.Set(kFmtPlaneBytes, 1);
}

// Reads the whole file in one go and checks it before the record is changed. A bad size or a
// failed read gives -39, a wrong signature -1.
int16_t ReadStart(View record, Sequence& s) {
  void* file = record.Pointer<void>(kFmtDataFile);
  const uint32_t size = KernelGetFileSize(file);
  // The lower bound makes the fixed offsets up to bytes[12] valid; the upper one limits the
  // allocation to 64 MiB.
  if (size < kHeader || size > (1u << 26)) return -39;
  std::vector<uint8_t> bytes(size);
  uint32_t read = 0;
  KernelSetFilePointer(file, 0, 0);
  if (!KernelReadFile(file, bytes.data(), size, &read) || read != size) return -39;
  if (std::memcmp(bytes.data(), "RAWT", 4) != 0) return -1;
  const int mode = U16(&bytes[4]), rows = U16(&bytes[6]), columns = U16(&bytes[8]), planes = U16(&bytes[10]);
  // The size must match exactly: 2 rows of 3 columns and 1 plane need 13 + 6 = 19 bytes.
  if (size != kHeader + size_t(rows) * size_t(columns) * size_t(planes)) return -39;
  record.Set(kFmtMode, mode);
  record.Set(kFmtHeight, rows);
  record.Set(kFmtWidth, columns);
  record.Set(kFmtDepth, 8);
  record.Set(kFmtPlanes, planes);
  record.Set(kFmtVerticalResolution, 72 << 16);
  // The value 2 does not transpose; it is handled further down.
  record.Set(kFmtTranspose, bytes[12] == 1 ? 1 : 0);
  s.samples.assign(bytes.begin() + kHeader, bytes.end());
  // One zeroed row more than the image has, so that the request for rows + 1 stays within the
  // vector. It comes before Request because resizing may move the samples.
  s.samples.resize(s.samples.size() + size_t(columns) * size_t(planes));
  if (bytes[12] == 2) {
    s.oversizeRows = rows + 1;
    s.columns = columns;
    s.planes = planes;
    // A null data address asks for nothing yet; the first continue call makes the request from the
    // three values saved above.
    record.Set(kFmtData, 0);
  } else {
    Request(record, s, rows, columns, planes);
  }
  return 0;
}

// Hands the host a zeroed buffer to fill; WriteRest later writes that same buffer to the file.
int16_t WriteStart(View record, Sequence& s) {
  const int rows = int(record.Get(kFmtHeight)), columns = int(record.Get(kFmtWidth));
  const int planes = int(record.Get(kFmtPlanes));
  s.samples.assign(size_t(rows) * size_t(columns) * size_t(planes), 0);
  Request(record, s, rows, columns, planes);
  return 0;
}

int16_t WriteRest(View record, Sequence& s) {
  // The remaining bytes are zeroed, so the transpose byte at offset 12 is written as 0.
  uint8_t header[kHeader] = {'R', 'A', 'W', 'T'};
  const int values[4] = {int(record.Get(kFmtMode)), int(record.Get(kFmtHeight)), int(record.Get(kFmtWidth)),
                         int(record.Get(kFmtPlanes))};
  for (int i = 0; i < 4; ++i) {
    // Low byte first, as U16 reads it: 300 is stored as 0x2C, 0x01.
    header[4 + 2 * i] = uint8_t(values[i]);
    header[5 + 2 * i] = uint8_t(values[i] >> 8);
  }
  void* file = record.Pointer<void>(kFmtDataFile);
  uint32_t written = 0;
  KernelSetFilePointer(file, 0, 0);
  if (!KernelWriteFile(file, header, kHeader, &written) || written != kHeader) return -34;
  if (!KernelWriteFile(file, s.samples.data(), uint32_t(s.samples.size()), &written) || written != s.samples.size())
    return -34;
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void RawFormatEntry(int16_t selector, void* parameters,
                                                                      intptr_t* data, int16_t* result) {
  FaultPoint(selector);
  View record(kFormatRecordLayout, parameters);
  // Answered before the data word is looked at, so this selector needs no sequence.
  if (selector == kFormatContentTest) {
    uint8_t head[4] = {};
    uint32_t read = 0;
    void* file = record.Pointer<void>(kFmtDataFile);
    KernelSetFilePointer(file, 0, 0);
    *result = KernelReadFile(file, head, 4, &read) && read == 4 && std::memcmp(head, "RAWT", 4) == 0 ? 0 : -1;
    return;
  }
  auto* s = reinterpret_cast<Sequence*>(*data);
  switch (selector) {
    case kFormatReadBase:
    case kFormatOptionsBase:
    case kFormatEstimateBase:
    case kFormatWriteBase:
      // A sequence left over from an earlier run is released here; deleting null does nothing. The
      // data word must therefore hold 0 or a pointer made by this entry.
      delete s;
      *data = reinterpret_cast<intptr_t>(new Sequence);
      return;
    case kFormatReadBase + 1: *result = ReadStart(record, *s); return;
    case kFormatWriteBase + 1: *result = WriteStart(record, *s); return;
    case kFormatReadBase + 2:
      if (s->oversizeRows != 0) {
        Request(record, *s, s->oversizeRows, s->columns, s->planes);
        // Cleared so that the next continue call takes the path below, which sets the data address
        // to null and ends the reading.
        s->oversizeRows = 0;
        return;
      }
      record.Set(kFmtData, 0);
      return;
    // The fall through ends the requests whether or not the write succeeded; the result is already
    // set.
    case kFormatWriteBase + 2: *result = WriteRest(record, *s); [[fallthrough]];
    case kFormatOptionsBase + 1:
    case kFormatEstimateBase + 1:
      record.Set(kFmtData, 0);
      return;
    case kFormatReadBase + 3:
    case kFormatOptionsBase + 3:
    case kFormatEstimateBase + 3:
    case kFormatWriteBase + 3:
      // A handle already in the record is kept, so a repeated finish does not allocate a second
      // one.
      if (record.Get(kFmtRevertHandle) == 0) {
        auto make = reinterpret_cast<NewHandle>(record.Address(kFmtNewHandle));
        record.Set(kFmtRevertHandle, int64_t(reinterpret_cast<uintptr_t>(make(8))));
      }
      // The word is cleared along with the delete, or the next prepare call would delete the same
      // sequence twice.
      delete s;
      *data = 0;
      return;
    default: return;
  }
}
