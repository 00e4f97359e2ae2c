#pragma once
// Mask buffers and run buffers for the path-suite tests.
#include <cstdint>
#include <string>
#include <vector>

#include "pixels/PathSuite.h"

// A pool buffer over its own zeroed memory, with guard bytes after it that
// must never change; released when the test ends.
class TestMask {
 public:
  explicit TestMask(const LongRect& rect, ZoomPair scale = {}, void* owner = nullptr);
  ~TestMask();
  TestMask(const TestMask&) = delete;
  TestMask& operator=(const TestMask&) = delete;

  MaskBuffer* get() const { return mask_; }
  // Gives the buffer back to the pool early; answers its owner.
  void* Release();
  MaskBuffer* operator->() const { return mask_; }
  // The bit of an image pixel.
  bool Bit(int32_t v, int32_t h) const;
  void SetAll(uint8_t byte);
  // Rows of '#' and '.' over the image rectangle.
  std::string Picture(const LongRect& rect) const;
  int32_t CountSet() const;
  bool GuardsIntact() const;
  // Saves the buffer as a picture under the test output (set bits black).
  void Save(const std::string& name) const;
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  static constexpr size_t kGuard = 32;
  std::vector<uint8_t> bytes_;
  size_t size_ = 0;
  MaskBuffer* mask_ = nullptr;
};

// Saves 8-bit coverage counts up to `full` as a grey picture under the test
// output (full coverage black).
void SaveCoverage(const std::string& name, const uint8_t* counts, int32_t width, int32_t height, int full);

// Installs a zeroed run buffer for the length of a test.
class ScopedRunBuffer {
 public:
  explicit ScopedRunBuffer(int32_t length = 4096);
  ~ScopedRunBuffer();
  ScopedRunBuffer(const ScopedRunBuffer&) = delete;
  ScopedRunBuffer& operator=(const ScopedRunBuffer&) = delete;
  bool AllZero() const;

 private:
  std::vector<int16_t> runs_;
};

// Points of pixel centres, in 1/32 pixel.
inline LongPoint Centre(int32_t v, int32_t h) { return {32 * v + 16, 32 * h + 16}; }
