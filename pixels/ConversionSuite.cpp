/*
 * Turns packed or planar colour pixels into grey, RGB or palette indices with integer tables, and
 * installs these kernels in the conv routine slots. The set routines place the caller's tables in
 * the shared ConversionState, so they must run before the kernels that read them. The exact-colour
 * list is separate shared state with its own order: reset it, collect the image band by band, then
 * read the palette and map the pixels to indices. The luma and hue tables are worked out at
 * compile time.
 */
#include "pixels/ConversionSuite.h"

#include <algorithm>
#include <cstring>

#include "pixels/BlendArithmetic.h"
#include "pixels/ConversionState.h"
#include "pixels/ConversionTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"

void InstallConversionPaletteRoutines();
void InstallConversionBitmapRoutines();
void InstallConversionAdjustmentRoutines();

namespace {

// Largest-remainder rounding of 0.30 i, 0.59 i and 0.11 i (ties to the
// earlier channel), so that the three parts add up to i.
struct LumaParts {
  std::array<uint8_t, 256> red{}, green{}, blue{};
};
constexpr LumaParts MakeLumaParts() {
  LumaParts t;
  constexpr int kPercent[3] = {30, 59, 11};
  for (int i = 0; i < 256; ++i) {
    int part[3], rest[3], sum = 0;
    for (int c = 0; c < 3; ++c) {
      part[c] = kPercent[c] * i / 100;
      rest[c] = kPercent[c] * i % 100;
      sum += part[c];
    }
    // The three remainders add up to 100 times the shortfall, so at most two parts grow by one.
    // For i = 255 the parts 76, 150 and 28 leave 1, and red, with the largest remainder of 50,
    // becomes 77.
    for (int k = i - sum; k > 0; --k) {
      int best = -1;
      for (int c = 0; c < 3; ++c)
        if (rest[c] >= 0 && (best < 0 || rest[c] > rest[best])) best = c;
      ++part[best];
      // Marking the remainder as used keeps a channel from growing twice.
      rest[best] = -1;
    }
    t.red[size_t(i)] = uint8_t(part[0]);
    t.green[size_t(i)] = uint8_t(part[1]);
    t.blue[size_t(i)] = uint8_t(part[2]);
  }
  // 216 keeps the green part of the original table.
  t.green[216] = 128;
  return t;
}
constexpr LumaParts kLuma = MakeLumaParts();

constexpr std::array<uint8_t, 256> MakeHueRamp() {
  constexpr uint8_t kSlope[41] = {244, 237, 231, 224, 218, 211, 205, 199, 193, 187, 182, 176, 170, 165,
                                  159, 153, 148, 142, 137, 132, 126, 121, 115, 110, 104, 99,  93,  88,
                                  82,  76,  71,  65,  59,  53,  47,  40,  34,  28,  21,  14,  7};
  std::array<uint8_t, 256> ramp{};
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = (i <= 43 || i >= 213) ? 255 : 0;
  // Fills both flanks at once, mirrored about 128: ramp[44] and ramp[212] are both 244, ramp[84]
  // and ramp[172] both 7. Entries 85 to 171 stay 0.
  for (int i = 44; i <= 84; ++i) ramp[size_t(i)] = ramp[size_t(256 - i)] = kSlope[i - 44];
  return ramp;
}

}  // namespace

// The extern declarations in ConversionTables.h give these const arrays external linkage. Their
// initialisers are constant expressions, so the tables are ready before any start-up code runs.
const std::array<uint8_t, 256> kLumaR = kLuma.red;
const std::array<uint8_t, 256> kLumaG = kLuma.green;
const std::array<uint8_t, 256> kLumaB = kLuma.blue;
const std::array<uint8_t, 256> kHueRamp = MakeHueRamp();
const std::array<uint8_t, 64> kBayer8 = {
    3,   129, 35,  161, 11,  137, 43,  169, 192, 66,  224, 98,  200, 74,  232, 106, 51,  177, 19,  145, 59, 183,
    27,  153, 240, 114, 208, 82,  248, 122, 216, 90,  15,  141, 47,  173, 7,   133, 39,  165, 204, 78,  236, 110,
    196, 80,  228, 102, 63,  189, 31,  157, 55,  181, 23,  149, 252, 126, 220, 94,  244, 118, 212, 86};

