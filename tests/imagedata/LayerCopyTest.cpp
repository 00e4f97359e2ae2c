// A layer copied into another document: moved by an offset, kept beyond the
// destination rectangle in saved planes, and converted into the
// destination's mode; channel sets converted between modes.
#include <gtest/gtest.h>

#include <array>

#include "imagedata/document/ChannelModeConversion.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "pixels/ConversionSuite.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/imagedata/RedGreyTables.h"

namespace {

// Tests copying a layer and converting channel sets at the level of planes, with no command or
// undo involved. The first two tests call CopyForDocument with an offset and compare the copy's
// live planes, clipped to the destination's bounds, and its saved planes with the source samples
// shifted by that offset. The last test drives ConvertChannelsBetweenModes directly on noise
// planes and compares whole planes with expected samples built by hand. Each call runs inside
// CatchAnyFailure, so a raised failure ends the test before a half-made result is read.
class LayerCopyTest : public CommandTest {
 protected:
  // The samples of the plane over the rectangle.
  static Samples At(const PlaneRef& plane, const LongRect& rect) { return Rows(*plane, rect); }
  // Shifts both edges of each axis, so the size stays the same: v goes to top and bottom, h to
  // left and right. Passing the negated offset maps a destination rectangle back to the source.
  static LongRect Moved(const LongRect& r, LongPoint by) {
    return {r.top + by.v, r.left + by.h, r.bottom + by.v, r.right + by.h};
  }
};

TEST_F(LayerCopyTest, ALayerMovesIntoTheRectangleAndKeepsWhatLiesBeyondInSavedPlanes) {
  TImageDocument* from = Document(200, 300, true);
  TImageDocument* to = Document(150, 250, true);
  const SheetRef layer = NoiseLayer(from, 7, -1, kBlendMultiply, 200);
  const LongRect all = from->BoundsRef();
  struct Case {
    const char* what;
    LongPoint offset;
    bool saved;
  };
  // The 200 x 300 layer lands on (-20, -30)-(180, 270), which covers the whole destination; on
  // (60, 100)-(260, 400), which shares (60, 100)-(150, 250) with it; and on (400, 0)-(600, 300),
  // which misses it.
  const Case cases[] = {
      {"inside", {-20, -30}, true},   // 200 x 300 never fits in 150 x 250
      {"overlapping", {60, 100}, true},
      {"outside", {400, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetOptions options = layer->options;
    // Differs from the layer's own options, so the check below shows that the copy takes the
    // options passed in and not those of its source.
    options.opacity = 99;
    SheetRef copy;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   layer->CopyForDocument(copy, c.offset, to->BoundsRef(), *from, *to, options, true, false);
                 }).raised);
    EXPECT_EQ(copy->options.opacity, 99);
    EXPECT_EQ(copy->GetColorRef(0, kLivePlanes)->Bounds(), to->BoundsRef());
    ASSERT_EQ(copy->HasSavedPlanes(), c.saved);
    // Saved planes are addressed in destination coordinates, so they are read over the moved
    // rectangle even where it has negative rows or lies wholly outside the document.
    const LongRect moved = Moved(all, c.offset);
    // The saved planes hold the whole layer, moved.
    for (int16_t ch : {0, 2})
      EXPECT_EQ(At(copy->GetColorRef(ch, kSavedPlanes), moved), At(layer->GetColorRef(ch, kLivePlanes), all));
    EXPECT_EQ(At(copy->GetTransparencyRef(kSavedPlanes), moved), At(layer->GetTransparencyRef(kLivePlanes), all));
    // The live planes: the overlap, elsewhere background and no coverage.
    const LongRect overlap = moved.Intersect(to->BoundsRef());
    if (!overlap.IsEmpty()) {
      // For the offset (60, 100) the overlap (60, 100)-(150, 250) goes back to (0, 0)-(90, 150) in
      // the source.
      const LongRect back = Moved(overlap, {-c.offset.v, -c.offset.h});
      EXPECT_EQ(At(copy->GetColorRef(1, kLivePlanes), overlap), At(layer->GetColorRef(1, kLivePlanes), back));
      EXPECT_EQ(At(copy->GetTransparencyRef(kLivePlanes), overlap),
                At(layer->GetTransparencyRef(kLivePlanes), back));
    }
    // Skipped for the first offset, where the layer covers the whole destination. In the other two
    // cases the corner (0, 0) lies outside the moved layer, so it shows the fill value.
    if (!overlap.ContainsRect(to->BoundsRef())) {
      EXPECT_EQ(copy->GetTransparencyRef(kLivePlanes)->GetPixel(0, 0), 0);
      EXPECT_EQ(copy->GetColorRef(0, kLivePlanes)->GetPixel(0, 0), 255) << "multiply's neutral white";
    }
  }
  // A small layer inside the rectangle needs no saved planes.
  TImageDocument* big = Document(300, 400, true);
  // The layer moves to (50, 50)-(250, 350), wholly within 300 x 400, so the live planes alone hold
  // all of it.
  SheetRef copy;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 layer->CopyForDocument(copy, {50, 50}, big->BoundsRef(), *from, *big, layer->options, true, true);
               }).raised);
  EXPECT_FALSE(copy->HasSavedPlanes());
  EXPECT_EQ(At(copy->GetColorRef(2, kLivePlanes), Moved(all, {50, 50})), At(layer->GetColorRef(2, kLivePlanes), all));
}

