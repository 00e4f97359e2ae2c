#pragma once
// Documents for the PostScript, PDF and output-copy tests: any mode and
// depth filled with noise or given samples, their planes read back, and the
// RGB a document's composite should give.
#include <random>
#include <vector>

#include "pixels/ArithmeticTables.h"
#include "pixels/PrintSuite.h"
#include "tests/formats/JPEGDocumentFixture.h"

class PostScriptDocumentFixture : public JPEGDocumentFixture {
 protected:
  void SetUp() override {
    JPEGDocumentFixture::SetUp();
    // The arithmetic tables of the grey conversions, as the program makes them.
    ASSERT_TRUE(InitPixelTables(0, 0));
  }
  // Noise in every channel and the colour table; a 16-bit document's
  // samples are two bytes each.
  TImageDocument* NoiseDocument(ImageMode mode, int16_t channels, int32_t height, int32_t width, int16_t depth = 8,
                                uint32_t seed = 1) {
    TImageDocument* document = NewDocument();
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->InitializeImage(height, width, mode, depth, 72 << 16, channels, false);
                 }).raised);
    std::mt19937 random(seed);
    for (int16_t i = 0; i < channels; ++i) {
      TTiledPlane& plane = *document->GetChannelRef(i);
      Samples rows(size_t(RowBytes(plane, plane.Bounds())) * size_t(height));
      for (uint8_t& b : rows) b = uint8_t(random());
      SetRows(plane, plane.Bounds(), rows);
    }
    for (size_t i = 0; i < 768; ++i) document->ColorTable()[i] = uint8_t(random());
    return document;
  }
  // The samples of channel i (high bytes of a 16-bit channel).
  static Samples Plane(const TImageDocument& document, int16_t i) {
    const TTiledPlane& plane = *document.GetChannelRef(i);
    Samples rows = Rows(plane);
    if (plane.Depth() != 16) return rows;
    Samples high(rows.size() / 2);
    for (size_t k = 0; k < high.size(); ++k) high[k] = rows[2 * k];
    return high;
  }
  // The luminance the grey plane of a PostScript composite carries.
  static uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t* tables = LuminanceTables();
    return uint8_t(tables[r] + tables[256 + g] + tables[512 + b]);
  }
};
