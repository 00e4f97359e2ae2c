/*
 * Checks the `memo` routines through their `Call` entry points, first against hand-worked values
 * and then, for 1-bit areas, against slow bit-by-bit references over random shapes. Many
 * destinations live in a buffer with guard bytes, so a stray write shows up as well as a wrong
 * result. The random tests fill the destination with noise and copy it before the call, which
 * makes bits outside the area part of the comparison. Lookup tables and gradient ramps are set
 * through shared state that holds on to the caller's array, so a test sets its own before using
 * them. The last test swaps a routine cell and has to put it back for whatever runs next.
 */
#include "pixels/MemorySuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "pixels/NoiseBuffer.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

// The start-up hook is static, so it runs once per suite and not once per test. `BitAreas`
// inherits it, so a full run calls it again for that suite.
class MemorySuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

// A buffer with guard bytes on both sides that must never change.
class Guarded {
 public:
  // A stray write is noticed up to 16 bytes beyond either end, provided that it stores something
  // other than 0xA5.
  static constexpr size_t kGuard = 16;
  // The whole vector starts as 0xA5 and then the middle `size` bytes are overwritten with `fill`,
  // which leaves the two guards as they were.
  explicit Guarded(size_t size, uint8_t fill = 0) : bytes_(size + 2 * kGuard, 0xA5) {
    std::fill(data(), data() + size, fill);
  }
  // Index 0 is the first byte after the front guard. Neither this nor `operator[]` checks bounds,
  // so a test must keep its own indexes below `size`.
  uint8_t* data() { return bytes_.data() + kGuard; }
  uint8_t& operator[](size_t i) { return data()[i]; }
  bool GuardsIntact() const {
    auto intact = [](auto first, auto last) {
      return std::all_of(first, last, [](uint8_t b) { return b == 0xA5; });
    };
    // The checked ranges are the first and last 16 bytes of the vector; the payload between them
    // is left to the test's own expectations.
    return intact(bytes_.begin(), bytes_.begin() + kGuard) &&
           intact(bytes_.end() - kGuard, bytes_.end());
  }

 private:
  std::vector<uint8_t> bytes_;
};

TEST_F(MemorySuite, FillWritesExactlyItsRun) {
  Guarded b(8, 0);
  // The run is one byte shorter than the buffer, so `b[7]` shows an overrun by one before the
  // guards come into play.
  memo::FillBytes::Call(b.data(), 7, 171);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b[i], 171);
  EXPECT_EQ(b[7], 0);
  // Counts of 0 and -1 must both write nothing, so `b[0]` keeps 171 from the first fill.
  memo::FillBytes::Call(b.data(), 0, 1);
  memo::FillBytes::Call(b.data(), -1, 1);
  EXPECT_EQ(b[0], 171);
  EXPECT_TRUE(b.GuardsIntact());

  Guarded words(12, 0);
  // The count is in groups of four bytes: two groups from offset 1 cover bytes 1 to 8, and bytes 0
  // and 9 to 11 stay 0.
  memo::FillLongs::Call(words.data() + 1, 2, 1, 2, 3, 4);  // unaligned
  const uint8_t expected[12] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0};
  EXPECT_TRUE(std::equal(expected, expected + 12, words.data()));
  EXPECT_TRUE(words.GuardsIntact());
}

TEST_F(MemorySuite, AreaRoutinesKeepToTheirColumns) {
  // A 3 x 4 area inside rows of 6: the last two columns must not change.
  Guarded a(18, 9), b(18, 7);
  for (int i = 0; i < 18; ++i) a[i] = uint8_t(i);
  // The copy comes before the inversion, so `b` receives the original values. The two trailing
  // arguments are the row strides of source and destination.
  memo::CopyArea::Call(a.data(), b.data(), 3, 4, 6, 6);
  memo::InvertArea::Call(a.data(), 3, 4, 6);
  // Starting two bytes in with a width of 2 overwrites columns 2 and 3, half of what was just
  // inverted. In row 1, `a` then reads 249, 248, 50, 50, 10, 11.
  memo::FillArea::Call(a.data() + 2, 3, 2, 6, 50);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) {
      const int i = r * 6 + c;
      EXPECT_EQ(b[i], c < 4 ? i : 7) << i;
      EXPECT_EQ(a[i], c < 2 ? 255 - i : c < 4 ? 50 : i) << i;
    }
  // Swaps columns 0 and 1. Cell 6 (row 1, column 0) held 249 in `a` and 6 in `b`, and the two
  // trade places.
  memo::SwapArea::Call(a.data(), b.data(), 3, 2, 6, 6);
  EXPECT_EQ(a[6], 6);
  EXPECT_EQ(b[6], 255 - 6);
  EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());

  Guarded strided(20, 0);
  // The arguments after the pointer are rows, columns, row step, column step and value. The last
  // cell is 1 * 10 + 2 * 3 = 16.
  memo::FillStrided::Call(strided.data(), 2, 3, 10, 3, 4);  // cells 0, 3, 6 of two rows
  EXPECT_EQ(std::count(strided.data(), strided.data() + 20, 4), 6);
  EXPECT_EQ(strided[16], 4);
  Guarded copied(6, 0);
  // Reads with steps 10 and 3 and writes with steps 3 and 1, so the six scattered cells end up
  // packed together and fill `copied`.
  memo::CopyStrided::Call(strided.data(), copied.data(), 2, 3, 10, 3, 3, 1);
  EXPECT_EQ(std::count(copied.data(), copied.data() + 6, 4), 6);
  EXPECT_TRUE(strided.GuardsIntact() && copied.GuardsIntact());
}