TEST_F(LayerCopyTest, AMaskFollowsItsLayerAndAnUnlinkedOneStaysInTheRectangle) {
  TImageDocument* from = Document(100, 100, true);
  TImageDocument* to = Document(100, 100, true);
  const SheetRef layer = NoiseLayer(from, 3, 255);
  PlaneRef mask = Plane(from->BoundsRef());
  FillNoise(*mask, 5);
  layer->SetLayerMaskRef(mask);
  // The live mask is expected to be the same in both passes; the flag decides only whether the
  // rows pushed past the bottom edge are kept in a saved mask.
  for (uint8_t linked : {1, 0}) {
    layer->maskLinked = linked;
    SheetRef copy;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   layer->CopyForDocument(copy, {30, 0}, to->BoundsRef(), *from, *to, layer->options, false, false);
                 }).raised);
    ASSERT_TRUE(copy->HasLayerMask());
    EXPECT_EQ(copy->HasSavedMask(), linked != 0) << int(linked);
    // Moved down by 30, the mask's rows 0 to 69 fill rows 30 to 99. Its last 30 rows fall outside
    // the document, and row 10, checked next, gets nothing from it.
    EXPECT_EQ(At(copy->GetLayerMaskRef(kLivePlanes), {30, 0, 100, 100}), At(mask, {0, 0, 70, 100}));
    EXPECT_EQ(copy->GetLayerMaskRef(kLivePlanes)->GetPixel(10, 10), 255) << "uncovered: no masking";
  }
}

TEST_F(LayerCopyTest, ChannelSetsConvertBetweenModes) {
  // grey = red.
  UseRedAsGrey();

  const LongRect rect{0, 0, 60, 90};
  TImageDocument* rgb = Document(60, 90, false);
  TImageDocument* grey = Document(60, 90, false, kModeGrayscale);
  TImageDocument* indexed = Document(60, 90, false, kModeIndexed);
  TImageDocument* cmyk = Document(60, 90, false, kModeCMYK);
  for (int i = 0; i < 256; ++i) {
    // The table holds three runs of 256 bytes, one for each channel. Index 10 gives 10, 245 and 5,
    // so a mix-up of the runs changes the result.
    indexed->ColorTable()[size_t(i)] = uint8_t(i);
    indexed->ColorTable()[size_t(256 + i)] = uint8_t(255 - i);
    indexed->ColorTable()[size_t(512 + i)] = uint8_t(i / 2);
  }
  ChannelPlanes rgbPlanes, greyPlanes, indexPlanes;
  for (int16_t c = 0; c < 3; ++c) {
    rgbPlanes[c] = Plane(rect);
    // A seed of its own for each channel makes swapped channels show up as a mismatch.
    FillNoise(*rgbPlanes[c], 30u + uint32_t(c));
  }
  greyPlanes[0] = Plane(rect);
  FillNoise(*greyPlanes[0], 40);
  indexPlanes[0] = Plane(rect);
  FillNoise(*indexPlanes[0], 50);
  // Builds the expected channel by looking up each index sample in the run of the table for that
  // part, independently of the conversion under test.
  const auto mapped = [&](int part) {
    Samples s = Rows(*indexPlanes[0]);
    for (uint8_t& v : s) v = indexed->ColorTable()[size_t(256 * part + v)];
    return s;
  };

  struct Case {
    const char* what;
    TImageDocument* source;
    const ChannelPlanes* planes;
    TImageDocument* destination;
    int channels;
    std::vector<Samples> expected;
  };
  // The fourth CMYK channel is expected to hold the mode's empty value throughout, as the three
  // RGB channels are expected to pass into the first three unchanged.
  Samples k(size_t(60 * 90), cmyk->ChannelEmptyValue(false, 3));
  const Case cases[] = {
      {"grey to RGB", grey, &greyPlanes, rgb, 3, {Rows(*greyPlanes[0]), Rows(*greyPlanes[0]), Rows(*greyPlanes[0])}},
      {"RGB to grey", rgb, &rgbPlanes, grey, 1, {Rows(*rgbPlanes[0])}},
      {"indexed to RGB", indexed, &indexPlanes, rgb, 3, {mapped(0), mapped(1), mapped(2)}},
      {"RGB to RGB", rgb, &rgbPlanes, rgb, 3, {Rows(*rgbPlanes[0]), Rows(*rgbPlanes[1]), Rows(*rgbPlanes[2])}},
      {"RGB to CMYK", rgb, &rgbPlanes, cmyk, 4, {Rows(*rgbPlanes[0]), Rows(*rgbPlanes[1]), Rows(*rgbPlanes[2]), k}},
  };
  for (const Case& c : cases) {
    ChannelPlanes out;
    // The caller supplies the output planes, as many as the destination mode has channels here;
    // the other entries of the set stay unset.
    for (int16_t i = 0; i < c.channels; ++i) out[i] = Plane(rect);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   ConvertChannelsBetweenModes(*c.source, *c.planes, rect, *c.destination, out, rect);
                 }).raised)
        << c.what;
    for (int16_t i = 0; i < c.channels; ++i) EXPECT_EQ(Rows(*out[i]), c.expected[size_t(i)]) << c.what << " " << i;
  }
  // Other rectangles: the source rectangle moves onto the destination's.
  ChannelPlanes out;
  // The plane is larger than the target rectangle and filled with 9, so a write outside the
  // rectangle can be seen.
  out[0] = Plane({0, 0, 100, 100});
  out[0]->FillAll(9);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // Both rectangles are 20 x 30, so sample (10, 10) goes to (50, 60). The pixel
                 // (49, 60), just above the target, has to stay 9.
                 ConvertChannelsBetweenModes(*grey, greyPlanes, {10, 10, 30, 40}, *grey, out, {50, 60, 70, 90});
               }).raised);
  EXPECT_EQ(Rows(*out[0], {50, 60, 70, 90}), Rows(*greyPlanes[0], {10, 10, 30, 40}));
  EXPECT_EQ(out[0]->GetPixel(49, 60), 9);
}

}  // namespace
