// The BMP format module: Windows and OS/2 bitmap files of 1, 4, 8, 16, 24
// and 32 bits per pixel (uncompressed, bit fields, and run-length coded at 4
// and 8 bits) open as bitmap, greyscale, indexed or RGB images; bitmap
// images save at 1 bit, greyscale and indexed ones at 8 bits (4 bits when
// every pixel uses one of the first 16 colours), RGB ones at 24 bits.
//
// The module reads and writes the data file through the handle its host
// puts in the record, with the file calls the program exports to it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "plugins/bundled/BMPCodec.h"
#include "plugins/format/FormatRecord.h"

extern "C" {
int32_t KernelReadFile(void* file, void* buffer, uint32_t count, uint32_t* read);
int32_t KernelWriteFile(void* file, const void* buffer, uint32_t count, uint32_t* written);
uint32_t KernelSetFilePointer(void* file, int32_t distance, uint32_t method);
uint32_t KernelGetFileSize(void* file);
}

namespace {

using View = RecordView<std::size(kFormatRecordFields)>;

constexpr int16_t kWriteError = -34;  // the disk is full

// What one selector sequence keeps between calls.
struct Sequence {
  bmp::Image image;
};

bool ReadWholeFile(void* file, std::vector<uint8_t>& bytes) {
  const uint32_t size = KernelGetFileSize(file);
  if (size == 0xFFFFFFFF || size > bmp::kLargestFile) return false;
  bytes.resize(size);
  KernelSetFilePointer(file, 0, 0);
  uint32_t read = 0;
  return KernelReadFile(file, bytes.data(), size, &read) != 0 && read == size;
}

void Describe(View record, const bmp::Image& image) {
  record.Set(kFmtMode, image.mode);
  record.Set(kFmtHeight, image.height);
  record.Set(kFmtWidth, image.width);
  record.Set(kFmtDepth, image.mode == bmp::kBitmap ? 1 : 8);
  record.Set(kFmtPlanes, image.planes);
  record.Set(kFmtHorizontalResolution, image.resolution);
  record.Set(kFmtVerticalResolution, image.resolution);
  for (int i = 0; i < 256; ++i) {
    record.Bytes(kFmtRedTable)[i] = image.palette[size_t(i) * 3];
    record.Bytes(kFmtGreenTable)[i] = image.palette[size_t(i) * 3 + 1];
    record.Bytes(kFmtBlueTable)[i] = image.palette[size_t(i) * 3 + 2];
  }
}

// Asks for (or hands over) the whole image in one transfer: interleaved
// samples, or rows of bits for a bitmap.
void RequestWholeImage(View record, bmp::Image& image) {
  record.Set(kFmtData, int64_t(reinterpret_cast<uintptr_t>(image.pixels.data())));
  record.Set(kFmtTop, 0);
  record.Set(kFmtLeft, 0);
  record.Set(kFmtBottom, image.height);
  record.Set(kFmtRight, image.width);
  record.Set(kFmtFirstPlane, 0);
  record.Set(kFmtLastPlane, image.planes - 1);
  record.Set(kFmtColumnBytes, image.planes);
  record.Set(kFmtRowBytes, image.RowBytes());
  record.Set(kFmtPlaneBytes, 1);
}

int16_t Start(int16_t selector, View record, Sequence& s) {
  void* file = record.Pointer<void>(kFmtDataFile);
  if (selector == kFormatReadBase + 1) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes)) return -39;
    const int16_t result = bmp::Decode(bytes, s.image);
    if (result != 0) return result;
    Describe(record, s.image);
    RequestWholeImage(record, s.image);
    return 0;
  }
  // Options, estimate and write: the document as the host describes it.
  bmp::Image& image = s.image;
  image.mode = int16_t(record.Get(kFmtMode));
  image.height = int32_t(record.Get(kFmtHeight));
  image.width = int32_t(record.Get(kFmtWidth));
  image.planes = image.mode == bmp::kRGB ? 3 : 1;
  image.resolution = int32_t(record.Get(kFmtHorizontalResolution));
  if (image.mode != bmp::kBitmap && image.mode != bmp::kGrey && image.mode != bmp::kIndexed &&
      image.mode != bmp::kRGB)
    return -30500;
  if (image.height <= 0 || image.width <= 0) return bmp::kDamaged;
  for (int i = 0; i < 256; ++i) {
    image.palette[size_t(i) * 3] = record.Bytes(kFmtRedTable)[i];
    image.palette[size_t(i) * 3 + 1] = record.Bytes(kFmtGreenTable)[i];
    image.palette[size_t(i) * 3 + 2] = record.Bytes(kFmtBlueTable)[i];
  }
  if (selector == kFormatEstimateBase + 1) {
    const int64_t largest = bmp::EncodedSizeLimit(image);
    record.Set(kFmtMinDataBytes, int32_t(std::min<int64_t>(largest, 0x7FFFFFFF) / 2));
    record.Set(kFmtMaxDataBytes, int32_t(std::min<int64_t>(largest, 0x7FFFFFFF)));
    return 0;
  }
  if (selector == kFormatOptionsBase + 1) return 0;  // nothing to ask
  const int64_t bytes = int64_t(image.RowBytes()) * image.height;
  if (bytes > bmp::kLargestFile) return -108;
  image.pixels.assign(size_t(bytes), 0);
  RequestWholeImage(record, image);
  return 0;
}

int16_t Continue(int16_t selector, View record, Sequence& s) {
  record.Set(kFmtData, 0);
  if (selector != kFormatWriteBase + 2) return 0;
  std::vector<uint8_t> out;
  const int16_t result = bmp::Encode(s.image, out);
  if (result != 0) return result;
  void* file = record.Pointer<void>(kFmtDataFile);
  KernelSetFilePointer(file, 0, 0);
  uint32_t written = 0;
  if (KernelWriteFile(file, out.data(), uint32_t(out.size()), &written) == 0 || written != out.size())
    return kWriteError;
  return 0;
}

// The content test: the signature and a sound header.
int16_t TestContent(View record) {
  void* file = record.Pointer<void>(kFmtDataFile);
  if (file == nullptr) return bmp::kDamaged;
  uint8_t header[bmp::kFileHeaderSize + 4] = {};
  KernelSetFilePointer(file, 0, 0);
  uint32_t read = 0;
  if (KernelReadFile(file, header, sizeof header, &read) == 0 || read != sizeof header) return bmp::kDamaged;
  return bmp::LooksLikeBMP(header, sizeof header) ? 0 : bmp::kDamaged;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void BMPFormatEntry(int16_t selector, void* parameters,
                                                                      intptr_t* data, int16_t* result) {
  View record(kFormatRecordLayout, parameters);
  if (selector == kFormatContentTest) {
    *result = TestContent(record);
    return;
  }
  if (selector < kFormatReadBase || selector > kFormatWriteBase + 3) {
    *result = -30500;
    return;
  }
  const int16_t step = int16_t((selector - 1) % 4);
  auto* s = reinterpret_cast<Sequence*>(*data);
  if (step == 0) {  // prepare
    delete s;
    s = new (std::nothrow) Sequence;
    *data = reinterpret_cast<intptr_t>(s);
    if (s == nullptr) *result = -108;
    record.Set(kFmtMaxData, 0);
    return;
  }
  if (s == nullptr) {
    *result = -30500;
    return;
  }
  switch (step) {
    case 1:
      *result = Start(selector, record, *s);
      break;
    case 2:
      *result = Continue(selector, record, *s);
      break;
    default:  // finish
      delete s;
      *data = 0;
      break;
  }
}