TEST_F(MemorySuite, ForwardCopyRepeatsAnOverlappedSource) {
  uint8_t run[10] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0};
  // The copy must run upwards one byte at a time in effect: byte 6 is read from byte 3, which this
  // same call has already set to 1. A copy that preserved the overlapped source, as `memmove`
  // does, would leave bytes 6 to 9 at 0.
  memo::CopyBytes::Call(run, run + 3, 7);
  const uint8_t repeated[10] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1};
  EXPECT_TRUE(std::equal(run, run + 10, repeated));
  uint8_t back[6] = {0, 0, 5, 6, 7, 8};
  // With the destination below the source, an upward copy reads each byte before overwriting it,
  // so the data simply moves.
  memo::CopyBytes::Call(back + 2, back, 4);
  const uint8_t moved[6] = {5, 6, 7, 8, 7, 8};
  EXPECT_TRUE(std::equal(back, back + 6, moved));
}

TEST_F(MemorySuite, UniformAndEqualityPredicates) {
  // Rows each uniform, with different values.
  uint8_t striped[12] = {1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1, 0};
  // The result is the common byte value, or -1 when the bytes differ. The 0 in column 3 lies
  // outside the width of 3 and must not count.
  EXPECT_EQ(memo::UniformArea::Call(striped, 3, 3, 4), -1);
  EXPECT_EQ(memo::UniformArea::Call(striped, 1, 3, 4), 1);
  // An empty area gives 0, the same answer as an area full of zeros, so a caller who must tell
  // them apart has to check the size.
  EXPECT_EQ(memo::UniformArea::Call(striped, 0, 3, 4), 0);
  EXPECT_EQ(memo::UniformByte::Call(striped, 0), 0);
  EXPECT_EQ(memo::UniformByte::Call(striped + 4, 3), 2);
  uint8_t same[12] = {};
  std::fill(same, same + 12, 200);
  EXPECT_EQ(memo::UniformArea::Call(same, 3, 4, 4), 200);
  // A long area is looked at a block at a time: one byte off anywhere counts.
  std::vector<uint8_t> plain(1000, 9);
  EXPECT_EQ(memo::UniformByte::Call(plain.data(), 1000), 9);
  // The positions sit on both sides of multiples of 256 and close to both ends, where an error at
  // a block edge or in the tail would show.
  for (size_t at : {size_t(1), size_t(255), size_t(256), size_t(257), size_t(513), size_t(998), size_t(999)}) {
    std::vector<uint8_t> area(1000, 9);
    area[at] = 10;
    EXPECT_EQ(memo::UniformByte::Call(area.data(), 1000), -1) << at;
  }

  std::vector<uint8_t> run(1000, 7);
  EXPECT_TRUE(memo::BytesAllEqual::Call(run.data(), 1000, 7));
  run[999] = 8;
  EXPECT_FALSE(memo::BytesAllEqual::Call(run.data(), 1000, 7));
  // Stopping at 999 leaves out the changed last byte, so the answer turns true again.
  EXPECT_TRUE(memo::BytesAllEqual::Call(run.data(), 999, 7));
  // Nothing to compare counts as equal, whatever the value; the zero-width area below follows the
  // same rule.
  EXPECT_TRUE(memo::BytesAllEqual::Call(run.data(), 0, 9));
  EXPECT_TRUE(memo::AreaAllEqual::Call(striped, 3, 0, 4, 9));
  EXPECT_FALSE(memo::AreaAllEqual::Call(striped, 3, 3, 4, 1));
  EXPECT_TRUE(memo::AreaAllEqual::Call(striped, 1, 3, 4, 1));

  // Offset 8 is row 2, which repeats row 0 (1, 1, 1), while offset 4 is row 1, which holds 2s.
  EXPECT_TRUE(memo::AreasEqual::Call(striped, striped + 8, 1, 3, 4, 4));
  EXPECT_FALSE(memo::AreasEqual::Call(striped, striped + 4, 1, 3, 4, 4));
  EXPECT_TRUE(memo::AreasEqual::Call(striped, same, 0, 3, 4, 4));
  EXPECT_EQ(memo::PeekByte::Call(same), 200);
}

