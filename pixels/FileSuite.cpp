// The 'file' suite's sample and pixel kernels: buffer sizes, packed-pixel
// tests, sub-byte samples, 5-5-5 words, differencing, sign flips and mattes.
#include <algorithm>

#include "pixels/CoreSuite.h"
#include "pixels/DifferencingRows.h"
#include "pixels/FilePackBitsParts.h"
#include "pixels/FileSuite.h"

namespace {

// The ceiling grows by one byte for each 256 bytes available and stops at 65536: with 1048576
// available it is 4096 + 32768 = 36864. A negative request means "as much as allowed" and gets the
// ceiling itself.
int32_t ClampBufferSize(int32_t requested, int32_t available) {
  RoutineEntry();
  const int32_t limit = std::min<int32_t>(available / 256 + 32768, 65536);
  if (requested < 0) return limit;
  if (requested < 1024) return 1024;
  return requested <= limit ? requested : limit;
}

// Stops at the first pixel that fails the test. An area with no rows or columns passes, so callers
// must expect true for empty input.
template <class Test>
bool AllPixels(const uint8_t* pixels, int16_t rows, int16_t columns, int16_t stride, Test&& test) {
  RoutineEntry();
  // The stride counts pixels of four bytes, and is widened before the multiplication to byte
  // units.
  for (int16_t y = 0; y < rows; ++y, pixels += int32_t(stride) * 4)
    for (int16_t x = 0; x < columns; ++x)
      if (!test(pixels + 4 * x)) return false;
  return true;
}

bool AllPixelsGray(const uint8_t* pixels, int16_t rows, int16_t columns, int16_t stride) {
  return AllPixels(pixels, rows, columns, stride, [](const uint8_t* p) { return p[1] == p[2] && p[2] == p[3]; });
}

// Looks at p[1] alone, so the answer describes the whole pixel only where the three colours are
// equal, which AllPixelsGray establishes.
bool AllPixelsBilevel(const uint8_t* pixels, int16_t rows, int16_t columns, int16_t stride) {
  return AllPixels(pixels, rows, columns, stride, [](const uint8_t* p) { return p[1] == 0 || p[1] == 255; });
}

// Asks the opposite question, that every extra byte is zero, and negates the answer. The scan
// therefore ends at the first nonzero byte, and an empty area gives false.
bool AnyExtraByteSet(const uint8_t* pixels, int16_t rows, int16_t columns, int16_t stride) {
  return !AllPixels(pixels, rows, columns, stride, [](const uint8_t* p) { return p[0] == 0; });
}

// The high half of a byte comes first: 0xA7 gives 10 for an even index and 7 for the odd one after
// it.
inline uint8_t Nibble(const uint8_t* source, int32_t i) {
  const uint8_t byte = source[i >> 1];
  return (i & 1) == 0 ? uint8_t(byte >> 4) : uint8_t(byte & 15);
}

// Samples run from the top bits down: 0xB1 gives 2, 3, 0, 1 for indexes 0 to 3.
inline uint8_t TwoBits(const uint8_t* source, int32_t i) {
  return uint8_t((source[i >> 2] >> (6 - 2 * (i & 3))) & 3);
}

inline uint8_t OneBit(const uint8_t* source, int32_t i) { return uint8_t((source[i >> 3] >> (7 - (i & 7))) & 1); }

// The first index counts samples, not bytes, so a run may begin in the middle of a byte.
void UnpackNibbles(const uint8_t* source, uint8_t* destination, int16_t count, int16_t first) {
  RoutineEntry();
  for (int16_t k = 0; k < count; ++k) destination[k] = Nibble(source, first + k);
}

void UnpackTwoBitSamples(const uint8_t* source, uint8_t* destination, int16_t count, int16_t first) {
  RoutineEntry();
  for (int16_t k = 0; k < count; ++k) destination[k] = TwoBits(source, first + k);
}

// Repeats the top three bits of the field below it, so that the full range is reached: 0 stays 0,
// 16 becomes 132 and 31 becomes 255. Shifting right by 3 gives the field back, so Pack555 restores
// what Unpack555 widened.
inline uint8_t Widen5(int field) { return uint8_t((field << 3) | (field >> 2)); }

void Unpack555(const uint8_t* words, uint8_t* red, uint8_t* green, uint8_t* blue, int16_t count) {
  RoutineEntry();
  for (int16_t k = 0; k < count; ++k, words += 2) {
    // The words are stored high byte first whatever the machine's own order. The top bit is
    // ignored here and written as zero by Pack555.
    const int word = (words[0] << 8) | words[1];
    red[k] = Widen5((word >> 10) & 31);
    green[k] = Widen5((word >> 5) & 31);
    blue[k] = Widen5(word & 31);
  }
}

void Pack555(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* words, int16_t count) {
  RoutineEntry();
  for (int16_t k = 0; k < count; ++k, words += 2) {
    // The low three bits of each sample are dropped, not rounded. Red 255, green 0 and blue 8 make
    // 0x7C01.
    const int word = ((red[k] >> 3) << 10) | ((green[k] >> 3) << 5) | (blue[k] >> 3);
    words[0] = uint8_t(word >> 8);
    words[1] = uint8_t(word);
  }
}

// Samples must be 0 to 15: a larger one in the low half would carry into its neighbour.
void PackNibbles(const uint8_t* source, uint8_t* destination, int16_t count) {
  RoutineEntry();
  int16_t k = 0;
  for (; k + 1 < count; k += 2) *destination++ = uint8_t(source[k] * 16 + source[k + 1]);
  // An odd count leaves one sample over; it takes the high half and the low half is zero.
  if (k < count) *destination = uint8_t(source[k] * 16);
}

void PackTwoBitSamples(const uint8_t* source, uint8_t* destination, int16_t count) {
  RoutineEntry();
  for (int16_t k = 0; k < count; k += 4) {
    int byte = 0;
    // Places past the end count as zero, so a last partial byte is filled from the top: samples 1,
    // 2, 3 give 0x6C. Samples above 3 would spill into the ones before them.
    for (int s = 0; s < 4; ++s) byte = byte * 4 + (k + s < count ? source[k + s] : 0);
    *destination++ = uint8_t(byte);
  }
}

int16_t QueryExtraCodec() { return 0; }

// One row of differencing with the samples of the pixel before held in
// registers: each sample minus the one before. The row holds whole pixels.
template <int Samples>
void DifferenceRow(uint8_t* row, int32_t stride) {
  // The row is overwritten as it is read, so the original samples must be kept here; the row
  // itself already holds differences. Samples 10, 12, 9 become 10, 2, 253, and the first pixel
  // stays as it is.
  uint8_t previous[Samples];
  for (int k = 0; k < Samples; ++k) previous[k] = row[k];
  for (int32_t i = Samples; i < stride; i += Samples)
    for (int k = 0; k < Samples; ++k) {
      const uint8_t input = row[i + k];
      row[i + k] = uint8_t(input - previous[k]);
      previous[k] = input;
    }
}

template <bool Undo>
void PredictRows(uint8_t* buffer, int16_t rows, int32_t stride, int16_t samples) {
  for (int16_t y = 0; y < rows; ++y, buffer += stride) {
    if (samples <= 4) {
      if constexpr (Undo) {
        UndoDifferencingRow(buffer, stride, samples);
      } else {
        switch (samples) {
          case 1: DifferenceRow<1>(buffer, stride); break;
          case 2: DifferenceRow<2>(buffer, stride); break;
          case 3: DifferenceRow<3>(buffer, stride); break;
          default: DifferenceRow<4>(buffer, stride); break;
        }
      }
      continue;
    }
    // With more than four samples each channel is walked separately. Starting from zero leaves the
    // channel's first sample unchanged in both directions.
    for (int16_t k = 0; k < samples; ++k) {
      uint8_t previous = 0;
      for (int32_t i = k; i < stride; i += samples) {
        const uint8_t input = buffer[i];
        buffer[i] = Undo ? uint8_t(input + previous) : uint8_t(input - previous);
        // Undoing adds to the restored sample, differencing subtracts the original one. Undoing
        // 10, 2, 253 gives 10, 12, 9, since 12 + 253 wraps modulo 256.
        previous = Undo ? buffer[i] : input;
      }
    }
  }
}

// The horizontal predictor over rows of `columns` pixels of interleaved
// samples: each sample minus the one before (undo: plus the result before).
void Predict(uint8_t* buffer, int16_t rows, int16_t columns, int16_t samples, bool undo) {
  RoutineEntry();
  // DifferenceRow reads the first pixel of a row before it tests any bound, so empty rows must be
  // turned away here. A positive sample count also means that the default case in PredictRows is
  // exactly four.
  if (samples <= 0 || columns <= 0) return;
  const int32_t stride = int32_t(columns) * samples;
  if (undo) {
    PredictRows<true>(buffer, rows, stride, samples);
  } else {
    PredictRows<false>(buffer, rows, stride, samples);
  }
}

void DifferenceRows(uint8_t* buffer, int16_t rows, int16_t columns, int16_t samples) {
  Predict(buffer, rows, columns, samples, false);
}

void UndifferenceRows(uint8_t* buffer, int16_t rows, int16_t columns, int16_t samples) {
  Predict(buffer, rows, columns, samples, true);
}

// Picks one channel out of interleaved samples: with first 1 and step 3 the columns take samples
// 1, 4, 7 and so on. The index restarts on each row, and both strides are in bytes.
template <class Sample>
void ExpandSamples(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns, int16_t first,
                   int16_t step, int32_t sourceStride, int32_t destinationStride, Sample&& sample) {
  RoutineEntry();
  for (int16_t y = 0; y < rows; ++y, source += sourceStride, destination += destinationStride)
    for (int16_t x = 0; x < columns; ++x) destination[x] = sample(source, first + int32_t(x) * step);
}

// Any nonzero scale spreads the samples over 0 to 255, here by 17 since 15 x 17 = 255; zero keeps
// the raw values, as palette indexes would need. The two- and one-bit versions do the same with 85
// and 255.
void ExpandNibbleSamples(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                         int16_t first, int16_t step, int32_t sourceStride, int32_t destinationStride,
                         uint8_t scale) {
  ExpandSamples(source, destination, rows, columns, first, step, sourceStride, destinationStride,
                [scale](const uint8_t* s, int32_t i) { return uint8_t(Nibble(s, i) * (scale ? 17 : 1)); });
}

void ExpandTwoBitSamples(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                         int16_t first, int16_t step, int32_t sourceStride, int32_t destinationStride,
                         uint8_t scale) {
  ExpandSamples(source, destination, rows, columns, first, step, sourceStride, destinationStride,
                [scale](const uint8_t* s, int32_t i) { return uint8_t(TwoBits(s, i) * (scale ? 85 : 1)); });
}

void ExpandBitSamples(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns, int16_t first,
                      int16_t step, int32_t sourceStride, int32_t destinationStride, uint8_t scale) {
  ExpandSamples(source, destination, rows, columns, first, step, sourceStride, destinationStride,
                [scale](const uint8_t* s, int32_t i) { return uint8_t(OneBit(s, i) * (scale ? 255 : 1)); });
}

// Builds samples from planes given highest bit first: bits 1, 0, 1 leave 1, 2 and then 5. The
// destination should start at zero, as its old content is doubled along with the rest. One stride
// serves both buffers.
void AccumulateBitPlane(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                        int32_t stride) {
  RoutineEntry();
  for (int16_t y = 0; y < rows; ++y, source += stride, destination += stride)
    for (int16_t x = 0; x < columns; ++x) destination[x] = uint8_t(source[x] + 2 * destination[x]);
}

void FlipSignBits(uint8_t* buffer, int16_t step, int32_t count) {
  RoutineEntry();
  // Subtracting 128 modulo 256 toggles the top bit, so a second call restores the data. The 64-bit
  // index keeps count times step from overflowing.
  for (int32_t k = 0; k < count; ++k) buffer[int64_t(k) * step] = uint8_t(buffer[int64_t(k) * step] - 128);
}

// Compares packed pixels with separate planes and derives alpha from how much darker the packed
// ones are, rewriting the colour planes in place. The flags belong to the caller: matted is only
// ever set, gray and bilevel are only ever cleared, so they need their starting values before the
// call.
void ExtractMatte(const uint8_t* packed, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha,
                  int16_t rows, int16_t columns, int16_t packedStride, int16_t planeStride, uint8_t* matted,
                  uint8_t* gray, uint8_t* bilevel) {
  RoutineEntry();
  for (int16_t y = 0; y < rows; ++y) {
    const uint8_t* p = packed + int32_t(y) * packedStride * 4;
    const int32_t row = int32_t(y) * planeStride;
    for (int16_t x = 0; x < columns; ++x, p += 4) {
      uint8_t& r = red[row + x];
      uint8_t& g = green[row + x];
      uint8_t& b = blue[row + x];
      uint8_t& a = alpha[row + x];
      // Each value is 255 less the drop from plane to packed sample, so below 255 means that the
      // packed sample is darker. All three must be darker for the pixel to count as matted.
      const int dr = p[1] - r + 255, dg = p[2] - g + 255, db = p[3] - b + 255;
      if (dr < 255 && dg < 255 && db < 255) {
        *matted = 1;
        // The largest value stands for the smallest drop. Planes 180, 140, 120 over packed 100,
        // 50, 20 drop by 80, 90, 100, so alpha is 255 - 80 = 175.
        a = uint8_t(std::max({dr, dg, db}));
        // Alpha is zero only when all planes hold 255 and all packed samples 0; such a pixel keeps
        // its 255s.
        if (a != 0) {
          // Adding a + 1 modulo 256 subtracts 255 - a. In the example 180, 140, 120 become 100,
          // 60, 40; no channel falls below zero, because the smallest drop is the one removed.
          r = uint8_t(r + a + 1);
          g = uint8_t(g + a + 1);
          b = uint8_t(b + a + 1);
        }
      } else {
        a = 255;
      }
      // Tests the colours after the correction above. Once gray is cleared the block is skipped
      // for good, which is why bilevel is cleared with it.
      if (*gray) {
        if (g != r || b != r) *gray = *bilevel = 0;
        if (*bilevel && ((r != 0 && r != 255) || (a != 0 && a != 255))) *bilevel = 0;
      }
    }
  }
}

}  // namespace

