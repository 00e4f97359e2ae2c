// The image-services suite (1-D and 2-D interpolation into a module's
// planes, areas checked against the destination) and the channel-port
// cells of 'hilv' (bounds, reads and writes of 8-bit planes, empty ports,
// the tile walk, the origin).
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "pixels/ArithmeticTables.h"
#include "pixels/ResampleSuite.h"
#include "plugins/host/ChannelPortSuite.h"
#include "plugins/host/HostPropertyQuery.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/ImageServicesSuite.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "tests/imagedata/DocumentDigest.h"
#include "toolbox/FileErrors.h"

namespace {

// A plane record over samples of the test, and an area.
struct ModulePlane {
  // The record stores the address of these samples, so a copy of the struct would still point at
  // the original's samples.
  std::vector<uint8_t> samples;
  std::array<uint8_t, kImagePlaneLayout.size> record{};
  ModulePlane(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t fill) {
    // Bottom and right are exclusive: (10, 20, 14, 28) gives 4 rows of 8, or 32 samples.
    samples.assign(size_t((bottom - top) * (right - left)), fill);
    RecordView r(kImagePlaneLayout, record.data());
    r.Set(0, int64_t(reinterpret_cast<intptr_t>(samples.data())));
    // Field 0 is the address and fields 1 to 4 the bounds. Field 5 is the width, so the rows
    // follow each other without a gap.
    r.Set(1, top), r.Set(2, left), r.Set(3, bottom), r.Set(4, right);
    r.Set(5, right - left), r.Set(6, 1);
  }
};
std::array<int16_t, 4> Area(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return {top, left, bottom, right};
}

class ImageServicesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InitPixelTables(0, 0);
    SetUpPlugInSuites();
  }
  // Both services have the same signature but read the positions differently: service 1 takes one
  // number for each pixel, service 2 takes two.
  static image_services::Interpolate Service(int16_t n) {
    return reinterpret_cast<image_services::Interpolate>(ImageServicesSuite().Procedure(n));
  }
};

TEST_F(ImageServicesTest, OneDimensionalInterpolationTakesEachRowAtItsPositions) {
  // Covers rows 10 to 13 and columns 20 to 27, numbered 1 to 32 by the next line. The destination
  // reaches two rows further above and below, to show what happens to rows without a source.
  ModulePlane source(10, 20, 14, 28, 0);
  std::iota(source.samples.begin(), source.samples.end(), uint8_t(1));
  ModulePlane destination(8, 0, 16, 8, 0xEE);
  // Each row mirrored: pixel h takes the centre of source column 27 - h.
  const auto area = Area(8, 0, 16, 8);
  // There is one position for each pixel of the area, including the rows that the source lacks, as
  // the list is counted from the area's top.
  std::vector<int32_t> positions;
  for (int v = 8; v < 16; ++v)
    for (int h = 0; h < 8; ++h) positions.push_back(((27 - h) << 16) + 0x8000);
  EXPECT_EQ(Service(1)(source.record.data(), destination.record.data(), area.data(), positions.data(), 0), 0);
  for (int v = 8; v < 16; ++v)
    for (int h = 0; h < 8; ++h) {
      // For row 10 and h = 0 the position is the centre of column 27, which is the eighth sample
      // of the source's first row and has the value 8.
      const uint8_t got = destination.samples[size_t((v - 8) * 8 + h)];
      if (v < 10 || v >= 14)
        EXPECT_EQ(got, 0xEE) << "a row the source lacks: " << v;
      else
        EXPECT_EQ(got, source.samples[size_t((v - 10) * 8 + 7 - h)]) << v << "," << h;
    }

  // An area above the source's rows does nothing; one outside the
  // destination is refused.
  const auto above = Area(0, 0, 5, 8);
  EXPECT_EQ(Service(1)(source.record.data(), destination.record.data(), above.data(), positions.data(), 0), 0);
  // The right edge, 9, is one column past the destination's 8, and that is enough for a refusal.
  const auto wide = Area(10, 0, 12, 9);
  EXPECT_EQ(Service(1)(source.record.data(), destination.record.data(), wide.data(), positions.data(), 0),
            kRequestNotSupported);
  EXPECT_EQ(Service(1)(nullptr, destination.record.data(), area.data(), positions.data(), 0), kRequestNotSupported);
}

