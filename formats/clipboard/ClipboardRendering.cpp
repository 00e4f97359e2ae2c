/*
 * Turns a flat document of 1 or 8 bits a channel into a DIB, a screen bitmap or a palette. Render
 * records the size and screen depth, lets ChooseOutput pick the bit depth and palette, then calls
 * the maker for the format. MakeDIB and MakeBitmap both pull pixels through WalkRows, which reads
 * the composite in bands from the bottom up, and turn each row into palette indices with IndexRow
 * or colours with ColourRow. Settings and results live in the caller's ClipboardRenderer, so
 * ChooseOutput and the screen depth must come before any maker or ScreenPalette.
 */
#include "formats/clipboard/ClipboardRendering.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "color/ColorPixels.h"
#include "formats/TIFFWorkMemory.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMBlock.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Clipboard.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// 16.16 pixels per inch of one pixel per metre.
constexpr int32_t kPerMetreToFixedInch = 1665;
constexpr int32_t kInfoHeaderSize = 40;

// Stores the lowest byte first whatever the alignment of the target: 40 in four bytes becomes 40,
// 0, 0, 0.
void PutLittle(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

// The 16 colours of a 4-bit screen.
constexpr uint8_t kStandardColours[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The distance is the sum of the three channel differences. The strict comparison lets the lower
// index win a tie: {64, 0, 0} is 64 away from both black and dark red and gets black, index 0. The
// result is also an entry number in the palette ScreenPalette builds for 4-bit screens, so the
// table's order matters to both.
uint8_t NearestStandardColour(const uint8_t* rgb) {
  int best = 0, bestDistance = INT32_MAX;
  for (int i = 0; i < 16; ++i) {
    const int distance = std::abs(rgb[0] - kStandardColours[i][0]) + std::abs(rgb[1] - kStandardColours[i][1]) +
                         std::abs(rgb[2] - kStandardColours[i][2]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return uint8_t(best);
}

// The entry of the 6 x 6 x 6 colour cube nearest a colour.
uint8_t CubeIndex(const uint8_t* rgb) {
  // Rounds to the nearest of the six levels 0, 51, ... 255: 25 gives step 0, 26 gives 1. The
  // colour {255, 128, 0} has steps 5, 3 and 0, so its index is 180 + 18 + 0 = 198, which
  // ScreenPalette fills with {255, 153, 0}.
  auto step = [](uint8_t v) { return (v + 25) / 51; };
  return uint8_t(36 * step(rgb[0]) + 6 * step(rgb[1]) + step(rgb[2]));
}

class Renderer {
 public:
  Renderer(ClipboardRenderer& r, TImageDocument& document) : r_(r), document_(document) {}
  HANDLE Render(UINT format);

 private:
  void ChooseOutput();
  // The screen's palette for bitmaps and CF_PALETTE: its entries (none
  // without one).
  std::vector<uint8_t> ScreenPalette() const;
  HPALETTE MakePalette(const std::vector<uint8_t>& entries) const;
  void MakeDIB();
  void MakeBitmap();
  // Walks the document in bands; `row` gets each row's channel rows (from
  // the bottom up) as (y, channels).
  template <class Row>
  void WalkRows(Row&& row);
  // A row's colours, red, green and blue a pixel.
  void ColourRow(const uint8_t* const* channels, uint8_t* rgb);
  // A row as indices into the output palette (palette modes only).
  void IndexRow(const uint8_t* const* channels, uint8_t* index);

  // Held by reference: the handles made are stored there as well as returned, and they outlive
  // this object.
  ClipboardRenderer& r_;
  TImageDocument& document_;
  ImageMode mode_ = kModeRGB;
  int16_t gathered_ = 1;
  std::vector<uint8_t> pixels_;
};

void Renderer::ChooseOutput() {
  mode_ = document_.Mode();
  // Reset first because the 24-bit case sets no palette, and a caller's renderer may still hold
  // the length of an earlier one.
  r_.paletteLength = 0;
  switch (mode_) {
    case kModeBitmap:
      r_.bitsPerPixel = 1;
      r_.paletteLength = 2;
      std::fill(r_.palette.begin(), r_.palette.begin() + 3, uint8_t(0));
      std::fill(r_.palette.begin() + 3, r_.palette.begin() + 6, uint8_t(255));
      break;
    case kModeGrayscale:
    case kModeMultichannel:
      r_.bitsPerPixel = 8;
      r_.paletteLength = 256;
      for (int i = 0; i < 256; ++i) std::fill_n(r_.palette.begin() + 3 * i, 3, uint8_t(i));
      break;
    case kModeIndexed:
    case kModeDuotone: {
      // The distinct colours of the table, lightest first (ties: more red,
      // then more green), each document index mapped to its colour's place.
      const auto& table = document_.ColorTable();
      // The table is stored by channel: 256 reds, then 256 greens, then 256 blues.
      auto colour = [&](int i) {
        return std::array<int, 3>{table[size_t(i)], table[size_t(256 + i)], table[size_t(512 + i)]};
      };
      std::vector<int> order(256);
      std::iota(order.begin(), order.end(), 0);
      // All three channels take part in the order, so equal colours end up next to each other; the
      // loop below relies on that to find duplicates by looking one place back.
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto ca = colour(a), cb = colour(b);
        const int sa = ca[0] + ca[1] + ca[2], sb = cb[0] + cb[1] + cb[2];
        if (sa != sb) return sa > sb;
        if (ca[0] != cb[0]) return ca[0] > cb[0];
        if (ca[1] != cb[1]) return ca[1] > cb[1];
        return ca[2] > cb[2];
      });
      int16_t length = 0;
      for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        // A new palette entry starts where the colour changes. If table slots 3 and 7 are white
        // and all others black, the palette is white, black; indexMap holds 0 for slots 3 and 7
        // and 1 for the rest.
        if (length == 0 || colour(order[k - 1]) != colour(i)) {
          const auto c = colour(i);
          for (int j = 0; j < 3; ++j) r_.palette[size_t(3 * length + j)] = uint8_t(c[size_t(j)]);
          ++length;
        }
        r_.indexMap[size_t(i)] = uint8_t(length - 1);
      }
      r_.paletteLength = length;
      // All 256 table slots were counted, including colours that no pixel uses, so a document
      // drawn in few colours can still need 8 bits. Up to 16 distinct colours fit in 4.
      r_.bitsPerPixel = length > 16 ? 8 : 4;
      break;
    }
    default: r_.bitsPerPixel = 24; break;
  }
  // The number of channels WalkRows reads. A multichannel document is shown by its first channel
  // alone, as grey.
  gathered_ = mode_ == kModeCMYK ? 4 : mode_ == kModeRGB || mode_ == kModeLab ? 3 : 1;
}

std::vector<uint8_t> Renderer::ScreenPalette() const {
  std::vector<uint8_t> entries;
  if (r_.screenDepth == 4) {
    for (const auto& c : kStandardColours) entries.insert(entries.end(), c, c + 3);
  } else if (r_.screenDepth == 8 && r_.bitsPerPixel == 24) {
    // Blue runs fastest and red slowest, matching the weights 36, 6 and 1 in CubeIndex; changing
    // one without the other gives wrong colours.
    for (int red = 0; red < 6; ++red)
      for (int green = 0; green < 6; ++green)
        for (int blue = 0; blue < 6; ++blue)
          entries.insert(entries.end(), {uint8_t(51 * red), uint8_t(51 * green), uint8_t(51 * blue)});
  } else {
    entries.assign(r_.palette.begin(), r_.palette.begin() + 3 * r_.paletteLength);
  }
  return entries;
}

HPALETTE Renderer::MakePalette(const std::vector<uint8_t>& entries) const {
  const size_t count = entries.size() / 3;
  // A 24-bit document on a screen of neither 4 nor 8 bits has no entries, and so no palette.
  if (count == 0) return nullptr;
  std::vector<uint8_t> memory(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(memory.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = WORD(count);
  for (size_t i = 0; i < count; ++i)
    logical->palPalEntry[i] = PALETTEENTRY{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
  HPALETTE palette = CreatePalette(logical);
  if (palette == nullptr) RaiseFailure(kMemFullErr, 0);
  return palette;
}

void Renderer::ColourRow(const uint8_t* const* channels, uint8_t* rgb) {
  const int32_t width = r_.width;
  switch (mode_) {
    case kModeBitmap:
      for (int32_t x = 0; x < width; ++x)
        std::fill_n(rgb + 3 * x, 3, uint8_t((channels[0][x >> 3] & (0x80 >> (x & 7))) != 0 ? 0 : 255));
      return;
    case kModeIndexed:
    case kModeDuotone: {
      const auto& table = document_.ColorTable();
      for (int32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = table[size_t(256 * c + channels[0][x])];
      return;
    }
    case kModeRGB:
      for (int32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = channels[c][x];
      return;
    case kModeCMYK:
    case kModeLab: {
      pixels_.resize(size_t(width) * 4);
      for (int32_t x = 0; x < width; ++x) {
        // Both conversions work in place on four bytes a pixel and leave red, green and blue in
        // bytes 1 to 3. CMYK fills all four on the way in; Lab leaves byte 0 zero.
        uint8_t* p = &pixels_[size_t(4 * x)];
        if (mode_ == kModeCMYK) {
          for (int c = 0; c < 4; ++c) p[c] = channels[c][x];
        } else {
          p[0] = 0;
          for (int c = 0; c < 3; ++c) p[c + 1] = channels[c][x];
        }
      }
      if (mode_ == kModeCMYK) {
        CmykPixelsToRgb(pixels_.data(), width);
      } else {
        LabPixelsToRgb(pixels_.data(), width);
      }
      for (int32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = pixels_[size_t(4 * x + 1 + c)];
      return;
    }
    default:
      for (int32_t x = 0; x < width; ++x) std::fill_n(rgb + 3 * x, 3, channels[0][x]);
      return;
  }
}

void Renderer::IndexRow(const uint8_t* const* channels, uint8_t* index) {
  const int32_t width = r_.width;
  if (mode_ == kModeBitmap) {
    for (int32_t x = 0; x < width; ++x) index[x] = (channels[0][x >> 3] & (0x80 >> (x & 7))) != 0 ? 0 : 1;
  } else if (mode_ == kModeIndexed || mode_ == kModeDuotone) {
    for (int32_t x = 0; x < width; ++x) index[x] = r_.indexMap[channels[0][x]];
  } else {
    std::memcpy(index, channels[0], size_t(width));
  }
}

template <class Row>
void Renderer::WalkRows(Row&& row) {
  const LongRect bounds = document_.BoundsRef();
  const int32_t width = r_.width, height = r_.height;
  const int32_t channelRowBytes = document_.Depth() == 1 ? (width + 7) / 8 : width;
  // As many rows as the memory budget holds, but at least one and no more than the image has. With
  // 1000 RGB columns a row takes 3000 bytes, so a budget of 300000 gives bands of 100 rows; an
  // image 250 rows high is then read as rows 150-249, 50-149 and 0-49.
  const int32_t bandRows = std::clamp<int32_t>(TIFFReadBudget() / (channelRowBytes * gathered_), 1, height);
  TLockedVMBlock band;
  band.Make(int64_t(bandRows) * channelRowBytes * gathered_);
  // Bands from the bottom: the DIB's first row is the image's last.
  for (int32_t bottom = height; bottom > 0; bottom -= bandRows) {
    UpdateProgress(height - bottom, height);
    PollEventsAndCheckCancel(true);
    const int32_t top = std::max(0, bottom - bandRows), rows = bottom - top;
    const LongRect rect{bounds.top + top, bounds.left, bounds.top + bottom, bounds.right};
    // The composite must be up to date for the band before its channel planes are read.
    document_.EnsureCompositeRect(rect);
    for (int16_t c = 0; c < gathered_; ++c) {
      const PlaneRef& plane = document_.GetCompositeChannelRef(c);
      if (!plane) RaiseFailure(kParamErr, 0);
      // Channels lie one after another in the band, spaced by this band's own row count. The
      // topmost band may be shorter than bandRows, so the reading below has to use the same count.
      CopyPlaneRowsOut(*plane, rect, band.data() + int64_t(c) * rows * channelRowBytes, channelRowBytes);
    }
    for (int32_t y = rows - 1; y >= 0; --y) {
      const uint8_t* channels[4] = {};
      for (int16_t c = 0; c < gathered_; ++c)
        channels[c] = band.data() + (int64_t(c) * rows + y) * channelRowBytes;
      // The row number counts from the top of the image, not from the document's bounds. The
      // channel pointers hold just for this call, since the next band overwrites the memory.
      row(top + y, channels);
    }
  }
  UpdateProgress(height, height);
}

void Renderer::MakeDIB() {
  const int32_t width = r_.width, height = r_.height, bits = r_.bitsPerPixel;
  // DIB rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, giving 271 / 32 = 8
  // words, or 32 bytes for 30 of data.
  r_.rowBytes = (bits * width + 31) / 32 * 4;
  const int64_t total = kInfoHeaderSize + 4 * int64_t(r_.paletteLength) + int64_t(height) * r_.rowBytes;
  // The 64-bit total cannot wrap before the test. A 3000 by 2000 image at 24 bits needs 18000040
  // bytes: too large for the default limit, yet allowed for the desktop.
  if (total > (ClipboardRenderingForDesktop() ? kLargestDesktopDIB : r_.largestDib)) RaiseFailure(kMemFullErr, 0);
  const int32_t perMetre = r_.resolution / kPerMetreToFixedInch;
  // Zero in the header stands for a full palette of the bit depth, so 256 greys are listed as 0
  // but 10 colours at 4 bits as 10. At 24 bits the length is 0 already.
  const uint32_t listed = r_.paletteLength != (1 << bits) ? uint32_t(r_.paletteLength) : 0;
  r_.header = BITMAPINFOHEADER{DWORD(kInfoHeaderSize), width, height, 1, WORD(bits), 0, 0, perMetre, perMetre,
                               listed, listed};
  // Zeroed memory is relied on: the compression and image size fields are never written and must
  // read 0, the row padding stays 0, and the 4-bit case ORs its pixels into the bytes.
  r_.dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, SIZE_T(total));
  if (r_.dib == nullptr) RaiseFailure(kMemFullErr, 0);
  auto* block = static_cast<uint8_t*>(GlobalLock(r_.dib));
  struct Unlock {
    HGLOBAL block;
    ~Unlock() { GlobalUnlock(block); }
  } unlock{r_.dib};
  // The header field by field, little-endian.
  PutLittle(block, kInfoHeaderSize, 4);
  PutLittle(block + 4, uint32_t(width), 4);
  PutLittle(block + 8, uint32_t(height), 4);
  PutLittle(block + 12, 1, 2);
  PutLittle(block + 14, uint32_t(bits), 2);
  PutLittle(block + 24, uint32_t(perMetre), 4);
  PutLittle(block + 28, uint32_t(perMetre), 4);
  PutLittle(block + 32, listed, 4);
  PutLittle(block + 36, listed, 4);
  uint8_t* at = block + kInfoHeaderSize;
  for (int i = 0; i < r_.paletteLength; ++i, at += 4) {
    // DIB colour entries run blue, green, red and a reserved byte, which stays 0.
    at[0] = r_.palette[size_t(3 * i + 2)];
    at[1] = r_.palette[size_t(3 * i + 1)];
    at[2] = r_.palette[size_t(3 * i)];
  }
  uint8_t* rows = at;
  std::vector<uint8_t> work(size_t(width) * 3);
  WalkRows([&](int32_t y, const uint8_t* const* channels) {
    uint8_t* out = rows + int64_t(height - 1 - y) * r_.rowBytes;
    switch (bits) {
      case 1:
        // Set bits are black in the document and index 0 here.
        for (int32_t i = 0; i < (width + 7) / 8; ++i) out[i] = uint8_t(~channels[0][i]);
        // Inverting the row also set its unused end bits; this clears them. At width 10 the second
        // byte is masked with 0xC0, keeping its two real pixels.
        if (width % 8 != 0) out[(width - 1) / 8] = uint8_t(out[(width - 1) / 8] & (0xFF << (8 - width % 8)));
        break;
      case 4:
        IndexRow(channels, work.data());
        for (int32_t x = 0; x < width; ++x)
          out[x / 2] = uint8_t(out[x / 2] | (x % 2 == 0 ? work[size_t(x)] << 4 : work[size_t(x)]));
        break;
      case 8: IndexRow(channels, out); break;
      default:
        ColourRow(channels, work.data());
        for (int32_t x = 0; x < width; ++x) {
          out[3 * x] = work[size_t(3 * x + 2)];
          out[3 * x + 1] = work[size_t(3 * x + 1)];
          out[3 * x + 2] = work[size_t(3 * x)];
        }
        break;
    }
  });
}

void Renderer::MakeBitmap() {
  const int32_t columns = std::clamp<int32_t>(r_.width, 1, kWidestClipboardBitmap);
  const int32_t height = r_.height;
  HDC screen = GetDC(nullptr);
  const int planes = GetDeviceCaps(screen, PLANES), bitsPixel = GetDeviceCaps(screen, BITSPIXEL);
  r_.bitmap = CreateBitmap(columns, height, UINT(planes), UINT(bitsPixel), nullptr);
  r_.dc = r_.bitmap != nullptr ? CreateCompatibleDC(screen) : nullptr;
  ReleaseDC(nullptr, screen);
  if (r_.bitmap == nullptr || r_.dc == nullptr) RaiseFailure(kMemFullErr, 0);
  HPALETTE palette = nullptr, previous = nullptr;
  // Holds references, so it sees the palette selected later. The old palette goes back into the
  // device context before the new one is deleted, as GDI cannot delete a palette still in use.
  struct Release {
    ClipboardRenderer& r;
    HPALETTE& palette;
    HPALETTE& previous;
    ~Release() {
      if (palette != nullptr) {
        SelectPalette(r.dc, previous, FALSE);
        DeleteObject(palette);
      }
      DeleteDC(r.dc);
      r.dc = nullptr;
    }
  } release{r_, palette, previous};
  const bool indexed = r_.screenDepth <= 8;
  const std::vector<uint8_t> entries = ScreenPalette();
  if (indexed && r_.screenDepth > 1) {
    palette = MakePalette(entries);
    previous = SelectPalette(r_.dc, palette, FALSE);
    // Realised before any row is set, because the 8-bit rows pass indices into this palette
    // instead of colours.
    RealizePalette(r_.dc);
  }
  // One row at a time: 8-bit palette indices (1-bit black and white on a
  // monochrome screen), or blue, green and red.
  const int16_t rowBits = r_.screenDepth == 1 ? 1 : indexed ? 8 : 24;
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
  // A bottom-up DIB of the bitmap's height; each call sets one of its rows.
  header->bmiHeader =
      BITMAPINFOHEADER{DWORD(sizeof(BITMAPINFOHEADER)), columns, height, 1, WORD(rowBits), 0, 0, 0, 0, 0, 0};
  UINT usage = DIB_RGB_COLORS;
  if (rowBits == 1) {
    header->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    header->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  } else if (rowBits == 8) {
    usage = DIB_PAL_COLORS;
    auto* indices = reinterpret_cast<uint16_t*>(header->bmiColors);
    // An identity table: each pixel value names the palette entry of the same number.
    for (uint16_t i = 0; i < 256; ++i) indices[i] = i;
  }
  const int32_t width = r_.width;
  // The four spare bytes cover the padding of a row to a multiple of four: 5 pixels of 24 bits
  // fill 15 bytes but occupy 16.
  std::vector<uint8_t> rgb(size_t(width) * 3), out(size_t(columns) * 3 + 4);
  std::vector<uint8_t> index(static_cast<size_t>(width));
  // On an 8-bit screen a document with its own palette has that palette selected, so its indices
  // can be used directly. Other rows go through colours.
  const bool outputIndices = r_.bitsPerPixel != 24 && r_.screenDepth == 8;
  WalkRows([&](int32_t y, const uint8_t* const* channels) {
    std::fill(out.begin(), out.end(), 0);
    if (outputIndices) {
      IndexRow(channels, index.data());
      std::memcpy(out.data(), index.data(), size_t(columns));
    } else {
      ColourRow(channels, rgb.data());
      for (int32_t x = 0; x < columns; ++x) {
        const uint8_t* c = &rgb[size_t(3 * x)];
        switch (rowBits) {
          case 1:
            // Weighted brightness against a middle threshold: pure green gives 15045 / 100 = 150
            // and turns white, pure red gives 76 and stays black.
            if ((c[0] * 30 + c[1] * 59 + c[2] * 11) / 100 >= 128) out[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            break;
          case 8: out[size_t(x)] = r_.screenDepth == 4 ? NearestStandardColour(c) : CubeIndex(c); break;
          default:
            out[size_t(3 * x)] = c[2];
            out[size_t(3 * x + 1)] = c[1];
            out[size_t(3 * x + 2)] = c[0];
            break;
        }
      }
    }
    // Scan lines of a bottom-up DIB count from the bottom, so image row 0 is line height - 1. The
    // bitmap is never selected into the device context, which SetDIBits requires.
    if (SetDIBits(r_.dc, r_.bitmap, UINT(height - 1 - y), 1, out.data(), header, usage) == 0)
      RaiseFailure(kMemFullErr, 0);
  });
}

HANDLE Renderer::Render(UINT format) {
  const LongRect bounds = document_.BoundsRef();
  r_.document = &document_;
  r_.height = int16_t(bounds.bottom - bounds.top);
  r_.width = int16_t(bounds.right - bounds.left);
  r_.resolution = document_.Resolution();
  if (document_.Depth() != 1 && document_.Depth() != 8) RaiseFailure(kParamErr, 0);
  ChooseOutput();
  HDC screen = GetDC(nullptr);
  // Both factors are needed: a 16-colour screen may report four planes of one bit each, which
  // makes 4.
  int depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  const bool screenHasPalette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
  ReleaseDC(nullptr, screen);
  if (depth == 16 || depth == 32) depth = 24;
  r_.screenDepth = int16_t(depth);

  switch (format) {
    case CF_PALETTE:
      if (!screenHasPalette) return nullptr;
      r_.screenPalette = MakePalette(ScreenPalette());
      return r_.screenPalette;
    case CF_DIB: {
      FailureFrame frame;
      if (!frame.Try([&] { MakeDIB(); })) {
        // A failed rendering leaves no half-filled block behind, and the cleared field keeps the
        // freed handle from being used again.
        if (r_.dib != nullptr) GlobalFree(r_.dib);
        r_.dib = nullptr;
      }
      frame.Pop();
      return r_.dib;
    }
    case CF_BITMAP: {
      FailureFrame frame;
      if (!frame.Try([&] { MakeBitmap(); })) {
        if (r_.bitmap != nullptr) DeleteObject(r_.bitmap);
        r_.bitmap = nullptr;
      }
      frame.Pop();
      return r_.bitmap;
    }
    default: return nullptr;
  }
}

}  // namespace

HANDLE RenderImageForClipboard(ClipboardRenderer& renderer, TImageDocument& document, UINT format) {
  return Renderer(renderer, document).Render(format);
}
