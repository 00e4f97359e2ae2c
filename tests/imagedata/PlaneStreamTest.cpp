// The plane stream: its exact bytes, round trips at every depth, and stored
// planes that do not match or are damaged.
#include <gtest/gtest.h>

#include <vector>

#include "framework/streams/StreamFactories.h"
#include "tests/imagedata/PlaneTestSupport.h"
#include "toolbox/Memory.h"

namespace {

class PlaneStreamTest : public PlaneTest {
 protected:
  static Samples Write(const TTiledPlane& plane) {
    // Room for the largest plane of these tests, so that writes do not grow it.
    MemoryHandle h = NewMemoryHandle(1 << 20);
    TStreamWriter* writer = NewHandleWriteStream(h);
    auto caught = CatchAnyFailure([&] { plane.Write(*writer); });
    EXPECT_FALSE(caught.raised) << caught.error;
    const int32_t size = writer->GetPosition();
    writer->Free();
    Samples bytes(HandleData(h), HandleData(h) + size);
    DisposeMemoryHandle(h);
    return bytes;
  }
  static CaughtFailure Read(TTiledPlane& plane, const Samples& bytes) {
    MemoryHandle h = NewMemoryHandle(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), HandleData(h));
    TStreamReader* reader = NewHandleReadStream(h);
    const CaughtFailure caught = CatchAnyFailure([&] { plane.Read(*reader); });
    reader->Free();
    DisposeMemoryHandle(h);
    return caught;
  }
  static void Put(Samples& out, int64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
  }
};

TEST_F(PlaneStreamTest, BytesOfAPackedBandAndARawBand) {
  // 16,385 rows of 300: a first band of 16,384 rows, each one value across
  // two tile columns of 152 and 148, and a last band of one row of noise.
  PlaneRef plane = Plane({-2, 3, 16383, 303});
  ASSERT_EQ(plane->TileWidth(), 152);
  Samples rows(size_t(16385) * 300);
  for (int32_t v = 0; v < 16384; ++v) std::fill_n(rows.begin() + v * 300, 300, uint8_t(v % 251));
  for (int32_t h = 0; h < 300; ++h) rows[size_t(16384) * 300 + size_t(h)] = uint8_t(h * 37 + 11);
  SetRows(*plane, plane->Bounds(), rows);

  Samples expected;
  for (int32_t side : {-2, 3, 16383, 303}) Put(expected, side, 4);
  Put(expected, 8, 2);
  expected.push_back(1);  // packed
  // Each row: 128 + 24 in the first tile, 128 + 20 in the second; no run
  // crosses the tile column.
  for (int32_t v = 0; v < 16384; ++v) Put(expected, 8, 2);
  for (int32_t v = 0; v < 16384; ++v) {
    const uint8_t x = uint8_t(v % 251);
    for (uint8_t b : {uint8_t(0x81), x, uint8_t(0xE9), x, uint8_t(0x81), x, uint8_t(0xED), x}) expected.push_back(b);
  }
  expected.push_back(0);  // raw
  expected.insert(expected.end(), rows.end() - 300, rows.end());
  const Samples written = Write(*plane);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);

  PlaneRef back = Plane(plane->Bounds());
  EXPECT_FALSE(Read(*back, written).raised);
  EXPECT_TRUE(Rows(*back) == rows);
  ExpectConsistent();
}

TEST_F(PlaneStreamTest, EveryDepthComesBack) {
  struct Case {
    LongRect bounds;
    int16_t depth;
    bool noise;
  };
  const Case cases[] = {
      {{0, 0, 100, 37}, 1, true},     {{5, -9, 205, 300}, 1, false}, {{0, 0, 300, 400}, 8, true},
      {{-40, 7, 160, 207}, 8, false}, {{0, 0, 130, 260}, 16, true},  {{1, 2, 51, 302}, 16, false},
  };
  for (const Case& c : cases) {
    PlaneRef plane = Plane(c.bounds, c.depth);
    Samples rows;
    if (c.noise) {
      rows = FillNoise(*plane, uint32_t(c.depth));
    } else {
      // Rows of runs: these pack.
      rows = Rows(*plane);
      for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i / 97);
      SetRows(*plane, plane->Bounds(), rows);
      rows = Rows(*plane);
    }
    const Samples bytes = Write(*plane);
    EXPECT_EQ(bytes[18], c.noise ? 0 : 1) << c.depth;
    PlaneRef back = Plane(c.bounds, c.depth);
    const CaughtFailure caught = Read(*back, bytes);
    EXPECT_FALSE(caught.raised) << caught.error;
    EXPECT_TRUE(Rows(*back) == rows) << "depth " << c.depth;
  }
  // A 1-bit plane whose bounds start inside a byte of its tiles.
  PlaneRef bits = Plane({0, 0, 20, 70}, 1);
  bits->SetBounds({0, 3, 20, 70});
  const Samples rows = FillNoise(*bits, 9);
  PlaneRef back = Plane({0, 0, 20, 70}, 1);
  back->SetBounds({0, 3, 20, 70});
  EXPECT_FALSE(Read(*back, Write(*bits)).raised);
  EXPECT_TRUE(Rows(*back) == rows);
  ExpectConsistent();
}

TEST_F(PlaneStreamTest, MismatchedOrDamagedPlanesAreRefused) {
  PlaneRef plane = Plane({0, 0, 40, 300});
  Samples rows = Rows(*plane);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i / 50);
  SetRows(*plane, plane->Bounds(), rows);
  const Samples bytes = Write(*plane);
  ASSERT_EQ(bytes[18], 1);

  PlaneRef target = Plane({0, 0, 40, 300});
  target->FillAll(33);
  PlaneRef deeper = Plane({0, 0, 40, 300}, 16);
  deeper->FillAll(33);
  PlaneRef moved = Plane({0, 1, 40, 301});
  moved->FillAll(33);
  EXPECT_EQ(Read(*deeper, bytes).error, kPlaneMismatchError);
  EXPECT_EQ(Read(*moved, bytes).error, kPlaneMismatchError);
  EXPECT_TRUE(deeper->IsUniform(33, true) && moved->IsUniform(33, true)) << "no pixel changes";

  // Row lengths start at byte 19; the packed rows after the 40 lengths.
  auto damaged = [&](size_t at, std::initializer_list<uint8_t> with) {
    Samples d = bytes;
    for (uint8_t b : with) d.at(at++) = b;
    return d;
  };
  const size_t firstRow = 19 + 2 * 40;
  EXPECT_EQ(Read(*target, damaged(19, {0xFF, 0xFE})).error, kDamagedPackedRowError);  // negative length
  EXPECT_EQ(Read(*target, damaged(19, {0x01, 0x40})).error, kDamagedPackedRowError);  // beyond the worst case
  EXPECT_EQ(Read(*target, damaged(firstRow, {0x7F})).error, kDamagedPackedRowError);  // a literal past its row
  EXPECT_EQ(Read(*target, damaged(18, {7})).error, kDamagedPackedRowError);           // no such band kind
  Samples cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(Read(*target, cut).error, kEofErr);
  ExpectConsistent();
}

}  // namespace