TEST_F(MemorySuite, BoundsOfDifferingBytes) {
  uint8_t area[4 * 5];
  std::fill(area, area + 20, 255);
  ShortRect r{};
  memo::FindValueBounds::Call(area, 4, 5, 5, 255, &r);
  // When no byte differs, the result is an inverted rectangle: top and left hold the row and
  // column counts, bottom and right hold 0.
  EXPECT_EQ(r, (ShortRect{4, 5, 0, 0}));
  // The flag chooses the background to compare with: true stands for 255 and false for 0.
  memo::FindAreaBounds::Call(area, 4, 5, 5, true, &r);
  EXPECT_EQ(r, (ShortRect{4, 5, 0, 0}));
  area[1 * 5 + 3] = 0;
  area[2 * 5 + 1] = 17;
  memo::FindAreaBounds::Call(area, 4, 5, 5, true, &r);
  // The changed bytes are at row 1, column 3 and row 2, column 1. Bottom and right are exclusive,
  // hence 3 and 4.
  EXPECT_EQ(r, (ShortRect{1, 1, 3, 4}));
  memo::FindAreaBounds::Call(area, 4, 5, 5, false, &r);  // nearly all differ from 0
  EXPECT_EQ(r, (ShortRect{0, 0, 4, 5}));
  // A value outside the byte range must not be cut down to 8 bits: 300 would become 44. Every byte
  // differs from 300, so the bounds are the whole area.
  memo::FindValueBounds::Call(area, 4, 5, 5, 300, &r);  // nothing equals 300
  EXPECT_EQ(r, (ShortRect{0, 0, 4, 5}));
}

TEST_F(MemorySuite, MappingAndSums) {
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i / 2);
  memo::SetLookupTable::Call(table);
  uint8_t source[2 * 8], destination[2 * 8] = {};
  // The values run from 240 to 255 without wrapping, so the lookups hit the top end of the table.
  std::iota(source, source + 16, 240);
  memo::MapArea::Call(source, destination, 2, 5, 8, 8);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(destination[r * 8 + c], c < 5 ? source[r * 8 + c] / 2 : 0);

  // Long runs, also after the table's contents change in place.
  uint8_t changing[256];
  // The table is set before it has contents and is not set again between passes, so `MapBytes`
  // must see the array as it stands at each call and not an earlier copy.
  memo::SetLookupTable::Call(changing);
  std::vector<uint8_t> longSource(70001), longDestination(70001);
  // The `i / 256` term shifts the pattern by one every 256 bytes, so neighbouring blocks of 256 do
  // not hold the same data.
  for (size_t i = 0; i < longSource.size(); ++i) longSource[i] = uint8_t(i * 7 + i / 256);
  for (int pass = 0; pass < 3; ++pass) {
    // The multipliers 3, 5 and 7 are odd, so each pass gives 256 distinct entries and a lookup at
    // a wrong index cannot return the right byte by chance.
    for (int i = 0; i < 256; ++i) changing[i] = uint8_t(i * (2 * pass + 3) + pass);
    for (int32_t count : {70001, 2000, 65536}) {
      memo::MapBytes::Call(longSource.data(), longDestination.data(), count);
      for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(longDestination[i], changing[longSource[i]]) << pass << " " << count << " " << i;
    }
  }

  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(memo::SumArea::Call(bytes, 2, 2, 3), 1u + 2 + 4 + 5);
  // Each byte is halved by the table passed in the call, with rounding down, so 1 to 6 become 0,
  // 1, 1, 2, 2, 3 and the sum is 9.
  EXPECT_EQ(memo::SumMappedArea::Call(bytes, 2, 3, 3, table), 0u + 1 + 1 + 2 + 2 + 3);
  EXPECT_EQ(memo::SumStrided::Call(bytes, 2, 2, 2, 1), 1u + 3 + 2 + 4);
  uint8_t bits[2] = {0xF0, 0x0F};
  // Clear bits count 255 and set bits 0. From bit 2, six bits of 0xF0 hold four clear ones and six
  // bits of 0x0F hold two, giving 1530.
  EXPECT_EQ(memo::SumBitArea::Call(bits, 2, 6, 1, 2), 255u * (4 + 2));
}

