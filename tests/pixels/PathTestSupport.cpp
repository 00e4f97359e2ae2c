/*
 * Runs the path routines on memory the tests own, so that the bytes can be read back and checked.
 * A TestMask clears its pixel bytes, puts guard bytes after them and hands the memory to
 * AcquireMaskBuffer; the buffer goes back once, through Release or the destructor. Bit, Picture
 * and Save need the mask still held, while CountSet and GuardsIntact read the bytes alone.
 */
#include "tests/pixels/PathTestSupport.h"

#include <algorithm>
#include <bit>

#include "platform/gdi/Png.h"

TestMask::TestMask(const LongRect& rect, ZoomPair scale, void* owner) {
  // Rows are padded to whole four-byte units: a width of 32 gives 63 >> 3 = 7, cut to 4 bytes, and
  // 33 gives 8.
  const int32_t rowBytes = ((rect.right - rect.left + 31) >> 3) & ~3;
  size_ = size_t(rowBytes) * size_t(rect.bottom - rect.top);
  bytes_.assign(size_ + kGuard, 0xA5);
  std::fill(bytes_.begin(), bytes_.begin() + ptrdiff_t(size_), uint8_t(0));
  path::AcquireMaskBuffer::Call(&rect, scale, bytes_.data(), owner, &mask_);
}

TestMask::~TestMask() {
  if (mask_ != nullptr) path::ReleaseMaskBuffer::Call(mask_);
}

void* TestMask::Release() {
  void* owner = path::ReleaseMaskBuffer::Call(mask_);
  // Cleared so that the destructor does not release the buffer again.
  mask_ = nullptr;
  return owner;
}

bool TestMask::Bit(int32_t v, int32_t h) const {
  const int32_t y = v - mask_->origin.v, x = h - mask_->origin.h;
  const int32_t rowBytes = mask_->pixels.rowBytes & 0x7FFF;
  // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted right by 5.
  return (bytes_[size_t(y * rowBytes + (x >> 3))] >> (7 - (x & 7))) & 1;
}

void TestMask::SetAll(uint8_t byte) { std::fill(bytes_.begin(), bytes_.begin() + ptrdiff_t(size_), byte); }

std::string TestMask::Picture(const LongRect& rect) const {
  std::string text;
  for (int32_t v = rect.top; v < rect.bottom; ++v) {
    for (int32_t h = rect.left; h < rect.right; ++h) text += Bit(v, h) ? '#' : '.';
    text += '\n';
  }
  return text;
}

int32_t TestMask::CountSet() const {
  int32_t count = 0;
  // Whole bytes are counted, so padding bits at the row ends count too when set.
  for (size_t i = 0; i < size_; ++i) count += std::popcount(bytes_[i]);
  return count;
}

bool TestMask::GuardsIntact() const {
  return std::all_of(bytes_.begin() + ptrdiff_t(size_), bytes_.end(), [](uint8_t b) { return b == 0xA5; });
}

ScopedRunBuffer::ScopedRunBuffer(int32_t length) : runs_(size_t(length), 0) {
  path::SetRunBuffer::Call(runs_.data(), length);
}

// The body runs before runs_ is destroyed, so the pointer is withdrawn while the memory still
// exists.
ScopedRunBuffer::~ScopedRunBuffer() { path::SetRunBuffer::Call(nullptr, 0); }

bool ScopedRunBuffer::AllZero() const {
  return std::all_of(runs_.begin(), runs_.end(), [](int16_t r) { return r == 0; });
}

void TestMask::Save(const std::string& name) const {
  const ShortRect& b = mask_->pixels.bounds;
  const int32_t width = b.right - b.left, height = b.bottom - b.top;
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      pixels.push_back(Bit(y + mask_->origin.v, x + mask_->origin.h) ? 0 : 0xFFFFFF);
  WritePng(std::string(LUMI_TEST_OUTPUT) + "/" + name, pixels.data(), width, height, size_t(width));
}

void SaveCoverage(const std::string& name, const uint8_t* counts, int32_t width, int32_t height, int full) {
  std::vector<uint32_t> pixels;
  for (int32_t i = 0; i < width * height; ++i) {
    // Counts above full are held to it; 8 of 16 gives 255 - 127 = 128.
    const uint32_t grey = uint32_t(255 - std::min<int>(counts[i], full) * 255 / full);
    pixels.push_back(grey * 0x010101u);
  }
  WritePng(std::string(LUMI_TEST_OUTPUT) + "/" + name, pixels.data(), width, height, size_t(width));
}
