// The BMP format module: Windows and OS/2 bitmap files of 1, 4, 8, 16, 24
// and 32 bits per pixel (uncompressed, bit fields, and run-length coded at 4
// and 8 bits) open as bitmap, greyscale, indexed or RGB images; bitmap
// images save at 1 bit, greyscale and indexed ones at 8 bits (4 bits when
// every pixel uses one of the first 16 colours), RGB ones at 24 bits.
//
// The module reads and writes the data file through the handle its host
// puts in the record, with the file calls the program exports to it; it is
// written against the module kit alone (plugins/kit), as any author's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "plugins/bundled/BMPCodec.h"
#include "lumicrafter/LumiFormat.h"

namespace {

constexpr int16_t kWriteError = LUMI_DISK_FULL;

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

void Describe(LumiFormatRecord* record, const bmp::Image& image) {
  record->imageMode = int16_t(image.mode);
  record->height = int16_t(image.height);
  record->width = int16_t(image.width);
  record->depth = int16_t(image.mode == bmp::kBitmap ? 1 : 8);
  record->planes = int16_t(image.planes);
  record->horizontalResolution = int32_t(image.resolution);
  record->verticalResolution = int32_t(image.resolution);
  for (int i = 0; i < 256; ++i) {
    record->redTable[i] = image.palette[size_t(i) * 3];
    record->greenTable[i] = image.palette[size_t(i) * 3 + 1];
    record->blueTable[i] = image.palette[size_t(i) * 3 + 2];
  }
}

// Asks for (or hands over) the whole image in one transfer: interleaved
// samples, or rows of bits for a bitmap.
void RequestWholeImage(LumiFormatRecord* record, bmp::Image& image) {
  record->data = image.pixels.data();
  record->top = 0;
  record->left = 0;
  record->bottom = int16_t(image.height);
  record->right = int16_t(image.width);
  record->firstPlane = 0;
  record->lastPlane = int16_t(image.planes - 1);
  record->columnBytes = int16_t(image.planes);
  record->rowBytes = int32_t(image.RowBytes());
  record->planeBytes = 1;
}

int16_t Start(int16_t selector, LumiFormatRecord* record, Sequence& s) {
  void* file = record->dataFile;
  if (selector == LUMI_FORMAT_READ_START) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes)) return LUMI_END_OF_FILE;
    const int16_t result = bmp::Decode(bytes, s.image);
    if (result != 0) return result;
    Describe(record, s.image);
    RequestWholeImage(record, s.image);
    return 0;
  }
  // Options, estimate and write: the document as the host describes it.
  bmp::Image& image = s.image;
  image.mode = int16_t(record->imageMode);
  image.height = int32_t(record->height);
  image.width = int32_t(record->width);
  image.planes = image.mode == bmp::kRGB ? 3 : 1;
  image.resolution = int32_t(record->horizontalResolution);
  if (image.mode != bmp::kBitmap && image.mode != bmp::kGrey && image.mode != bmp::kIndexed &&
      image.mode != bmp::kRGB)
    return LUMI_FORMAT_HOST_ERROR;
  if (image.height <= 0 || image.width <= 0) return bmp::kDamaged;
  for (int i = 0; i < 256; ++i) {
    image.palette[size_t(i) * 3] = record->redTable[i];
    image.palette[size_t(i) * 3 + 1] = record->greenTable[i];
    image.palette[size_t(i) * 3 + 2] = record->blueTable[i];
  }
  if (selector == LUMI_FORMAT_ESTIMATE_START) {
    const int64_t largest = bmp::EncodedSizeLimit(image);
    record->minimumDataBytes = int32_t(std::min<int64_t>(largest, 0x7FFFFFFF) / 2);
    record->maximumDataBytes = int32_t(std::min<int64_t>(largest, 0x7FFFFFFF));
    return 0;
  }
  if (selector == LUMI_FORMAT_OPTIONS_START) return 0;  // nothing to ask
  const int64_t bytes = int64_t(image.RowBytes()) * image.height;
  if (bytes > bmp::kLargestFile) return LUMI_OUT_OF_MEMORY;
  image.pixels.assign(size_t(bytes), 0);
  RequestWholeImage(record, image);
  return 0;
}

int16_t Continue(int16_t selector, LumiFormatRecord* record, Sequence& s) {
  record->data = nullptr;
  if (selector != LUMI_FORMAT_WRITE_CONTINUE) return 0;
  std::vector<uint8_t> out;
  const int16_t result = bmp::Encode(s.image, out);
  if (result != 0) return result;
  void* file = record->dataFile;
  KernelSetFilePointer(file, 0, 0);
  uint32_t written = 0;
  if (KernelWriteFile(file, out.data(), uint32_t(out.size()), &written) == 0 || written != out.size())
    return kWriteError;
  return 0;
}

// The content test: the signature and a sound header.
int16_t TestContent(LumiFormatRecord* record) {
  void* file = record->dataFile;
  if (file == nullptr) return bmp::kDamaged;
  uint8_t header[bmp::kFileHeaderSize + 4] = {};
  KernelSetFilePointer(file, 0, 0);
  uint32_t read = 0;
  if (KernelReadFile(file, header, sizeof header, &read) == 0 || read != sizeof header) return bmp::kDamaged;
  return bmp::LooksLikeBMP(header, sizeof header) ? 0 : bmp::kDamaged;
}

}  // namespace

extern "C" LUMI_ENTRY(BMPFormatEntry) {
  auto* record = static_cast<LumiFormatRecord*>(parameters);
  if (selector == LUMI_FORMAT_CONTENT_TEST) {
    *result = TestContent(record);
    return;
  }
  if (selector < LUMI_FORMAT_READ_PREPARE || selector > LUMI_FORMAT_WRITE_FINISH) {
    *result = LUMI_FORMAT_HOST_ERROR;
    return;
  }
  const int16_t step = int16_t((selector - 1) % 4);
  auto* s = reinterpret_cast<Sequence*>(*data);
  if (step == 0) {  // prepare
    delete s;
    s = new (std::nothrow) Sequence;
    *data = reinterpret_cast<intptr_t>(s);
    if (s == nullptr) *result = LUMI_OUT_OF_MEMORY;
    record->maximumData = 0;
    return;
  }
  if (s == nullptr) {
    *result = LUMI_FORMAT_HOST_ERROR;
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
