/*
 * Converts print data: hexadecimal image text to bytes and back, and RGB or CMYK samples to gray.
 * Both gray routines add one lookup per colour from luminance tables built at compile time, whose
 * largest entries, 77, 150 and 28, total 255, so a sum for any mix of samples fits a byte. The
 * CMYK routine also needs the shared arithmetic tables built before it is called.
 */
#include "pixels/PrintSuite.h"

#include <array>

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"

namespace {

// Each entry is its share of the index rounded to nearest; where the three
// rounded shares of one index add up to more than the index, the share that
// was rounded up most gives back one.
constexpr std::array<uint8_t, 768> MakeLuminanceTables() {
  std::array<uint8_t, 768> t{};
  constexpr int kWeights[3] = {30, 59, 11};  // hundredths
  for (int i = 0; i < 256; ++i) {
    int share[3], sum = 0;
    for (int c = 0; c < 3; ++c) {
      share[c] = (kWeights[c] * i + 50) / 100;
      sum += share[c];
    }
    // Index 5 rounds to 2, 3 and 1, one too many; red gained most (0.5 against 0.05 and 0.45), so
    // the entries become 1, 3 and 1. A tie goes to the earlier colour.
    while (sum > i) {
      int most = 0;
      for (int c = 1; c < 3; ++c)
        if (100 * share[c] - kWeights[c] * i > 100 * share[most] - kWeights[most] * i) most = c;
      --share[most];
      --sum;
    }
    for (int c = 0; c < 3; ++c) t[size_t(256 * c + i)] = uint8_t(share[c]);
  }
  return t;
}
constexpr std::array<uint8_t, 768> kLuminance = MakeLuminanceTables();
static_assert(kLuminance[255] == 77 && kLuminance[256 + 255] == 150 && kLuminance[512 + 255] == 28);
static_assert(kLuminance[100] == 30 && kLuminance[256 + 100] == 59 && kLuminance[512 + 100] == 11);
static_assert(kLuminance[200] == 60 && kLuminance[256 + 200] == 118 && kLuminance[512 + 200] == 22);

const uint8_t* const kRed = kLuminance.data();
const uint8_t* const kGreen = kLuminance.data() + 256;
const uint8_t* const kBlue = kLuminance.data() + 512;

constexpr std::array<uint8_t, 256> MakeHexDigits() {
  std::array<uint8_t, 256> t{};
  // 255 marks a non-digit, which no digit value (0 to 15) can equal.
  for (int c = 0; c < 256; ++c) t[size_t(c)] = 255;
  for (int c = 0; c < 10; ++c) t[size_t('0' + c)] = uint8_t(c);
  for (int c = 0; c < 6; ++c) t[size_t('A' + c)] = t[size_t('a' + c)] = uint8_t(10 + c);
  return t;
}
constexpr std::array<uint8_t, 256> kHexDigit = MakeHexDigits();

int32_t DecodeHex(const uint8_t* text, uint8_t* destination, int16_t oddNibble,
                  int32_t* characters, int32_t* nibbles) {
  RoutineEntry();
  const int32_t available = *characters, wanted = *nibbles;
  // A non-zero flag means the first destination byte already holds its high nibble from an earlier
  // call, so the next digit completes that byte.
  bool pending = oddNibble != 0;
  int32_t used = 0, produced = 0;
  while (used < available && produced < wanted) {
    const uint8_t digit = kHexDigit[text[used++]];
    if (digit == 255) continue;
    // The high nibble overwrites the byte and leaves the low half zero, so the low one can simply
    // be added: "4" stores 0x40, then "A" makes it 0x4A.
    if (pending) {
      *destination++ += digit;
    } else {
      *destination = uint8_t(digit << 4);
    }
    pending = !pending;
    ++produced;
  }
  *characters = used;
  *nibbles = produced;
  return used;
}

void EncodeHex(const uint8_t* source, uint8_t* destination, int32_t count, int32_t* written,
               uint8_t comment, uint8_t lineFeed) {
  RoutineEntry();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  uint8_t* out = destination;
  // The destination must hold two digits per byte plus the extras of each line: 40 bytes with both
  // flags take 67 + 19 = 86 characters. A count of zero or less writes nothing and reports 0.
  for (int32_t done = 0; done < count;) {
    if (comment) *out++ = '%';
    const int32_t line = std::min<int32_t>(32, count - done);
    for (int32_t i = 0; i < line; ++i) {
      const uint8_t b = source[done + i];
      *out++ = uint8_t(kDigits[b >> 4]);
      *out++ = uint8_t(kDigits[b & 15]);
    }
    *out++ = '\r';
    if (lineFeed) *out++ = '\n';
    done += line;
  }
  *written = int32_t(out - destination);
}

void RGBToGray(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* destination,
               int16_t rows, int16_t cols, int32_t srcStride, int32_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  for (int r = 0; r < rows; ++r) {
    // One offset serves all the source planes, so they must share a stride; it is computed in 64
    // bits so that a large image can't overflow it.
    const int64_t s = int64_t(r) * srcStride;
    uint8_t* d = destination + int64_t(r) * dstStride;
    for (int x = 0; x < cols; ++x)
      d[x] = uint8_t(kRed[red[s + x]] + kGreen[green[s + x]] + kBlue[blue[s + x]]);
  }
}

void CMYKToGray(const uint8_t* cyan, const uint8_t* magenta, const uint8_t* yellow,
                const uint8_t* black, uint8_t* destination, int16_t rows, int16_t cols,
                int32_t srcStride, int32_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const uint8_t* mul1 = PixelTables().mul1;
  for (int r = 0; r < rows; ++r) {
    const int64_t s = int64_t(r) * srcStride;
    uint8_t* d = destination + int64_t(r) * dstStride;
    for (int x = 0; x < cols; ++x) {
      const int ink = kRed[cyan[s + x]] + kGreen[magenta[s + x]] + kBlue[yellow[s + x]];
      // The row is what black leaves and the column what the three inks leave. Ink never exceeds
      // 255, so the column stays in 0 to 255: black 55 without other ink reads entry 200 * 256 +
      // 255 = 51455.
      d[x] = mul1[(255 - black[s + x]) * 256 + (255 - ink)];
    }
  }
}

}  // namespace

const uint8_t* LuminanceTables() { return kLuminance.data(); }

void InstallPrintRoutines() {
  prnt::DecodeHex::Install(&DecodeHex);
  prnt::EncodeHex::Install(&EncodeHex);
  prnt::RGBToGray::Install(&RGBToGray);
  prnt::CMYKToGray::Install(&CMYKToGray);
}