TEST_F(MemorySuite, BitSearches) {
  const uint8_t bits[4] = {0x00, 0x10, 0xFF, 0xF0};  // bit 11 set, then 16-27 set
  EXPECT_EQ(memo::FindSetBit::Call(bits, 0, 20), 11);
  EXPECT_EQ(memo::FindSetBit::Call(bits, 3, 8), -1);  // set bit exactly at offset + count
  // Results are relative to the starting offset: bit 11 seen from offset 3 is 8. One bit less of
  // count, as above, just misses it.
  EXPECT_EQ(memo::FindSetBit::Call(bits, 3, 9), 8);
  EXPECT_EQ(memo::FindSetBit::Call(bits, 12, 0), -1);
  // Bits 16 to 27 are set, so the run is 12 long. With a count of exactly 12 no clear bit is met
  // and the answer is -1 instead of 12; a count of 0 does the same.
  EXPECT_EQ(memo::SetBitRunLength::Call(bits, 16, 16), 12);
  EXPECT_EQ(memo::SetBitRunLength::Call(bits, 16, 12), -1);  // all set
  EXPECT_EQ(memo::SetBitRunLength::Call(bits, 0, 0), -1);
  EXPECT_EQ(memo::SetBitRunLength::Call(bits, 0, 5), 0);

  // Bit 9 is the second bit from the top of byte 1, mask 0x40. The first call reports it and
  // clears it, so the second finds nothing.
  uint8_t flags[2] = {0x00, 0x40};
  EXPECT_TRUE(memo::TestAndClearBit::Call(flags, 9));
  EXPECT_FALSE(memo::TestAndClearBit::Call(flags, 9));
  EXPECT_EQ(flags[1], 0);
}

TEST_F(MemorySuite, ReplicateTileRepeatsTheCornerWithinTheArea) {
  // A 2 x 3 tile repeated over 5 x 7 inside rows of 9.
  Guarded area(4 * 9 + 7, 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) area[r * 9 + c] = uint8_t(10 * r + c + 1);
  for (int r = 0; r < 4; ++r) area[r * 9 + 8] = 99;  // beyond the area
  memo::ReplicateTile::Call(area.data(), 5, 7, 2, 3, 9);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) EXPECT_EQ(area[r * 9 + c], 10 * (r % 2) + c % 3 + 1) << r << c;
    if (r < 4) {
      EXPECT_EQ(area[r * 9 + 8], 99);
    }
  }
  EXPECT_TRUE(area.GuardsIntact());
}

// Maps 0 to 4096 onto 0 to 255, rounding down: 1024 gives 63. Ramps hold 4097 entries because
// index 4096 is itself used.
uint8_t LinearRamp(int index) { return uint8_t(index * 255 / 4096); }

TEST_F(MemorySuite, LinearGradientFollowsTheRamp) {
  std::vector<uint8_t> ramp8(4097);
  for (int i = 0; i <= 4096; ++i) ramp8[i] = LinearRamp(i);
  memo::SetGradientRamp8::Call(ramp8.data());

  // Coincident points: every pixel takes entry 0.
  Guarded area(3 * 4, 77);
  // The ramp is changed after it was set, and the gradient must show the new value. It goes back
  // to 0 afterwards for the horizontal case.
  ramp8[0] = 42;
  memo::LinearGradient8::Call(area.data(), 1, 1, 1, 1, 3, 4, 4);
  EXPECT_TRUE(std::all_of(area.data(), area.data() + 12, [](uint8_t b) { return b == 42; }));
  ramp8[0] = 0;

  // Horizontal from column 2 to column 10 over 13 columns.
  Guarded row(13);
  memo::LinearGradient8::Call(row.data(), 0, 2, 0, 10, 1, 13, 13);
  for (int x = 0; x < 13; ++x) {
    // Columns up to 2 take entry 0 and columns from 10 take entry 4096. Between them the
    // projection is divided by the squared length 64, with 32 added to round to nearest: x = 6
    // gives (4 * 8 * 4096 + 32) / 64 = 2048.
    const int index = x <= 2 ? 0 : x >= 10 ? 4096 : ((x - 2) * 8 * 4096 + 32) / 64;
    EXPECT_EQ(row[x], LinearRamp(index)) << x;
  }
  EXPECT_TRUE(area.GuardsIntact() && row.GuardsIntact());
}

TEST_F(MemorySuite, RadialGradientsAroundTheCentre) {
  std::vector<uint8_t> ramp8(4097);
  std::vector<uint16_t> ramp16(4097);
  for (int i = 0; i <= 4096; ++i) {
    ramp8[i] = LinearRamp(i);
    // The low byte is 0, so adding a noise byte of at most 255 cannot carry into the high byte.
    // The 16-bit results below therefore equal the 8-bit ramp values.
    ramp16[i] = uint16_t(LinearRamp(i) << 8);
  }
  memo::SetGradientRamp8::Call(ramp8.data());
  memo::SetGradientRamp16::Call(ramp16.data());

  Guarded disc(9 * 9);
  // The fourth argument is the radius squared, 16, for a circle of radius 4 centred on row 4,
  // column 4. An inside pixel's index is the square root of its squared distance scaled by 2^24 /
  // 16.
  memo::RadialGradient8::Call(disc.data(), 4, 4, 16, 9, 9, 9);
  EXPECT_EQ(disc[4 * 9 + 4], LinearRamp(0));
  EXPECT_EQ(disc[4 * 9 + 5], LinearRamp(1024));  // sqrt(2^24 / 16)
  EXPECT_EQ(disc[5 * 9 + 6], LinearRamp(2289));  // sqrt(5 x 2^24 / 16) = 2289.7
  EXPECT_EQ(disc[4 * 9 + 8], LinearRamp(4096));  // on the circle: outside
  EXPECT_EQ(disc[0], LinearRamp(4096));

  // The 16-bit form counts the circle itself as inside and adds noise.
  InstallNoiseBuffer();
  const uint8_t* noise = CurrentNoiseBuffer().base;
  Guarded dithered(9 * 9);
  memo::RadialGradient16::Call(dithered.data(), 4, 4, 16, 9, 9, 9);
  EXPECT_EQ(dithered[4 * 9 + 4], (ramp16[0] + noise[4 * 9 + 4]) >> 8);
  EXPECT_EQ(dithered[4 * 9 + 8], (ramp16[4096] + noise[4 * 9 + 8]) >> 8);
  EXPECT_EQ(dithered[4 * 9 + 7], (ramp16[3072] + noise[4 * 9 + 7]) >> 8);  // sqrt(9 x 2^20)
  EXPECT_EQ(dithered[5 * 9 + 6], (ramp16[2289] + noise[5 * 9 + 6]) >> 8);

  // A radius of 0 leaves nothing inside, not even the centre.
  memo::RadialGradient16::Call(dithered.data(), 4, 4, 0, 9, 9, 9);
  EXPECT_EQ(dithered[4 * 9 + 4], ramp16[4096] >> 8);
  EXPECT_TRUE(disc.GuardsIntact() && dithered.GuardsIntact());
}

