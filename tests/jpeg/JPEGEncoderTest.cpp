/*
 * Checks the JPEG encoder by what it writes: segment order and header bytes, pictures recovered by
 * the project's own decoder, reported failures, and fingerprints of whole files. Most tests build
 * a synthetic picture, encode it through EncodeJPEG and then either walk the segments with the two
 * helpers below or decode the bytes again. Tests of piecewise writing and early closing drive
 * TJPEGWriter or the byte stream directly, where WriteImage comes before the pixels and Finish
 * after them. The fingerprint tests repeat under OnEveryTarget, so the SIMD paths are held to
 * identical output.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/MemoryCodecStreams.h"
#include "tests/pixels/EveryTarget.h"

namespace {

// The body of the first segment with this marker, or empty.
std::vector<uint8_t> FindSegment(const std::vector<uint8_t>& f, int marker, int nth = 0) {
  // Starts past the two-byte SOI, which has no length field. The length counts its own two bytes
  // but not the marker, so a body runs from i + 4 to i + 2 + len, and the next marker stands at i
  // + 2 + len.
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    int m = f[i + 1];
    size_t len = size_t(f[i + 2]) << 8 | f[i + 3];
    // The && leaves nth alone on other markers, so it counts down over matching segments only: nth
    // 1 skips one match and returns the second.
    if (m == marker && nth-- == 0) return {f.begin() + long(i + 4), f.begin() + long(i + 2 + len)};
    // Entropy-coded data follows the scan header and is not chained by lengths, so the walk must
    // end here. The test comes after the match, so the scan header itself can still be found.
    if (m == 0xDA) break;
    i += 2 + len;
  }
  return {};
}

// Lists the markers between SOI and the scan data, ending with 0xDA itself, so an expected list
// also proves that the headers chain correctly up to the scan.
std::vector<int> MarkerOrder(const std::vector<uint8_t>& f) {
  std::vector<int> order;
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    order.push_back(f[i + 1]);
    if (f[i + 1] == 0xDA) break;
    i += 2 + (size_t(f[i + 2]) << 8 | f[i + 3]);
  }
  return order;
}

TEST(JPEGEncoder, QualityIndexSetsSamplingScaleAndTables) {
  auto rgb = PhotoLikeImage(1, 1, 3);
  std::vector<uint8_t> f0 = EncodeJPEG(rgb, 1, 1, 3, 0);
  std::vector<uint8_t> sof = FindSegment(f0, 0xC0);
  // Six bytes of precision, height, width and component count, then three per component: 6 + 3 * 3
  // = 15. The sampling byte is the second of each three, hence offsets 7, 10 and 13.
  ASSERT_EQ(sof.size(), 15u);
  EXPECT_EQ(sof[7], 0x22);
  EXPECT_EQ(sof[10], 0x11);
  EXPECT_EQ(sof[13], 0x11);
  // The restart interval is a big-endian 16-bit count of MCUs, here 1.
  EXPECT_EQ(FindSegment(f0, 0xDD), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(FindSegment(f0, 0xDB)[1], 18);  // DC 16 at scale 1.3
  // Indices 2 and 3 are the two sides of the switch from 2 x 2 luminance sampling to none.
  EXPECT_EQ(FindSegment(EncodeJPEG(rgb, 1, 1, 3, 2), 0xC0)[7], 0x22);
  EXPECT_EQ(FindSegment(EncodeJPEG(rgb, 1, 1, 3, 3), 0xC0)[7], 0x11);

  std::vector<uint8_t> dqt1 = FindSegment(EncodeJPEG(rgb, 1, 1, 3, 1), 0xDB);
  // One segment carries both tables, each an id byte and 64 entries: 2 * 65 = 130. Entry n of the
  // first table is therefore at 1 + n.
  ASSERT_EQ(dqt1.size(), 130u);
  EXPECT_EQ(dqt1[1], 16);       // scale 1.0
  EXPECT_EQ(dqt1[1 + 28], 17);  // min(40, cap 17)
  std::vector<uint8_t> dqt6 = FindSegment(EncodeJPEG(rgb, 1, 1, 3, 6), 0xDB);
  EXPECT_EQ(dqt6[1], 2);
  // The range is the first table's 64 entries without its id byte. A step scaled down to 0 could
  // not be divided by.
  EXPECT_GE(*std::min_element(dqt6.begin() + 1, dqt6.begin() + 65), 1);
}

TEST(JPEGEncoder, GreyRGBAndCMYKMarkers) {
  struct Case {
    int colours, index;
    std::vector<int> markers;
    // Expected last byte of APP14: 0 for no transform, 1 for YCbCr, 2 for YCCK.
    int transform;
    int tables;
  } cases[] = {
      {1, 0, {0xE0, 0xEE, 0xDB, 0xC0, 0xC4, 0xDD, 0xDA}, 0, 1},
      {3, 4, {0xE0, 0xEE, 0xDB, 0xC0, 0xC4, 0xDD, 0xDA}, 1, 2},
      {4, 0, {0xEE, 0xDB, 0xC0, 0xC4, 0xDD, 0xDA}, 2, 2},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> f = EncodeJPEG(PhotoLikeImage(20, 12, c.colours), 20, 12, c.colours, c.index);
    EXPECT_EQ(MarkerOrder(f), c.markers) << c.colours;
    std::vector<uint8_t> app14 = FindSegment(f, 0xEE);
    // A five-byte name, a 16-bit version, two 16-bit flag words and the transform byte: 5 + 2 + 4
    // + 1 = 12. Offset 7 is thus the high byte of the first flag word.
    ASSERT_EQ(app14.size(), 12u);
    EXPECT_EQ(app14[11], c.transform);
    EXPECT_EQ(app14[7], c.index <= 2 ? 0x80 : 0x00) << "blend flag";
    EXPECT_EQ(FindSegment(f, 0xDB).size(), size_t(65 * c.tables));
    std::vector<uint8_t> sof = FindSegment(f, 0xC0);
    // The fourth component's sampling byte is at 6 + 3 * 3 + 1 = 16. Black is sampled as finely as
    // luminance, so only the two chrominance components can be reduced.
    if (c.colours == 4) {
      EXPECT_EQ(sof[7], 0x22);
      EXPECT_EQ(sof[16], 0x22);
    }
    // Grey has no chrominance to reduce, so its one component stays at 1 x 1 even at index 0,
    // where colour files use 2 x 2.
    if (c.colours == 1) {
      EXPECT_EQ(sof[7], 0x11);
    }
    EXPECT_EQ(f[f.size() - 2], 0xFF);
    EXPECT_EQ(f.back(), 0xD9);
  }
}

TEST(JPEGEncoder, ResourcesBecomeSegmentsOf32000Bytes) {
  EXPECT_TRUE(BuildResourceMarkers({}).empty());
  std::vector<uint8_t> one = BuildResourceMarkers(std::vector<uint8_t>(32000, 7));
  // Each segment adds 18 bytes to its data: marker 2, length 2 and a 14-byte header. The length
  // field leaves out the marker, so it reads 32018 - 2 = 32016.
  EXPECT_EQ(one.size(), 32018u);
  EXPECT_EQ((one[2] << 8 | one[3]), 32016);
  // One byte over the limit opens a second segment of 18 + 1 = 19 bytes, whose length field is 19
  // - 2 = 17.
  std::vector<uint8_t> two = BuildResourceMarkers(std::vector<uint8_t>(32001, 7));
  ASSERT_EQ(two.size(), 32019u + 18u);
  EXPECT_EQ((two[32018 + 2] << 8 | two[32018 + 3]), 17);

  std::vector<uint8_t> resources(70000);
  // i * 7 alone repeats every 256 bytes, and 32000 is a multiple of 256, so each segment would
  // begin alike and swapped ones would go unnoticed. Adding i / 251 makes them differ.
  for (size_t i = 0; i < resources.size(); ++i) resources[i] = uint8_t(i * 7 + i / 251);
  std::vector<uint8_t> f = EncodeJPEG(PhotoLikeImage(9, 9, 3), 9, 9, 3, 3, resources);
  // 70000 bytes split into 32000, 32000 and 6000, hence three 0xED segments, which must stand
  // between APP0 and APP14.
  EXPECT_EQ(MarkerOrder(f), (std::vector<int>{0xE0, 0xED, 0xED, 0xED, 0xEE, 0xDB, 0xC0, 0xC4, 0xDD, 0xDA}));
  DecodedImage d = DecodeJPEG(f);
  ASSERT_FALSE(d.failure.raised) << d.text;
  ASSERT_TRUE(d.resources.has_value());
  EXPECT_EQ(*d.resources, resources);
  EXPECT_EQ(d.resolution, 72 << 16);
}

TEST(JPEGEncoder, RoundTripsThroughOurDecoderAtEveryIndex) {
  // Floors per quality index for a photo-like picture.
  const double floors[7] = {23, 23, 24, 27, 32, 33, 36};
  struct Size {
    // A single pixel, one past an 8-pixel block, one past a 16-pixel MCU in both directions, and
    // whole MCUs: the padding at the right and bottom edges differs in each.
    int w, h;
  } sizes[] = {{1, 1}, {9, 9}, {17, 33}, {64, 48}};
  for (int colours : {1, 3, 4})
    for (auto s : sizes)
      for (int index = 0; index <= 6; ++index) {
        auto src = PhotoLikeImage(s.w, s.h, colours, uint32_t(s.w + index));
        CaughtFailure failure;
        std::vector<uint8_t> f = EncodeJPEG(src, s.w, s.h, colours, index, {}, &failure);
        ASSERT_FALSE(failure.raised) << CodecFailureText();
        DecodedImage d = DecodeJPEG(f);
        ASSERT_FALSE(d.failure.raised) << d.text;
        ASSERT_EQ(d.info.width, s.w);
        ASSERT_EQ(d.info.height, s.h);
        ASSERT_EQ(d.info.channels, colours);
        // Leaves out only the 1 x 1 picture, where the error of a single pixel says nothing about
        // the floors.
        if (s.w * s.h >= 64) {
          EXPECT_GE(PSNR(src, d.pixels), floors[index])
              << colours << " colours " << s.w << "x" << s.h << " index " << index;
        }
      }
}

TEST(JPEGEncoder, FlatColoursConvertAsTheEquationsSay) {
  // Encoded at index 6 (no subsampling), decoded with the transform marker
  // set to none: the scan's own Y, Cb, Cr.
  struct Case {
    uint8_t r, g, b;
    int y, cb, cr;
  } cases[] = {{255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128}, {255, 0, 0, 76, 85, 255}};
  // Red as an example: Y = 0.299 * 255 = 76, Cb = 128 - 0.1687 * 255 = 85, and Cr = 128 + 0.5 *
  // 255 = 255.5, which is held at 255.
  for (auto& c : cases) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 64; ++i) px.insert(px.end(), {c.r, c.g, c.b});
    std::vector<uint8_t> f = EncodeJPEG(px, 8, 8, 3, 6);
    // The transform byte is at body offset 11, after two marker and two length bytes: i + 15. Scan
    // data cannot match by chance, because a 0xFF data byte there is followed by a stuffed zero.
    for (size_t i = 0; i + 16 < f.size(); ++i)
      if (f[i] == 0xFF && f[i + 1] == 0xEE) f[i + 15] = 0;
    DecodedImage d = DecodeJPEG(f);
    ASSERT_FALSE(d.failure.raised);
    EXPECT_NEAR(d.pixels[0], c.y, 1);
    EXPECT_NEAR(d.pixels[1], c.cb, 1);
    EXPECT_NEAR(d.pixels[2], c.cr, 1);
  }
}

TEST(JPEGEncoder, SaturatedDetailNeedsNoMissingCodes) {
  // 2 x 2 cells of blue and yellow: after the 2:1 chrominance reduction a
  // one-pixel checkerboard of full-swing Cb, whose last coefficient follows a
  // long run of zeros with a size the lower indices' chrominance table lacked.
  const int w = 32, h = 32;
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The cells line up with the 2 x 2 chrominance groups, so averaging a group keeps its full
      // colour; shifted by one pixel, the groups would mix blue and yellow and the swing would
      // shrink.
      bool blue = ((x / 2) + (y / 2)) % 2;
      px.insert(px.end(), {uint8_t(blue ? 0 : 255), uint8_t(blue ? 0 : 255), uint8_t(blue ? 255 : 0)});
    }
  for (int index = 0; index <= 2; ++index) {
    CaughtFailure failure;
    std::vector<uint8_t> f = EncodeJPEG(px, w, h, 3, index, {}, &failure);
    EXPECT_FALSE(failure.raised) << index << ": " << CodecFailureText();
    DecodedImage d = DecodeJPEG(f);
    ASSERT_FALSE(d.failure.raised) << d.text;
    EXPECT_GE(PSNR(px, d.pixels), 20) << index;
  }
}

TEST(JPEGEncoder, ClosingEarlyOrWritingTooMuchFails) {
  MemoryByteSink sink;
  TJPEGWriter writer(sink);
  JPEGWriteRequest r;
  r.width = 8;
  r.height = 4;
  r.colours = 1;
  r.colourOption = 2;
  std::vector<uint8_t> row(8, 100);
  // Two of the four rows are written. The failure is due from Finish, since a writer cannot know
  // earlier that no more rows will come.
  EXPECT_FAILURE(kJPEGWriteErr, {
    writer.WriteImage(r, false);
    writer.WritePixels(row.data(), row.size());
    writer.WritePixels(row.data(), row.size());
    writer.Finish();
  });
  EXPECT_STREQ(CodecFailureText(), "Premature close before EOI");
  // All rows but the last, whole, in one piece and row by row.
  for (const size_t piece : {size_t(24), size_t(8)}) {
    MemoryByteSink shortSink;
    TJPEGWriter shortWriter(shortSink);
    std::vector<uint8_t> rows(24, 100);
    EXPECT_FAILURE(kJPEGWriteErr, {
      shortWriter.WriteImage(r, false);
      for (size_t at = 0; at < rows.size(); at += piece) shortWriter.WritePixels(rows.data() + at, piece);
      shortWriter.Finish();
    });
    EXPECT_STREQ(CodecFailureText(), "Premature close before EOI");
  }

  MemoryTargetStream target;
  JPEGEncodeParams p;
  p.width = 8;
  p.height = 1;
  p.colours = 1;
  CodecByteStream* s = JPEGEncodeOpen(&target.stream, &p);
  ASSERT_NE(s, nullptr);
  // Fills the only row exactly. The row is coded when the next byte arrives, so the image does not
  // yet count as complete.
  EXPECT_EQ(CodecWriteBlock(row.data(), 1, 8, s), 8u);
  EXPECT_EQ(CodecPutByte(1, s), 1);   // codes the row, keeps the byte
  // The byte kept above already takes one of the row's eight places, so seven more fit. The eighth
  // would need a second row, and the short count is how the caller learns of it.
  EXPECT_EQ(CodecWriteBlock(row.data(), 1, 8, s), 7u);  // the image is complete
  JPEGEncodeClose(s);

  p.colours = 5;
  EXPECT_EQ(JPEGEncodeOpen(&target.stream, &p), nullptr);
  EXPECT_STREQ(CodecFailureText(), "Wrong number of colors!");
  // Puts a valid colour count back, so that the next refusal can only come from the zero width.
  p.colours = 3;
  p.width = 0;
  EXPECT_EQ(JPEGEncodeOpen(&target.stream, &p), nullptr);
  EXPECT_STREQ(CodecFailureText(), "Columns==0");
}

// The encoder's output is its file format: a faster coder must write the
// same bytes. Fingerprints of files made before the block coder ran in SIMD,
// for photo-like pictures with partial blocks at the edges and for noise
// (coefficients of every size, long 0xFF runs to stuff), at every index,
// with the transform and the block coder of every instruction set.
TEST(JPEGEncoder, WritesTheSameBytesAsBefore) {
  struct Case {
    int colours;
    bool noise;
    uint64_t fingerprints[7];
  } cases[] = {
      {1, false,
       {0x8ff503583e24bd2bull, 0x44d9f708a71bf95ull, 0xabd40acf96edd2daull, 0xd96558d6dd99226eull, 0x2070c9d4137f92ebull, 0xd6271bcf31d636e1ull, 0x22b9d1316212365ull}},
      {3, false,
       {0x47bbec12915df9ffull, 0x69b6577a20f22386ull, 0xdd366ae4130fbdfbull, 0xd89e58f81310c77cull, 0xcd0fdc97041b00aaull, 0xbfceabdd7f481baeull, 0xbe90023ebc811c8full}},
      {4, false,
       {0xc1629dce581899baull, 0xc568d2412e61c580ull, 0xd430bb83eda4244bull, 0xdcb1814b79ddd3daull, 0x893e2a811cd11a38ull, 0x93d17591ee5f75aull, 0xa3db6269a49b4a6ull}},
      {1, true,
       {0x2a8798d33bab2689ull, 0x87fbc9edffdedba4ull, 0xbdace4cc0e9b35f3ull, 0x4834b4b1b8f51a1eull, 0x7a1bf55c4a385a02ull, 0xf5ffb19b867ed2a9ull, 0xbe7d9640f7fc1977ull}},
      {3, true,
       {0xc8442fdad19f4c06ull, 0x5505903a8f152c17ull, 0xf994695a730374b1ull, 0xce589a281d90eefcull, 0x1cde02711cbea85full, 0xac0c31c604ab2190ull, 0x32cafefc666d6aa7ull}},
      {4, true,
       {0x8469f56585375875ull, 0xc59e50e0499234a1ull, 0x17ccb43e60cbbe34ull, 0xed618c70391217d3ull, 0x9d8bae8395899c1eull, 0xa2ff2765a1203ce5ull, 0x39d64653e66df3cbull}},
  };
  // Neither side is a multiple of 8 or 16 (67 = 4 * 16 + 3, 45 = 2 * 16 + 13), so both edges have
  // partial blocks with and without chrominance reduction.
  const int w = 67, h = 45;
  OnEveryTarget([&] {
    for (const Case& c : cases) {
      std::vector<uint8_t> src = PhotoLikeImage(w, h, c.colours, 7);
      if (c.noise) {
        // Seeded afresh for each case, so the noise does not depend on the order of cases or on
        // the target. The fingerprints hold only for this seed and these constants.
        uint32_t state = 12345;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        for (uint8_t& b : src) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
      }
      for (int index = 0; index <= 6; ++index) {
        CaughtFailure failure;
        const uint64_t f = Fingerprint(EncodeJPEG(src, w, h, c.colours, index, {}, &failure));
        ASSERT_FALSE(failure.raised) << CodecFailureText();
        EXPECT_EQ(f, c.fingerprints[index]) << c.colours << " colours, noise " << c.noise << ", index " << index
                                            << ": 0x" << std::hex << f;
      }
    }
  });
}

TEST(JPEGEncoder, LongOutputsWriteTheSameBytesAsBefore) {
  // Grainy pictures whose codes fill the writer's buffer many times over, so
  // that blocks end near its end and words hold 0xFF bytes; plain and as
  // ASCII85 text, whose stream hands the coder a little room at a time; with
  // the block coder of every instruction set.
  struct Case {
    int colours;
    int index;
    bool ascii85;
    uint64_t fingerprint;
  } cases[] = {
      {3, 6, false, 0x9c6e580b120c8cf3ull},
      {3, 0, false, 0x4b5b20e42d73608bull},
      {1, 6, false, 0x9ab62729c96239fbull},
      {3, 6, true, 0x7f639ee79e07f898ull},
  };
  const int w = 640, h = 360;
  OnEveryTarget([&] {
    for (const Case& c : cases) {
      std::vector<uint8_t> src = PhotoLikeImage(w, h, c.colours, 7);
      uint32_t state = 99;
      for (uint8_t& b : src) {
        state = state * 1664525u + 1013904223u;
        // The top six bits give 0 to 63, so the grain added is -32 to 31; the clamp keeps a bright
        // pixel from wrapping round to dark.
        b = uint8_t(std::clamp(int(b) + int(state >> 26) - 32, 0, 255));
      }
      CaughtFailure failure;
      const std::vector<uint8_t> jpeg = EncodeJPEG(src, w, h, c.colours, c.index, {}, &failure, c.ascii85);
      ASSERT_FALSE(failure.raised) << CodecFailureText();
      // Guards the purpose of the test: a short output would not refill the buffer.
      EXPECT_GT(jpeg.size(), 32u * 1024);
      EXPECT_EQ(Fingerprint(jpeg), c.fingerprint) << c.colours << " colours, index " << c.index << ", ascii85 "
                                                  << c.ascii85 << ": 0x" << std::hex << Fingerprint(jpeg);
    }
  });
}

TEST(JPEGEncoder, PixelsWrittenInPiecesGiveTheSameBytes) {
  // Whole rows go into the colour step where they lie; pieces that split
  // rows go through the row buffer. Any mix writes the same file.
  for (const int colours : {1, 3, 4}) {
    // One width of whole blocks and one that leaves a partial block at the right.
    for (const int w : {64, 67}) {
      const int h = 37;
      const std::vector<uint8_t> src = PhotoLikeImage(w, h, colours, 3);
      const size_t row = size_t(w) * size_t(colours);
      for (const int index : {2, 6}) {
        const std::vector<uint8_t> whole = EncodeJPEG(src, w, h, colours, index);
        // Two empty files would compare equal, so a failed encode must be caught before the
        // comparisons.
        ASSERT_GT(whole.size(), 100u);
        // Pieces: a row at a time; odd slices; a half row, then the rest at once.
        const std::vector<std::vector<size_t>> plans = {
            std::vector<size_t>(size_t(h), row), {1000, 1, 4093}, {row / 2, src.size() - row / 2}};
        for (const auto& plan : plans) {
          MemoryByteSink sink;
          TJPEGWriter writer(sink);
          // Fields not set here keep their defaults, which must ask for the same file as
          // EncodeJPEG does, or the bytes could not match.
          JPEGWriteRequest r;
          r.qualityIndex = index;
          r.width = int16_t(w);
          r.height = int16_t(h);
          r.colours = int16_t(colours);
          r.colourOption = colours == 1 ? 2 : colours == 4 ? 1 : 0;
          CaughtFailure failure = CatchAnyFailure([&] {
            writer.WriteImage(r, false);
            size_t at = 0;
            for (size_t i = 0; at < src.size(); ++i) {
              // The plan repeats until the picture runs out, and the last piece is cut to what is
              // left: 64 x 37 grey is 2368 bytes, sent as 1000, 1 and 1367.
              const size_t n = std::min(plan[i % plan.size()], src.size() - at);
              writer.WritePixels(src.data() + at, n);
              at += n;
            }
            writer.Finish();
          });
          ASSERT_FALSE(failure.raised) << CodecFailureText();
          EXPECT_EQ(sink.Data(), whole) << colours << " colours, " << w << " wide, index " << index << ", pieces of "
                                        << plan[0];
        }
      }
    }
  }
}

TEST(JPEGEncoder, WideRowsAndAscii85Output) {
  // A row of more bytes than the stream's 16-bit count holds.
  const int w = 12000, h = 3;
  auto src = PhotoLikeImage(w, h, 3);
  CaughtFailure failure;
  std::vector<uint8_t> f = EncodeJPEG(src, w, h, 3, 5, {}, &failure);
  ASSERT_FALSE(failure.raised) << CodecFailureText();
  DecodedImage d = DecodeJPEG(f);
  ASSERT_FALSE(d.failure.raised) << d.text;
  EXPECT_GE(PSNR(src, d.pixels), 30);

  auto small = PhotoLikeImage(40, 30, 3);
  std::vector<uint8_t> text = EncodeJPEG(small, 40, 30, 3, 4, {}, &failure, true);
  ASSERT_FALSE(failure.raised);
  // The text must close with the ASCII85 end mark. Failure is checked first, since stepping back
  // two bytes needs an output at least that long.
  EXPECT_EQ(std::string(text.end() - 2, text.end()), "~>");
  DecodedImage viaText = DecodeJPEG(text, true);
  ASSERT_FALSE(viaText.failure.raised) << viaText.text;
  // ASCII85 loses nothing, so both routes must give equal pixels, not merely close ones.
  EXPECT_EQ(viaText.pixels, DecodeJPEG(EncodeJPEG(small, 40, 30, 3, 4)).pixels);
}

}  // namespace
