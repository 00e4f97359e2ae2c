#pragma once
// A plane of 8-bit samples with a margin of context on every side, as the
// area kernels read it, for the filter, resampling and painting tests.
#include <cstdint>
#include <random>
#include <vector>

class TestPlane {
 public:
  TestPlane(int rows, int cols, int margin, uint8_t fill = 0)
      : rows_(rows), cols_(cols), margin_(margin), stride_(cols + 2 * margin),
        bytes_(size_t(rows + 2 * margin) * size_t(stride_), fill) {}

  // Every sample, margin included, drawn from a seeded generator.
  static TestPlane Random(int rows, int cols, int margin, uint32_t seed) {
    TestPlane p(rows, cols, margin);
    std::mt19937 rng(seed);
    for (uint8_t& b : p.bytes_) b = uint8_t(rng());
    return p;
  }

  // Row r, column c from the inner origin; negative values reach the margin.
  uint8_t* At(int r, int c) { return bytes_.data() + (r + margin_) * stride_ + (c + margin_); }
  const uint8_t* At(int r, int c) const {
    return bytes_.data() + (r + margin_) * stride_ + (c + margin_);
  }
  uint8_t& operator()(int r, int c) { return *At(r, c); }
  uint8_t operator()(int r, int c) const { return *At(r, c); }
  uint8_t* data() { return At(0, 0); }
  const uint8_t* data() const { return At(0, 0); }

  int16_t stride() const { return int16_t(stride_); }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int margin() const { return margin_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The inner samples only, row by row.
  std::vector<uint8_t> Inner() const {
    std::vector<uint8_t> v;
    for (int r = 0; r < rows_; ++r) v.insert(v.end(), At(r, 0), At(r, 0) + cols_);
    return v;
  }

 private:
  int rows_, cols_, margin_, stride_;
  std::vector<uint8_t> bytes_;
};