TEST_F(MemorySuite, LinearGradient16TakesOneNoiseBytePerPixel) {
  std::vector<uint16_t> ramp16(4097);
  // These entries have varied low bytes, so the noise does change some pixels. The largest sum,
  // 61440 + 255, still fits in 16 bits.
  for (int i = 0; i <= 4096; ++i) ramp16[i] = uint16_t(i * 15);
  memo::SetGradientRamp16::Call(ramp16.data());
  InstallNoiseBuffer();
  const uint8_t* noise = CurrentNoiseBuffer().base;
  // A row wider than the buffer's slack, twice: it wraps inside the row.
  const int width = 9000;
  Guarded area(2 * width);
  memo::LinearGradient16::Call(area.data(), 0, 0, 0, 9000, 2, int16_t(width), width);
  size_t n = 0;
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < width; ++x, ++n) {
      // The expected noise position steps back from 16384 to 4103. Row 0 ends at 9000, so the step
      // falls in row 1 at x = 7384.
      if (n == 16384) n -= 12281;
      const int64_t m = int64_t(9000) * x, length = int64_t(9000) * 9000;
      // The squared length is shifted down until it fits in 16 bits: 81000000 needs a shift of 11
      // and becomes 39550.
      int shift = 0;
      while ((length >> shift) > 65535) ++shift;
      const int64_t h = length >> shift;
      // The numerator is scaled by 4096 and by the same shift as the divisor, here a net left
      // shift of 1. At x = 4500 that gives 81000000, and (81000000 + 19775) / 39550 = 2048, the
      // middle of the ramp.
      const int64_t scaled = shift < 12 ? m << (12 - shift) : m >> (shift - 12);
      const int i = m <= 0 ? 0 : m >= length ? 4096 : int((scaled + h / 2) / h);
      ASSERT_EQ(area[r * width + x], (ramp16[i] + noise[n]) >> 8) << r << " " << x;
    }
    // The position carries over from row to row, and a row that ends above 12281 moves it back
    // before the next one starts.
    if (n > 12281) n -= 12281;
  }
  EXPECT_TRUE(area.GuardsIntact());
}

// ---- 1-bit areas against a bit-by-bit reference ---------------------------

bool Bit(const uint8_t* p, int bit) { return (p[bit >> 3] >> (7 - (bit & 7))) & 1; }
// Bit 0 is the highest bit of byte 0, so bit 10 is mask 0x20 in byte 1. The other seven bits of
// the byte keep their values, which the references depend on.
void SetBit(uint8_t* p, int bit, bool v) {
  const uint8_t m = uint8_t(0x80 >> (bit & 7));
  p[bit >> 3] = v ? uint8_t(p[bit >> 3] | m) : uint8_t(p[bit >> 3] & ~m);
}

// A small generator with fixed arithmetic, so a failing trial number can be reproduced. Adding or
// removing a draw changes all the later shapes in that test.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    // The low 8 bits are dropped because, modulo a power of two, the low bits of such a generator
    // repeat after very few steps.
    return state >> 8;
  }
  // Both ends are included, so `Range(0, 7)` can return 8 different values. `high` must not be
  // below `low`.
  int Range(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }
  void Fill(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(Next());
  }
};