ConversionState& TheConversionState() {
  static ConversionState state;
  return state;
}

bool TestColorRecordKind(const void* colorRecord) {
  int16_t space;
  // Copying the field out means the record needs no particular alignment.
  std::memcpy(&space, colorRecord, sizeof space);
  return space == 3 || space == 4 || space == 5 || space == 6 || space == 10 || space == 11;
}

namespace {

ConversionState& State() { return TheConversionState(); }

// Only the pointers are kept, so both tables must outlive the PlanarRGBToGrayGamma calls that
// follow.
void SetGrayGammaTables(const int16_t* linearise, const uint8_t* delinearise) {
  RoutineEntry();
  State().linearise = linearise;
  State().delinearise = delinearise;
}

void PackedRGBToGray(const uint8_t* pixels, uint8_t* out, int32_t count) {
  RoutineEntry();
  // Forward, so the grey may overwrite the pixels it came from.
  for (int32_t i = 0; i < count; ++i, pixels += 4) out[i] = LumaGray(pixels[1], pixels[2], pixels[3]);
}

// Reads tables from SetGrayGammaTables, SetGrayWeights and SetGrayMaps without checking for null,
// so all three must have run.
void PlanarRGBToGrayGamma(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, uint8_t* out, int16_t rows,
                          int16_t cols, int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  const ConversionState& s = State();
  const int32_t w1 = s.weights[3], w2 = s.weights[4], w3 = s.weights[5];
  for (int r = 0; r < rows; ++r, p1 += sourceStride, p2 += sourceStride, p3 += sourceStride,
           out += destinationStride)
    for (int c = 0; c < cols; ++c) {
      const int32_t sum = s.linearise[p1[c]] * w1 + s.linearise[p2[c]] * w2 + s.linearise[p3[c]] * w3;
      // Adding 8192 rounds the shift by 14. Three linear values of 4096 with weights totalling
      // 16384 give exactly 4096, the last entry of delinearise; the clamp keeps negative or larger
      // weight totals inside that table.
      const int index = std::clamp<int>(int16_t((sum + 8192) >> 14), 0, 4096);
      out[c] = s.finalGrayMap[s.delinearise[index]];
    }
}

// Runs of equal input pixels reuse the previous result.
template <class Convert>
void ConvertPixelRun(uint8_t* pixels, int32_t count, Convert convert) {
  uint8_t previousIn[4], previousOut[4];
  for (int32_t i = 0; i < count; ++i, pixels += 4) {
    if (i > 0 && std::memcmp(pixels, previousIn, 4) == 0) {
      std::memcpy(pixels, previousOut, 4);
      continue;
    }
    // The input has to be saved before convert overwrites the pixel in place, or the next
    // comparison would be against the result.
    std::memcpy(previousIn, pixels, 4);
    convert(pixels);
    std::memcpy(previousOut, pixels, 4);
  }
}

// Each channel is the minimum plus its ramp share of the chroma, with the shifted hues wrapped to
// 0..255. At hue 85 red reads ramp[85] = 0, green ramp[0] = 255 and blue ramp[170] = 0, which is
// pure green.
void HueToRGB(uint8_t* pixel, int hue, int chroma, int minimum) {
  pixel[0] = 0;
  pixel[1] = uint8_t(minimum + blend::Mul1(chroma, kHueRamp[size_t(hue)]));
  pixel[2] = uint8_t(minimum + blend::Mul1(chroma, kHueRamp[size_t((hue - 85) & 255)]));
  pixel[3] = uint8_t(minimum + blend::Mul1(chroma, kHueRamp[size_t((hue + 85) & 255)]));
}

void HSBPixelsToRGB(uint8_t* pixels, int32_t count) {
  RoutineEntry();
  ConvertPixelRun(pixels, count, [](uint8_t* p) {
    const int value = p[3];
    // Brightness is the largest channel, so the smallest is brightness less chroma.
    const int chroma = blend::Mul1(p[2], value);
    HueToRGB(p, p[1], chroma, value - chroma);
  });
}

void HSLPixelsToRGB(uint8_t* pixels, int32_t count) {
  RoutineEntry();
  ConvertPixelRun(pixels, count, [](uint8_t* p) {
    int lightness = p[3];
    const int folded = lightness <= 127 ? lightness : 255 - lightness;
    const int chroma = p[2] * folded * 2 / 254;
    // Full saturation at lightness 128 folds to 127 and gives chroma 255. The minimum would then
    // be 128 - 127 = 1, and 1 + 255 would wrap to 0 in a byte; using 127 makes the minimum 0.
    if ((chroma & 0xFF) == 255) lightness = 127;
    HueToRGB(p, p[1], chroma, lightness - (chroma >> 1));
  });
}

void SetGrayWeights(const int16_t* weights, const int16_t* second, const int16_t* third, const int16_t* fourth) {
  RoutineEntry();
  State().weights = weights;
  State().weightsKept[0] = second;
  State().weightsKept[1] = third;
  State().weightsKept[2] = fourth;
}

void SetPixelByteMap(const uint8_t* map) {
  RoutineEntry();
  // Later changes to the caller's map have no effect, unlike with the setters that keep a pointer.
  memo::CopyBytes::Call(map, State().pixelByteMap, 256);
}

void MapPixelBytes(uint8_t* pixels, int32_t count) {
  RoutineEntry();
  const uint8_t* map = State().pixelByteMap;
  for (int32_t i = 0; i < 4 * count; ++i) pixels[i] = map[pixels[i]];
}

void SetChannelMaps(const uint8_t* maps) {
  RoutineEntry();
  State().channelMaps = maps;
  // The flags are cleared by the call, not by a change of the table's bytes, so a table edited in
  // place has to be set again.
  State().grayCacheValid[0] = State().grayCacheValid[1] = false;
}

void MapPixelChannels(uint8_t* pixels, int32_t count) {
  RoutineEntry();
  const uint8_t* maps = State().channelMaps;
  for (int32_t i = 0; i < count; ++i, pixels += 4) {
    pixels[1] = maps[pixels[1]];
    pixels[2] = maps[256 + pixels[2]];
    pixels[3] = maps[512 + pixels[3]];
  }
}

void SetGrayMaps(const uint8_t* finalMap, const uint8_t* displayMap) {
  RoutineEntry();
  // PlanarRGBToGrayGamma applies finalMap as its last step.
  State().finalGrayMap = finalMap;
  State().displayGrayMap = displayMap;
  State().grayCacheValid[0] = State().grayCacheValid[1] = false;
}

// ---- The exact-colour list ----

struct ExactColors {
  // Keys run in descending order, with -1 for the empty places behind them. ResetExactColors must
  // run before the first use, because the zeros of static storage are the key of black, not empty
  // places.
  int32_t keys[256];
  int16_t count = 0;
};
ExactColors gExact;

int32_t KeyOf(uint8_t red, uint8_t green, uint8_t blue) { return (int32_t(red) << 16) | (green << 8) | blue; }

// The last position whose key is at least `key` (the list is descending).
int FindKey(int32_t key) {
  // Relies on keys[0] being white, which no key exceeds. The steps from 128 down to 1 add up to
  // 255, so the probes stay inside the list. For a colour that is not there, the result is the
  // place it would follow.
  const int32_t* list = gExact.keys;
  int p = list[128] < key ? 0 : 128;
  for (int step = 64; step >= 1; step >>= 1)
    if (list[p + step] >= key) p += step;
  return p;
}

void ResetExactColors() {
  RoutineEntry();
  std::fill(std::begin(gExact.keys), std::end(gExact.keys), -1);
  // White and black are the largest and smallest keys, so they stay first and last among the
  // colours whatever is inserted.
  gExact.keys[0] = KeyOf(255, 255, 255);
  gExact.keys[1] = 0;
  gExact.count = 2;
}

int16_t CollectExactColors(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int16_t rows, int16_t cols,
                           int32_t stride) {
  RoutineEntry();
  // Starting from the stored count lets an image be collected over several calls.
  int32_t count = gExact.count;
  int32_t* list = gExact.keys;
  for (int r = 0; r < rows; ++r, red += stride, green += stride, blue += stride)
    for (int c = 0; c < cols; ++c) {
      const int32_t key = KeyOf(red[c], green[c], blue[c]);
      const int p = FindKey(key);
      if (list[p] == key) continue;
      if (count < 256) {
        // Insert after p; the entries behind move down to the first empty one.
        int32_t moving = key;
        // After a reset, key 0x808080 has p = 0: it takes place 1, black moves to place 2, and the
        // -1 that comes out ends the loop.
        for (int i = p + 1; i < 256; ++i) {
          std::swap(moving, list[i]);
          if (moving == -1) break;
        }
      }
      // The 256th colour still fits; the next is not inserted and ends the call with -1, leaving
      // gExact.count as it was.
      if (++count > 256) return -1;
    }
  gExact.count = int16_t(count);
  return gExact.count;
}

void GetExactColorTable(uint8_t* palette) {
  RoutineEntry();
  for (int k = 0; k < 256; ++k) {
    // The -1 of an empty place would come out as 255 in each channel, so entries past the count
    // are written as black.
    const int32_t key = k < gExact.count ? gExact.keys[k] : 0;
    palette[k] = uint8_t(key >> 16);
    palette[256 + k] = uint8_t(key >> 8);
    palette[512 + k] = uint8_t(key);
  }
}

// Call this after the whole image has been collected, since each insertion shifts the places
// behind it. A colour that was never collected gets the index of the next larger key, not of the
// closest colour.
void MapToExactColorIndex(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, int16_t rows,
                          int16_t cols, int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, red += sourceStride, green += sourceStride, blue += sourceStride,
           out += destinationStride)
    for (int c = 0; c < cols; ++c) out[c] = uint8_t(FindKey(KeyOf(red[c], green[c], blue[c])));
}