TEST_F(ImageServicesTest, TwoDimensionalInterpolationTakesVerticalThenHorizontalPositions) {
  ModulePlane source(0, 0, 6, 6, 0);
  std::iota(source.samples.begin(), source.samples.end(), uint8_t(10));
  ModulePlane destination(0, 0, 6, 6, 0);
  const auto area = Area(1, 1, 5, 5);
  // Transposed: (v, h) takes (h, v).
  std::vector<int32_t> positions;
  // Each pixel takes two positions, the vertical one first. Pixel (1, 2) asks for row 2, column 1,
  // which is sample 2 * 6 + 1 = 13 with the value 10 + 13 = 23. If the pair were read the other
  // way round, the image would come out untransposed.
  for (int v = 1; v < 5; ++v)
    for (int h = 1; h < 5; ++h) {
      positions.push_back((h << 16) + 0x8000);
      positions.push_back((v << 16) + 0x8000);
    }
  EXPECT_EQ(Service(2)(source.record.data(), destination.record.data(), area.data(), positions.data(), 0), 0);
  for (int v = 1; v < 5; ++v)
    for (int h = 1; h < 5; ++h) EXPECT_EQ(destination.samples[size_t(v * 6 + h)], source.samples[size_t(h * 6 + v)]);
  EXPECT_EQ(destination.samples[0], 0) << "outside the area";

  const auto pastRight = Area(1, 1, 5, 7);
  EXPECT_EQ(Service(2)(source.record.data(), destination.record.data(), pastRight.data(), positions.data(), 0),
            kRequestNotSupported);
  // Top and bottom are equal, so there is nothing to do. That counts as success, unlike an area
  // that leaves the destination.
  const auto empty = Area(3, 3, 3, 5);
  EXPECT_EQ(Service(2)(source.record.data(), destination.record.data(), empty.data(), positions.data(), 0), 0);

  // A source without samples is refused before anything is read.
  ModulePlane bare(2, 2, 2, 2, 0);
  // The plane has no samples of its own, so it is given a valid address. The refusal must then
  // come from the empty bounds and not from a null pointer.
  RecordView(kImagePlaneLayout, bare.record.data()).Set(0, int64_t(reinterpret_cast<intptr_t>(source.samples.data())));
  EXPECT_EQ(Service(2)(bare.record.data(), destination.record.data(), area.data(), positions.data(), 0),
            kRequestNotSupported);
}

class ChannelPortTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetUpPlugInSuites();
    plane_ = Plane({0, 0, 200, 300});
    // Keeps the plane's first contents, row by row with 300 samples each, as the reference for
    // what reads return and what writes must leave alone.
    pixels_ = FillNoise(*plane_, 5);
  }
  PlaneRef plane_;
  Samples pixels_;
};