// One trial's shape: rows of `stride` bytes holding `width` bits from `offset`.
struct BitShape {
  int rows, width, offset, stride;
  size_t Bytes() const { return size_t(rows) * stride; }
  // A negative `offset` means draw one at random. Inside this struct the plain name `Random` is
  // this function, so the generator type needs the leading `::`.
  static BitShape Random(::Random& random, int offset = -1) {
    BitShape s;
    s.rows = random.Range(1, 3);
    s.width = random.Range(1, 200);
    s.offset = offset >= 0 ? offset : random.Range(0, 7);
    // The smallest row that holds the bits, plus up to two spare bytes. Offset 3 and width 10 need
    // (3 + 10 + 7) / 8 = 2 bytes.
    s.stride = (s.offset + s.width + 7) / 8 + random.Range(0, 2);
    return s;
  }
};

// A new fixture object is made for each test, so each one starts from the same seed and does not
// depend on which tests ran before it.
class BitAreas : public MemorySuite {
 protected:
  ::Random random_{12345};
};

TEST_F(BitAreas, CopyBitAreaMatchesReference) {
  for (int trial = 0; trial < 3000; ++trial) {
    const BitShape from = BitShape::Random(random_);
    BitShape to = BitShape::Random(random_);
    to.width = from.width;
    to.rows = from.rows;
    // The stride drawn with the shape belonged to another width, so it is worked out again;
    // otherwise a row could be too short for its bits.
    to.stride = (to.offset + to.width + 7) / 8 + random_.Range(0, 2);
    // The source ends exactly at the last byte of its span, so a read past
    // it is caught by the address sanitizer.
    const size_t sourceBytes = size_t(from.rows - 1) * from.stride + (from.offset + from.width + 7) / 8;
    std::vector<uint8_t> source(sourceBytes);
    random_.Fill(source.data(), sourceBytes);
    Guarded actual(to.Bytes());
    random_.Fill(actual.data(), to.Bytes());
    // Taken after the random fill, so bits before the offset, after the width and in the spare
    // bytes must also survive the call.
    std::vector<uint8_t> expected(actual.data(), actual.data() + to.Bytes());
    for (int r = 0; r < from.rows; ++r)
      for (int x = 0; x < from.width; ++x)
        SetBit(&expected[r * to.stride], to.offset + x, Bit(&source[r * from.stride], from.offset + x));
    memo::CopyBitArea::Call(source.data(), actual.data(), int16_t(from.rows), int16_t(from.width),
                            int16_t(from.offset), int16_t(to.offset), from.stride, to.stride);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual.data()))
        << "trial " << trial << " width " << from.width << " offsets " << from.offset << "/" << to.offset;
    ASSERT_TRUE(actual.GuardsIntact());
  }
}

TEST_F(BitAreas, CopyBitAreaWithOffsetsThreeAndFive) {
  uint8_t source[3] = {0xFF, 0xFF, 0xFF};
  uint8_t destination[3] = {0x00, 0x00, 0x00};
  memo::CopyBitArea::Call(source, destination, 1, 10, 3, 5, 3, 3);
  EXPECT_EQ(destination[0], 0x07);  // bits 5-7
  EXPECT_EQ(destination[1], 0xFE);  // bits 8-14
  EXPECT_EQ(destination[2], 0x00);
}

// Runs one in-place routine on a guarded buffer and its reference on a copy.
template <class Routine, class Reference>
void CompareInPlace(::Random& random, Routine routine, Reference reference) {
  for (int trial = 0; trial < 1500; ++trial) {
    const BitShape s = BitShape::Random(random);
    Guarded actual(s.Bytes());
    random.Fill(actual.data(), s.Bytes());
    std::vector<uint8_t> expected(actual.data(), actual.data() + s.Bytes());
    reference(expected.data(), s);
    routine(actual.data(), s);
    // A failed assertion here returns from this helper alone; the calling test goes on to its next
    // routine.
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual.data()))
        << "trial " << trial << " width " << s.width << " offset " << s.offset << " rows " << s.rows;
    ASSERT_TRUE(actual.GuardsIntact());
  }
}

TEST_F(BitAreas, InPlaceRoutinesMatchReference) {
  using Shape = const BitShape&;
  CompareInPlace(
      random_,
      [](uint8_t* p, Shape s) { memo::ClearBitArea::Call(p, s.rows, s.width, s.offset, s.stride); },
      [](uint8_t* p, Shape s) {
        for (int r = 0; r < s.rows; ++r)
          for (int x = 0; x < s.width; ++x) SetBit(p + r * s.stride, s.offset + x, false);
      });
  CompareInPlace(
      random_,
      [](uint8_t* p, Shape s) { memo::InvertBitArea::Call(p, s.rows, s.width, s.offset, s.stride); },
      [](uint8_t* p, Shape s) {
        for (int r = 0; r < s.rows; ++r)
          for (int x = 0; x < s.width; ++x)
            SetBit(p + r * s.stride, s.offset + x, !Bit(p + r * s.stride, s.offset + x));
      });
  CompareInPlace(
      random_,
      [](uint8_t* p, Shape s) { memo::MirrorBitRows::Call(p, s.rows, s.width, s.offset, s.stride); },
      [](uint8_t* p, Shape s) {
        for (int r = 0; r < s.rows; ++r) {
          // The row is read out in full before anything is written, since writing in place would
          // destroy the bits needed for the other half.
          std::vector<bool> bits;
          for (int x = 0; x < s.width; ++x) bits.push_back(Bit(p + r * s.stride, s.offset + x));
          for (int x = 0; x < s.width; ++x) SetBit(p + r * s.stride, s.offset + x, bits[s.width - 1 - x]);
        }
      });
  CompareInPlace(
      random_,
      [](uint8_t* p, Shape s) { memo::FlipBitArea::Call(p, s.rows, s.width, s.offset, s.stride); },
      [](uint8_t* p, Shape s) {
        // Half the row count, rounded down, is enough because each step swaps a pair. With three
        // rows the middle one stays, and a single row is unchanged.
        for (int r = 0; r < s.rows / 2; ++r)
          for (int x = 0; x < s.width; ++x) {
            uint8_t* a = p + r * s.stride;
            uint8_t* b = p + (s.rows - 1 - r) * s.stride;
            const bool t = Bit(a, s.offset + x);
            SetBit(a, s.offset + x, Bit(b, s.offset + x));
            SetBit(b, s.offset + x, t);
          }
      });
}