// The slot types in FileSuite.h carry the signatures, so a kernel's parameters and its slot must
// change together.
void InstallFileRoutines() {
  InstallFilePackBitsRoutines();
  file::ClampBufferSize::Install(&ClampBufferSize);
  file::AllPixelsGray::Install(&AllPixelsGray);
  file::AllPixelsBilevel::Install(&AllPixelsBilevel);
  file::AnyExtraByteSet::Install(&AnyExtraByteSet);
  file::UnpackNibbles::Install(&UnpackNibbles);
  file::UnpackTwoBitSamples::Install(&UnpackTwoBitSamples);
  file::Unpack555::Install(&Unpack555);
  file::Pack555::Install(&Pack555);
  file::PackNibbles::Install(&PackNibbles);
  file::PackTwoBitSamples::Install(&PackTwoBitSamples);
  file::QueryExtraCodec::Install(&QueryExtraCodec);
  file::DifferenceRows::Install(&DifferenceRows);
  file::UndifferenceRows::Install(&UndifferenceRows);
  file::ExpandNibbleSamples::Install(&ExpandNibbleSamples);
  file::ExpandTwoBitSamples::Install(&ExpandTwoBitSamples);
  file::ExpandBitSamples::Install(&ExpandBitSamples);
  file::AccumulateBitPlane::Install(&AccumulateBitPlane);
  file::FlipSignBits::Install(&FlipSignBits);
  file::ExtractMatte::Install(&ExtractMatte);
}