TEST_F(ChannelPortTest, TheCellsAreTheSuitesModulesFindByIdentifier) {
  PropertyValue value = 0;
  ASSERT_TRUE(QueryHostProperty(FourCC("8BXM"), FourCC("hilv"), &value));
  // The property's value is the address of the suite's descriptor, whose cells modules reach by
  // index.
  const auto* suite = reinterpret_cast<const SuiteDescriptor*>(value);
  EXPECT_EQ(suite->firstCell[2], hilv::ReadPort::Cell());
  for (int empty : {7, 14, 19}) EXPECT_EQ(suite->firstCell[empty], nullptr) << empty;

  const PlaneRef none;
  EXPECT_EQ(hilv::PortIsEmpty::Call(nullptr), 1);
  // A port is passed as a pointer to a plane reference, so it can be empty in two ways: the
  // pointer is null, or the reference it points at holds no plane.
  EXPECT_EQ(hilv::PortIsEmpty::Call(&none), 1);
  EXPECT_EQ(hilv::PortIsEmpty::Call(&plane_), 0);
  LongRect bounds{1, 1, 1, 1};
  hilv::PortBounds::Call(&plane_, &bounds);
  EXPECT_EQ(bounds, (LongRect{0, 0, 200, 300}));
  // The bounds still hold the full plane from the call before, so the empty rectangle must have
  // been written.
  hilv::PortBounds::Call(&none, &bounds);
  EXPECT_TRUE(bounds.IsEmpty());
  // The values 7 and 7 could not be mistaken for the origin (0, 0) that the call has to store.
  LongPoint origin{7, 7};
  int32_t width = 0, height = 0;
  hilv::PortOrigin::Call(&plane_, &origin, &width, &height);
  EXPECT_EQ(origin, (LongPoint{0, 0}));
  EXPECT_EQ(width, plane_->TileWidth());
  EXPECT_EQ(height, plane_->TileHeight());
  // The width still holds the tile width from the call before, so the 0 has to be written for a
  // null port too.
  hilv::PortOrigin::Call(nullptr, &origin, &width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(hilv::PortProgress::Call(1, 2), 0);
}

TEST_F(ChannelPortTest, ReadingAndWritingMoveTheAreasPixels) {
  const LongRect area{100, 120, 140, 180};  // across four tiles
  // 40 rows of 120 bytes, with 60 samples in each row at a step of 2 bytes. The bytes in between
  // must stay 0.
  std::vector<uint8_t> buffer(40 * 2 * 60, 0);
  // Every second byte: column bytes 2.
  ASSERT_EQ(hilv::ReadPort::Call(buffer.data(), &area, 120, 2, &plane_, -1, 0, 0), 0);
  // Mismatches are counted, so that a wrong read gives one failure and not up to 2400.
  int wrong = 0;
  for (int v = 0; v < 40; ++v)
    for (int h = 0; h < 60; ++h) wrong += buffer[size_t(v * 120 + 2 * h)] != pixels_[size_t((100 + v) * 300 + 120 + h)];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(buffer[1], 0) << "between the samples";
  // 255 - b differs from b for every byte, as 255 is odd, so each sample written really changes
  // its pixel.
  for (uint8_t& b : buffer) b = uint8_t(255 - b);
  ASSERT_EQ(hilv::WritePort::Call(buffer.data(), &area, 120, 2, &plane_, 0, 0), 0);
  // The area's last pixel, as its bottom and right edges, 140 and 180, are exclusive. Row 99 below
  // is the first row above the area.
  EXPECT_EQ(plane_->GetPixel(139, 179), uint8_t(255 - pixels_[size_t(139 * 300 + 179)]));
  EXPECT_EQ(plane_->GetPixel(99, 120), pixels_[size_t(99 * 300 + 120)]) << "outside the area";

  // Empty ports: filled with the value unless it is negative; written to:
  // nothing.
  const PlaneRef none;
  std::vector<uint8_t> small(6, 7);
  const LongRect two{0, 0, 2, 3};
  EXPECT_EQ(hilv::ReadPort::Call(small.data(), &two, 3, 1, &none, 255, 0, 0), 0);
  EXPECT_EQ(small, std::vector<uint8_t>(6, 255));
  small.assign(6, 7);
  EXPECT_EQ(hilv::ReadPort::Call(small.data(), &two, 3, 1, &none, -1, 0, 0), 0);
  EXPECT_EQ(small, std::vector<uint8_t>(6, 7));
  EXPECT_EQ(hilv::WritePort::Call(small.data(), &two, 3, 1, &none, 0, 0), 0);

  // Refused: 16-bit planes, and buffers whose rows would overlap.
  PlaneRef deep = Plane({0, 0, 10, 10}, 16);
  EXPECT_EQ(hilv::ReadPort::Call(small.data(), &two, 3, 1, &deep, -1, 0, 0), kWrongDepthPort);
  EXPECT_EQ(hilv::WritePort::Call(small.data(), &two, 3, 1, &deep, 0, 0), kWrongDepthPort);
  // Three columns do not fit in rows of 2 bytes, and a step of 0 in the next call would put all
  // samples of a row on one byte.
  EXPECT_EQ(hilv::ReadPort::Call(small.data(), &two, 2, 1, &plane_, -1, 0, 0), kParamErr);
  EXPECT_EQ(hilv::ReadPort::Call(small.data(), &two, 3, 0, &plane_, -1, 0, 0), kParamErr);
  EXPECT_EQ(hilv::ReadPort::Call(nullptr, &two, 3, 1, &plane_, -1, 0, 0), kParamErr);
}

struct Walk {
  int pieces = 0;
  int64_t samples = 0;
  // Left at 0 the walk is never stopped, as the count is at least 1 by the time it is compared.
  int stopAt = 0;
};

// Called once for each piece with its rectangle and the address of its first sample. A result
// other than 0 ends the walk and becomes the result of the whole call.
int16_t CountPiece(const LongRect* piece, uint8_t* pixels, int32_t rowBytes, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  ++walk.pieces;
  walk.samples += int64_t(piece->bottom - piece->top) * (piece->right - piece->left);
  // Marks the first sample of the piece, so the test can see that the address passed leads into
  // the plane itself.
  pixels[0] = 1;
  (void)rowBytes;
  return walk.pieces == walk.stopAt ? int16_t(-108) : int16_t(0);
}

TEST_F(ChannelPortTest, TheTileWalkVisitsEachPieceUntilTheProcedureObjects) {
  const LongRect area{-50, 100, 150, 400};  // clipped to (0, 100, 150, 300)
  int expected = 0;
  // The expected count comes from walking the clipped rectangle directly, so the test does not
  // depend on a fixed tile size.
  TTileIterator tiles(plane_, LongRect{0, 100, 150, 300});
  for (TilePiece piece; tiles.Next(piece);) ++expected;
  // With two pieces or fewer, stopping after the second would look the same as reaching the end.
  ASSERT_GT(expected, 2);
  Walk walk;
  EXPECT_EQ(hilv::ForEachTile::Call(&plane_, &area, &CountPiece, &walk, 1), 0);
  EXPECT_EQ(walk.pieces, expected);
  // Clipping leaves rows 0 to 149 and columns 100 to 299, and each sample must be visited once:
  // 150 * 200 = 30000.
  EXPECT_EQ(walk.samples, 150 * 200);
  EXPECT_EQ(plane_->GetPixel(0, 100), 1) << "written through the write lock";
  Walk stopping;
  stopping.stopAt = 2;
  // The procedure's own code comes back unchanged, and the count of 2 shows that no further piece
  // was visited.
  EXPECT_EQ(hilv::ForEachTile::Call(&plane_, &area, &CountPiece, &stopping, 0), -108);
  EXPECT_EQ(stopping.pieces, 2);
  // Starts at row 300, below the plane's 200 rows, so clipping leaves nothing. The walk then
  // succeeds without a call.
  const LongRect outside{300, 0, 400, 10};
  Walk none;
  EXPECT_EQ(hilv::ForEachTile::Call(&plane_, &outside, &CountPiece, &none, 0), 0);
  EXPECT_EQ(none.pieces, 0);
}

}  // namespace