TEST_F(BitAreas, SearchesAndSumsMatchReference) {
  for (int trial = 0; trial < 1500; ++trial) {
    const BitShape s = BitShape::Random(random_);
    std::vector<uint8_t> bits(s.Bytes());
    random_.Fill(bits.data(), bits.size());
    // Sparse and dense rows both occur.
    if (trial % 3 == 0) std::fill(bits.begin(), bits.end(), uint8_t(random_.Next() % 2 ? 0 : 0xFF));
    // After a flat fill of all 0 or all 1, one bit of the first row is set on odd trials and
    // cleared on even ones. That yields long runs with a single exception, and also rows with
    // none, which reach the -1 results.
    if (trial % 3 == 0) SetBit(bits.data(), s.offset + random_.Range(0, s.width - 1), trial % 2);
    // `firstSet` and `run` describe the first row and count from the offset, while `clear` covers
    // all the rows.
    int firstSet = -1, run = 0, clear = 0;
    for (int x = 0; x < s.width; ++x)
      if (Bit(bits.data(), s.offset + x)) {
        if (firstSet < 0) firstSet = x;
      }
    while (run < s.width && Bit(bits.data(), s.offset + run)) ++run;
    for (int r = 0; r < s.rows; ++r)
      for (int x = 0; x < s.width; ++x) clear += !Bit(bits.data() + r * s.stride, s.offset + x);
    ASSERT_EQ(memo::FindSetBit::Call(bits.data(), int16_t(s.offset), int16_t(s.width)), firstSet);
    ASSERT_EQ(memo::SetBitRunLength::Call(bits.data(), int16_t(s.offset), int16_t(s.width)),
              run == s.width ? -1 : run);
    // The stride comes before the offset here, unlike in the other bit-area calls. The total can
    // reach 255 * 600 = 153000, more than 16 bits hold.
    ASSERT_EQ(memo::SumBitArea::Call(bits.data(), int16_t(s.rows), int16_t(s.width),
                                     int16_t(s.stride), int16_t(s.offset)),
              uint32_t(255 * clear));
  }
}

TEST_F(BitAreas, ConversionsToAndFromBytesMatchReference) {
  for (int trial = 0; trial < 1500; ++trial) {
    const BitShape s = BitShape::Random(random_);
    const int byteStride = s.width + random_.Range(0, 3);
    std::vector<uint8_t> bits(s.Bytes());
    random_.Fill(bits.data(), bits.size());
    Guarded bytes(size_t(s.rows) * byteStride);
    random_.Fill(bytes.data(), size_t(s.rows) * byteStride);
    // The copy includes up to three spare bytes per row, which the conversion must leave alone.
    std::vector<uint8_t> expectedBytes(bytes.data(), bytes.data() + size_t(s.rows) * byteStride);
    for (int r = 0; r < s.rows; ++r)
      for (int x = 0; x < s.width; ++x)
        expectedBytes[r * byteStride + x] = Bit(&bits[r * s.stride], s.offset + x) ? 0 : 255;
    memo::BitsToBytes::Call(bits.data(), bytes.data(), s.rows, s.width, s.offset, s.stride, byteStride);
    ASSERT_TRUE(std::equal(expectedBytes.begin(), expectedBytes.end(), bytes.data())) << trial;
    ASSERT_TRUE(bytes.GuardsIntact());

    // Back again, over bits that start scrambled: the round trip restores them.
    Guarded back(s.Bytes());
    random_.Fill(back.data(), s.Bytes());
    std::vector<uint8_t> expectedBits(back.data(), back.data() + s.Bytes());
    for (int r = 0; r < s.rows; ++r)
      for (int x = 0; x < s.width; ++x)
        SetBit(&expectedBits[r * s.stride], s.offset + x, Bit(&bits[r * s.stride], s.offset + x));
    // Strides are given source first, so the byte stride precedes the bit stride, the reverse of
    // the call above.
    memo::BytesToBits::Call(bytes.data(), back.data(), s.rows, s.width, s.offset, byteStride, s.stride);
    ASSERT_TRUE(std::equal(expectedBits.begin(), expectedBits.end(), back.data())) << trial;
    ASSERT_TRUE(back.GuardsIntact());
  }
  // Bytes below 128 give set bits.
  const uint8_t grey[4] = {0, 127, 128, 255};
  // Four pixels replace the high half of the byte with 1100, and the low half must keep its 1111,
  // hence 0xCF.
  uint8_t packed = 0x0F;
  memo::BytesToBits::Call(grey, &packed, 1, 4, 0, 4, 1);
  EXPECT_EQ(packed, 0xCF);
}