// Uses the fixed luma tables alone, so no set routine has to run first.
void PlanarRGBToGray(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, int16_t rows,
                     int16_t cols, int32_t sourceStride, int32_t destinationStride) {
  RoutineEntry();
  for (int r = 0; r < rows; ++r, red += sourceStride, green += sourceStride, blue += sourceStride,
           out += destinationStride)
    for (int c = 0; c < cols; ++c) out[c] = LumaGray(red[c], green[c], blue[c]);
}

}  // namespace

void InstallConversionRoutines() {
  conv::SetGrayGammaTables::Install(&SetGrayGammaTables);
  conv::PackedRGBToGray::Install(&PackedRGBToGray);
  conv::PlanarRGBToGrayGamma::Install(&PlanarRGBToGrayGamma);
  conv::HSBPixelsToRGB::Install(&HSBPixelsToRGB);
  conv::HSLPixelsToRGB::Install(&HSLPixelsToRGB);
  conv::SetGrayWeights::Install(&SetGrayWeights);
  conv::SetPixelByteMap::Install(&SetPixelByteMap);
  conv::MapPixelBytes::Install(&MapPixelBytes);
  conv::SetChannelMaps::Install(&SetChannelMaps);
  conv::MapPixelChannels::Install(&MapPixelChannels);
  conv::SetGrayMaps::Install(&SetGrayMaps);
  conv::ResetExactColors::Install(&ResetExactColors);
  conv::CollectExactColors::Install(&CollectExactColors);
  conv::GetExactColorTable::Install(&GetExactColorTable);
  conv::MapToExactColorIndex::Install(&MapToExactColorIndex);
  conv::PlanarRGBToGray::Install(&PlanarRGBToGray);
  // The kernels above fill slots 0, 3 to 7, 21 to 29 and 41; these calls run the suite's other
  // installers.
  InstallConversionPaletteRoutines();
  InstallConversionBitmapRoutines();
  InstallConversionAdjustmentRoutines();
}
