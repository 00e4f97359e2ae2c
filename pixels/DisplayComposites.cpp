// The display suite's work on packed pixels in place: overlay colours through
// the overlay bank, compositing over a flat colour or a checkerboard, and
// the checkerboard itself.
#include <cstdint>
#include <cstring>

#include "pixels/ArithmeticTables.h"
#include "pixels/BlendArithmetic.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"

namespace {

void SetOverlayMap(int16_t index, const uint8_t* map) {
  RoutineEntry();
  // An index outside the bank is ignored without any report, and the bank stays as it was.
  if (index < 0 || index >= kDisplayBankTables) return;
  std::memcpy(PixelTables().displayBank + size_t(index) * 256, map, 256);
}

void OverlayColorByMap(uint8_t* pixels, int32_t count, int16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  RoutineEntry();
  if (index < 0 || index >= kDisplayBankTables) return;
  const uint8_t* map = PixelTables().displayBank + size_t(index) * 256;
  const uint8_t target[3] = {red, green, blue};
  for (int32_t i = 0; i < count; ++i, pixels += 4) {
    // Byte 0 selects the map entry and is then cleared, even for pixels whose colour stays. An
    // entry of 255 keeps the colour, 0 replaces it with the target, and values between pass 255 -
    // o as the weight.
    const int o = map[pixels[0]];
    pixels[0] = 0;
    if (o == 255) continue;
    for (int ch = 0; ch < 3; ++ch)
      pixels[1 + ch] = o == 0 ? target[ch] : uint8_t(blend::MoveToward(pixels[1 + ch], target[ch], 255 - o));
  }
}

// One pixel over a colour (its four bytes) by the pixel's byte 0.
inline void Over(uint8_t* pixel, const uint8_t* colour) {
  // Byte 0 is the weight of the pixel's own colour. At 0 all four bytes of the colour are copied,
  // its byte 0 included; otherwise byte 0 ends up 0.
  const int m = pixel[0];
  if (m == 0) {
    std::memcpy(pixel, colour, 4);
    return;
  }
  pixel[0] = 0;
  if (m == 255) return;
  for (int ch = 1; ch < 4; ++ch) pixel[ch] = uint8_t(blend::MoveToward(pixel[ch], colour[ch], 255 - m));
}

void CompositeOverColor(uint8_t* pixels, int32_t count, uint32_t colour) {
  RoutineEntry();
  uint8_t bytes[4];
  // Copying in memory order pairs byte k of the colour with byte k of a pixel, whatever the
  // machine's byte order.
  std::memcpy(bytes, &colour, 4);
  for (int32_t i = 0; i < count; ++i, pixels += 4) Over(pixels, bytes);
}

// For each pixel of the checkerboard, fn(pixel, its checker colour).
template <class Fn>
void EachChecker(uint8_t* pixels, int16_t rows, int16_t cols, int16_t rowPhase, int16_t columnPhase, int16_t size,
                 uint32_t colourA, uint32_t colourB, Fn fn) {
  if (size <= 0) return;
  uint8_t colours[2][4];
  std::memcpy(colours[0], &colourA, 4);
  std::memcpy(colours[1], &colourB, 4);
  // One period is two squares. The mask acts as a modulo only when size is a power of two: size 8
  // gives mask 15, and a phase of -3 becomes 13.
  const int mask = 2 * size - 1;
  for (int r = 0; r < rows; ++r) {
    const int i = (rowPhase & mask) + r;
    // The pointer runs on from row to row, so the rows must be packed with no gap between them.
    for (int c = 0; c < cols; ++c, pixels += 4) {
      const int j = (columnPhase & mask) + c;
      // The square's colour is the parity of its row and column squares. With size 8, i = 3 and j
      // = 9 differ in bit 8, which picks colourB.
      fn(pixels, colours[((i ^ j) & size) != 0]);
    }
  }
}

void CompositeOverChecker(uint8_t* pixels, int16_t rows, int16_t cols, int16_t rowPhase, int16_t columnPhase,
                          int16_t size, uint32_t colourA, uint32_t colourB) {
  RoutineEntry();
  EachChecker(pixels, rows, cols, rowPhase, columnPhase, size, colourA, colourB, Over);
}

void FillChecker(uint8_t* destination, int16_t rows, int16_t cols, int16_t rowPhase, int16_t columnPhase, int16_t size,
                 uint32_t colourA, uint32_t colourB) {
  RoutineEntry();
  // Unlike the compositing form, this never reads the destination, so it may be uninitialised.
  EachChecker(destination, rows, cols, rowPhase, columnPhase, size, colourA, colourB,
              [](uint8_t* pixel, const uint8_t* colour) { std::memcpy(pixel, colour, 4); });
}

}  // namespace

void InstallDisplayCompositeRoutines() {
  disp::SetOverlayMap::Install(&SetOverlayMap);
  disp::OverlayColorByMap::Install(&OverlayColorByMap);
  disp::CompositeOverColor::Install(&CompositeOverColor);
  disp::CompositeOverChecker::Install(&CompositeOverChecker);
  disp::FillChecker::Install(&FillChecker);
}