TEST_F(BitAreas, TransposeMatchesReference) {
  for (int trial = 0; trial < 800; ++trial) {
    const int rows = random_.Range(1, 40), columns = random_.Range(1, 40);
    const int sourceOffset = random_.Range(0, 7), destinationOffset = random_.Range(0, 7);
    // The source has `columns` rows of `rows` bits.
    const int sourceStride = (sourceOffset + rows + 7) / 8 + random_.Range(0, 1);
    // The destination has the shape turned round: `rows` rows of `columns` bits each, so the two
    // strides are computed from different widths.
    const int destinationStride = (destinationOffset + columns + 7) / 8 + random_.Range(0, 1);
    std::vector<uint8_t> source(size_t(columns) * sourceStride);
    random_.Fill(source.data(), source.size());
    Guarded actual(size_t(rows) * destinationStride);
    random_.Fill(actual.data(), size_t(rows) * destinationStride);
    std::vector<uint8_t> expected(actual.data(), actual.data() + size_t(rows) * destinationStride);
    // Bit `j` of destination row `i` comes from bit `i` of source row `j`, each counted from its
    // own offset.
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j)
        SetBit(&expected[i * destinationStride], destinationOffset + j,
               Bit(&source[j * sourceStride], sourceOffset + i));
    memo::TransposeBits::Call(source.data(), actual.data(), rows, columns, sourceOffset,
                              destinationOffset, sourceStride, destinationStride);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual.data())) << trial;
    ASSERT_TRUE(actual.GuardsIntact());
  }
}

TEST_F(BitAreas, ReplicateBitTileMatchesReference) {
  for (int trial = 0; trial < 800; ++trial) {
    BitShape s = BitShape::Random(random_);
    // The row count can be redrawn without touching the stride, which depends on offset and width
    // alone. More rows leave room for the tile to repeat downwards.
    s.rows = random_.Range(1, 12);
    const int tileRows = random_.Range(1, s.rows), tileColumns = random_.Range(1, s.width);
    Guarded actual(s.Bytes());
    random_.Fill(actual.data(), s.Bytes());
    std::vector<uint8_t> expected(actual.data(), actual.data() + s.Bytes());
    // The reference can work in place because a bit inside the tile is written with its own value,
    // so the tile stays intact whatever the order.
    for (int r = 0; r < s.rows; ++r)
      for (int x = 0; x < s.width; ++x)
        SetBit(&expected[r * s.stride], s.offset + x,
               Bit(&expected[(r % tileRows) * s.stride], s.offset + x % tileColumns));
    memo::ReplicateBitTile::Call(actual.data(), s.offset, s.rows, s.width, tileRows, tileColumns,
                                 s.stride);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual.data())) << trial;
    ASSERT_TRUE(actual.GuardsIntact());
  }
}

// The counter is global because the replacement is installed as a plain function, which has no
// object to keep it in.
int gRowCalls = 0;
void CountingFill(uint8_t* destination, int32_t count, uint8_t value) {
  ++gRowCalls;
  std::fill(destination, destination + count, value);
}

TEST_F(MemorySuite, AreaFormsCallTheirRunCellOncePerRowOrOnceWhenContiguous) {
  // Keeps a copy of the cell so that the real routine can be put back, which is done before the
  // expectations are evaluated.
  const RoutineCell saved = memo::FillBytes::Cell();
  memo::FillBytes::Install(&CountingFill);
  uint8_t area[24] = {};
  // The width of 4 is less than the stride of 8, so the rows are separate runs and the replacement
  // is called three times.
  memo::FillArea::Call(area, 3, 4, 8, 1);
  const int perRow = gRowCalls;
  // Here width equals stride, so the three rows form one run of 24 bytes and add a single call,
  // bringing the total to 4.
  memo::FillArea::Call(area, 3, 8, 8, 2);
  memo::FillBytes::Cell() = saved;
  EXPECT_EQ(perRow, 3);
  EXPECT_EQ(gRowCalls, 4);
  EXPECT_EQ(std::count(area, area + 24, 2), 24);
}

}  // namespace
