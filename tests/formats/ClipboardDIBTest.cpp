// Packed DIBs: read into documents at every depth, with their palettes,
// resolutions and row orders, and the ones refused; documents rendered as
// CF_DIB, CF_BITMAP and CF_PALETTE.
#include "color/ColorPixels.h"
#include "formats/clipboard/ClipboardRendering.h"
#include "formats/clipboard/DIBReader.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Clipboard.h"
#include "tests/formats/TIFFTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Colour = std::array<uint8_t, 3>;

// Builds packed DIBs byte by byte from a description, reads them into documents, and renders
// documents into clipboard formats to check the bytes or objects that come out. Dib turns a
// DibSpec into header, palette and rows; ReadDib feeds those bytes to the reader and reduces the
// outcome to one code. RenderDib goes the other way, and Little picks header fields out of its
// result. Several tests chain the two directions to show that an image survives the round trip.
struct DibSpec {
  int32_t width = 4, height = 2;
  int16_t bits = 24;
  uint32_t compression = 0;
  // The header's count of colours used; 0 stands for the full palette of the depth, as the 1-bit
  // test relies on.
  uint32_t used = 0;
  int32_t perMetreX = 0, perMetreY = 0;
  // A value above 40 adds filler after the standard fields. One below 40 would cut those fields
  // off in Dib, so the core header case patches the finished bytes instead.
  uint32_t headerSize = 40;
  std::vector<Colour> palette;  // red, green, blue
  Bytes rows;                   // as stored: padded, bottom row first unless the height is negative
};

// Low byte first, for n up to 4: 2835 is 0x0B13 and is written as 13 0B.
void PutLittle(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes Dib(const DibSpec& s) {
  Bytes b;
  PutLittle(b, s.headerSize, 4);
  PutLittle(b, uint32_t(s.width), 4);
  // The cast keeps a negative height's bits, so -2 is stored as FE FF FF FF and marks a top-down
  // image.
  PutLittle(b, uint32_t(s.height), 4);
  PutLittle(b, 1, 2);
  PutLittle(b, uint32_t(s.bits), 2);
  PutLittle(b, s.compression, 4);
  PutLittle(b, 0, 4);
  PutLittle(b, uint32_t(s.perMetreX), 4);
  PutLittle(b, uint32_t(s.perMetreY), 4);
  PutLittle(b, s.used, 4);
  PutLittle(b, 0, 4);
  // The fields above come to 40 bytes, so this does nothing for the default header. For a 124-byte
  // one it adds 84 filler bytes, which would show up as wrong colours if the palette were read
  // from offset 40.
  b.resize(s.headerSize, 0xEE);
  // Palette entries are stored blue, green, red and a zero byte, the reverse of Colour.
  for (const Colour& c : s.palette) b.insert(b.end(), {c[2], c[1], c[0], 0});
  b.insert(b.end(), s.rows.begin(), s.rows.end());
  return b;
}

class ClipboardDIBTest : public tifftest::TIFFDocumentTest {
 protected:
  void TearDown() override {
    // The screen depth is shared by the whole process, and one test changes it to 8 bits.
    // Restoring it here also covers a test that stops early.
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight, 32);
    TIFFDocumentTest::TearDown();
  }
  // Returns 1 for success, otherwise the error raised, so one comparison serves both outcomes. The
  // document is a new one for each call and is set even when reading fails.
  ErrorCode ReadDib(const Bytes& dib, TImageDocument*& document) {
    document = NewDocument();
    const CaughtFailure caught = ReadBytesWith(dib, [&](TStreamReader& reader) { ReadDIB(*document, reader); });
    return caught.raised ? caught.error : ErrorCode(1);
  }
  // The CF_DIB of a document as bytes.
  Bytes RenderDib(TImageDocument& document) {
    ClipboardRenderer renderer;
    HANDLE dib = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] { dib = RenderImageForClipboard(renderer, document, CF_DIB); });
    EXPECT_FALSE(caught.raised) << caught.error;
    // An empty result makes the callers' size checks fail rather than having them read through a
    // null handle.
    if (dib == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(GlobalLock(dib));
    // Copied while the memory is locked; the handle is then freed here, so callers have nothing to
    // release.
    Bytes bytes(data, data + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bytes;
  }
  static uint32_t Little(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    // The checked access throws on a DIB that is too short, where plain indexing would read past
    // its end.
    for (int i = 0; i < n; ++i) v |= uint32_t(b.at(at + size_t(i))) << (8 * i);
    return v;
  }
};

TEST_F(ClipboardDIBTest, ReadsEveryDepth) {
  // 1 bit, black and white: a greyscale document of 0 and 255. Rows are
  // stored bottom-up, each padded to 4 bytes.
  DibSpec bits;
  bits.bits = 1;
  bits.width = 10;
  bits.palette = {{0, 0, 0}, {255, 255, 255}};
  // The first four bytes are the bottom row: C0 40 is 11000000 01, so pixels 0, 1 and 9 are white.
  // FF C0 sets all ten pixels of the top row.
  bits.rows = {0xC0, 0x40, 0, 0, 0xFF, 0xC0, 0, 0};
  TImageDocument* document = nullptr;
  ASSERT_EQ(ReadDib(Dib(bits), document), 1);
  EXPECT_EQ(document->Mode(), kModeGrayscale);
  EXPECT_EQ(Pixels(*document, 0), (Samples{255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
                                           255, 255, 0, 0, 0, 0, 0, 0, 0, 255}));

  // 4 bits, three colours: indexed, the table's other entries black.
  DibSpec nibbles;
  nibbles.bits = 4;
  nibbles.width = 3;
  nibbles.used = 3;
  nibbles.palette = {{200, 0, 0}, {0, 90, 0}, {1, 2, 3}};
  // The high half of a byte is the left pixel. The bottom row 21 00 reads 2, 1, 0 and the top row
  // 01 20 reads 0, 1, 2.
  nibbles.rows = {0x21, 0x00, 0, 0, 0x01, 0x20, 0, 0};
  ASSERT_EQ(ReadDib(Dib(nibbles), document), 1);
  EXPECT_EQ(document->Mode(), kModeIndexed);
  EXPECT_EQ(Pixels(*document, 0), (Samples{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(document->ColorTable()[0], 200);
  // The table holds 256 reds, then 256 greens, then 256 blues, so this is the green of entry 1.
  EXPECT_EQ(document->ColorTable()[256 + 1], 90);
  EXPECT_EQ(document->ColorTable()[512 + 2], 3);
  EXPECT_EQ(document->ColorTable()[3], 0);

  // 8 bits with 17 colours used behind a 124-byte header: 17 entries, the
  // rest black.
  DibSpec bytes;
  bytes.bits = 8;
  bytes.width = 2;
  bytes.height = 1;
  bytes.used = 17;
  bytes.headerSize = 124;
  for (int i = 0; i < 17; ++i) bytes.palette.push_back({uint8_t(10 + i), 5, 7});
  // Pixel 200 lies past the 17 listed colours. It is accepted and keeps its index, which then
  // points at a black entry.
  bytes.rows = {16, 200, 0, 0};
  ASSERT_EQ(ReadDib(Dib(bytes), document), 1);
  EXPECT_EQ(document->Mode(), kModeIndexed);
  EXPECT_EQ(Pixels(*document, 0), (Samples{16, 200}));
  EXPECT_EQ(document->ColorTable()[16], 26);
  EXPECT_EQ(document->ColorTable()[17], 0);
  EXPECT_EQ(document->ColorTable()[256 + 17], 0);

  // 24 bits: blue, green, red; top-down for a negative height.
  DibSpec colour;
  colour.width = 2;
  colour.height = -2;
  // Two pixels take 6 bytes, padded to 8. Red is the third byte of each pixel, so channel 0 reads
  // 3, 6, 9, 12 and blue in channel 2 reads 1, 4, 7, 10.
  colour.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  ASSERT_EQ(ReadDib(Dib(colour), document), 1);
  EXPECT_EQ(document->Mode(), kModeRGB);
  EXPECT_EQ(Pixels(*document, 0), (Samples{3, 6, 9, 12}));
  EXPECT_EQ(Pixels(*document, 2), (Samples{1, 4, 7, 10}));
  // The same bytes with a positive height are bottom-up, so the two rows change places.
  colour.height = 2;
  ASSERT_EQ(ReadDib(Dib(colour), document), 1);
  EXPECT_EQ(Pixels(*document, 0), (Samples{9, 12, 3, 6}));

  // 24 bits, every pixel grey: one grey channel.
  colour.rows = {1, 1, 1, 4, 4, 4, 0, 0, 7, 7, 7, 9, 9, 9, 0, 0};
  ASSERT_EQ(ReadDib(Dib(colour), document), 1);
  EXPECT_EQ(document->Mode(), kModeGrayscale);
  EXPECT_EQ(document->GetStoredChannelCount(), 1);
  EXPECT_EQ(Pixels(*document, 0), (Samples{7, 9, 1, 4}));
}

TEST_F(ClipboardDIBTest, ResolutionFromPixelsPerMetre) {
  struct Case {
    int32_t x, y;
    int32_t resolution;
  };
  // Resolution is pixels per inch in 16.16 fixed point, and one pixel per metre is about 65536 x
  // 0.0254 = 1665 of its units. 2835 gives 4720275, about 72 per inch. The vertical value is used
  // when the horizontal one is 0. With neither, or with a value as low as 1, the result is 72.
  const Case cases[] = {{2835, 0, 4720275}, {0, 0, 72 << 16}, {0, 11811, 11811 * 1665}, {1, 0, 72 << 16}};
  for (const Case& c : cases) {
    DibSpec s;
    s.perMetreX = c.x;
    s.perMetreY = c.y;
    s.rows.assign(2 * 12, 0x40);
    TImageDocument* document = nullptr;
    ASSERT_EQ(ReadDib(Dib(s), document), 1);
    EXPECT_EQ(document->Resolution(), c.resolution) << c.x << " " << c.y;
  }
}

TEST_F(ClipboardDIBTest, RefusedBitmaps) {
  struct Case {
    const char* name;
    DibSpec spec;
    ErrorCode error;
    uint32_t headerSize = 0;  // written over the header's size field when not 0
  };
  // Starts each case from an 8-bit, 4 x 2 bitmap with two colours and exactly 8 bytes of rows, so
  // that the case's own change is what gets it refused. Cutting the rows to 7 leaves them one byte
  // short.
  auto with = [](auto change) {
    DibSpec s;
    s.bits = 8;
    s.used = 2;
    s.palette = {{0, 0, 0}, {9, 9, 9}};
    s.rows.assign(8, 1);
    change(s);
    return s;
  };
  const Case cases[] = {
      {"RLE8", with([](DibSpec& s) { s.compression = 1; }), kDIBUnsupportedError},
      {"16 bits", with([](DibSpec& s) { s.bits = 16; }), kDIBUnsupportedError},
      {"32 bits", with([](DibSpec& s) { s.bits = 32; }), kDIBUnsupportedError},
      {"2 bits", with([](DibSpec& s) { s.bits = 2; }), kDIBUnsupportedError},
      {"257 colours", with([](DibSpec& s) { s.used = 257; }), kDIBUnsupportedError},
      {"3 colours of 1 bit", with([](DibSpec& s) { s.bits = 1, s.used = 3; }), kDIBUnsupportedError},
      {"no width", with([](DibSpec& s) { s.width = 0; }), kDIBUnsupportedError},
      {"30001 wide", with([](DibSpec& s) { s.width = 30001; }), kDIBUnsupportedError},
      {"no height", with([](DibSpec& s) { s.height = 0; }), kDIBUnsupportedError},
      {"30001 high top-down", with([](DibSpec& s) { s.height = -30001; }), kDIBUnsupportedError},
      {"a core header", with([](DibSpec&) {}), kDIBUnsupportedError, 12},
      {"rows missing", with([](DibSpec& s) { s.rows.resize(7); }), kEofErr},
      {"header past the data", with([](DibSpec&) {}), kEofErr, 0x7FFFFFF0},
  };
  for (const Case& c : cases) {
    TImageDocument* document = nullptr;
    Bytes dib = Dib(c.spec);
    // Overwrites just the size field, low byte first, and leaves the other header bytes in place.
    // A headerSize of 0 skips the loop.
    for (int i = 0; i < 4 && c.headerSize != 0; ++i) dib[size_t(i)] = uint8_t(c.headerSize >> (8 * i));
    EXPECT_EQ(ReadDib(dib, document), c.error) << c.name;
  }
}

TEST_F(ClipboardDIBTest, RenderedDIBs) {
  // A bitmap: 1 bit, black then white, bottom-up; set (black) bits are 0.
  TImageDocument* bits = NoiseDocument(kModeBitmap, 1, 2, 10, 1, 3);
  // Ten pixels use two bytes, with six spare bits in the second. The top row F0 40 inverts to 0F
  // 80 and the lower row 01 80 to FE 40; the spare bits come out as 0, not 1.
  SetRows(*bits->GetChannelRef(0), bits->BoundsRef(), {0xF0, 0x40, 0x01, 0x80});
  Bytes dib = RenderDib(*bits);
  ASSERT_EQ(dib.size(), 40u + 8u + 2u * 4u);
  EXPECT_EQ(Little(dib, 0, 4), 40u);
  EXPECT_EQ(Little(dib, 4, 4), 10u);
  EXPECT_EQ(Little(dib, 8, 4), 2u);
  EXPECT_EQ(Little(dib, 14, 2), 1u);
  // The division drops the fraction: 4718592 / 1665 gives 2833, so 72 per inch does not survive a
  // round trip exactly.
  EXPECT_EQ(Little(dib, 24, 4), uint32_t((72 << 16) / 1665));
  EXPECT_EQ(Little(dib, 32, 4), 0u);
  EXPECT_EQ(Bytes(dib.begin() + 40, dib.begin() + 48), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
  EXPECT_EQ(Bytes(dib.begin() + 48, dib.end()), (Bytes{0xFE, 0x40, 0, 0, 0x0F, 0x80, 0, 0}));

  // Five distinct colours (black among them): 4 bits, 5 colours listed,
  // the lightest first.
  TImageDocument* indexed = NoiseDocument(kModeIndexed, 1, 1, 5, 8, 4);
  auto& table = indexed->ColorTable();
  table.fill(0);
  // The table has five distinct colours: these four, with (10, 10, 10) twice, and the black of the
  // unused entries. Five fit in 4 bits.
  const std::vector<Colour> colours = {{10, 10, 10}, {200, 0, 0}, {0, 200, 0}, {10, 10, 10}, {250, 250, 250}};
  for (size_t i = 0; i < colours.size(); ++i)
    for (size_t c = 0; c < 3; ++c) table[256 * c + i] = colours[i][c];
  SetRows(*indexed->GetChannelRef(0), indexed->BoundsRef(), {0, 1, 2, 3, 4});
  dib = RenderDib(*indexed);
  EXPECT_EQ(Little(dib, 14, 2), 4u);
  EXPECT_EQ(Little(dib, 32, 4), 5u);  // (10, 10, 10) twice, and black
  const Bytes palette(dib.begin() + 40, dib.begin() + 60);
  EXPECT_EQ(palette, (Bytes{250, 250, 250, 0, 0, 0, 200, 0, 0, 200, 0, 0, 10, 10, 10, 0, 0, 0, 0, 0}));
  // Rows start at 40 + 5 x 4 = 60, right after the listed colours. Pixels 0 to 4 become entries 3,
  // 1, 2, 3, 0, because the two equal colours share one entry.
  EXPECT_EQ(Bytes(dib.begin() + 60, dib.begin() + 63), (Bytes{0x31, 0x23, 0x00}));
  TImageDocument* copy = nullptr;
  ASSERT_EQ(ReadDib(dib, copy), 1);
  // Rendering renumbers the palette, so the round trip is compared by each pixel's colour and not
  // by its index.
  Bytes want, got;
  for (uint8_t i : Pixels(*indexed, 0))
    for (int c = 0; c < 3; ++c) want.push_back(indexed->ColorTable()[size_t(256 * c + i)]);
  for (uint8_t i : Pixels(*copy, 0))
    for (int c = 0; c < 3; ++c) got.push_back(copy->ColorTable()[size_t(256 * c + i)]);
  EXPECT_EQ(got, want);

  // Greyscale and RGB come back as they were.
  for (ImageMode mode : {kModeGrayscale, kModeRGB}) {
    const int16_t channels = mode == kModeRGB ? 3 : 1;
    // At 13 pixels wide both depths need row padding, 13 to 16 bytes and 39 to 40, so a wrong row
    // length would show.
    TImageDocument* source = NoiseDocument(mode, channels, 7, 13, 8, 5);
    // An exact multiple, 2835 x 1665, which comes back unchanged.
    source->SetResolution(4720275);
    dib = RenderDib(*source);
    EXPECT_EQ(Little(dib, 14, 2), mode == kModeRGB ? 24u : 8u);
    ASSERT_EQ(ReadDib(dib, copy), 1);
    EXPECT_EQ(copy->Mode(), mode);
    EXPECT_EQ(copy->Resolution(), 4720275);
    for (int16_t c = 0; c < channels; ++c) EXPECT_EQ(Pixels(*copy, c), Pixels(*source, c));
  }

  // CMYK comes as the screen's colours of its inks.
  TImageDocument* cmyk = NoiseDocument(kModeCMYK, 4, 1, 3, 8, 6);
  Bytes pixels(12);
  for (int16_t c = 0; c < 4; ++c) {
    const Samples plane = Pixels(*cmyk, c);
    for (size_t i = 0; i < 3; ++i) pixels[4 * i + size_t(c)] = plane[i];
  }
  // Converts in place, four bytes a pixel. The checks below read red, green and blue from bytes 1
  // to 3 and expect them in reverse order in the DIB.
  CmykPixelsToRgb(pixels.data(), 3);
  dib = RenderDib(*cmyk);
  // Three pixels take 9 bytes, padded to 12.
  ASSERT_EQ(dib.size(), 40u + 12u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Bytes(dib.begin() + 40 + ptrdiff_t(3 * i), dib.begin() + 43 + ptrdiff_t(3 * i)),
              (Bytes{pixels[4 * i + 3], pixels[4 * i + 2], pixels[4 * i + 1]}));

  // Larger than 16,711,679 bytes: memory full, nothing made.
  TImageDocument* large = NewDocument();
  // The rows alone come to 2400 x 2400 x 3 = 17,280,000 bytes, over the limit.
  ASSERT_FALSE(CatchAnyFailure([&] { large->InitializeImage(2400, 2400, kModeRGB, 8, 72 << 16, 3, false); }).raised);
  ClipboardRenderer renderer;
  EXPECT_FAILURE(kMemFullErr, RenderImageForClipboard(renderer, *large, CF_DIB));
  EXPECT_EQ(renderer.dib, nullptr);
}

TEST_F(ClipboardDIBTest, BitmapsAndPalettesForTheScreen) {
  // A 32-bit screen: a bitmap of its depth, at most 8192 wide, and no
  // palette.
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 3, 9000, 8, 7);
  ClipboardRenderer renderer;
  HANDLE handle = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { handle = RenderImageForClipboard(renderer, *rgb, CF_BITMAP); }).raised);
  ASSERT_NE(handle, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(handle, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 8192);
  EXPECT_EQ(info.bmHeight, 3);
  // Its pixels read back as the document's.
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 16);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(header.data());
  // The height of -3 asks for top-down rows, matching the document's order. A row is 8192 x 3 =
  // 24576 bytes, already a multiple of 4, so the index below needs no padding.
  bmi->bmiHeader = BITMAPINFOHEADER{DWORD(sizeof(BITMAPINFOHEADER)), 8192, -3, 1, 24, 0, 0, 0, 0, 0, 0};
  Bytes back(size_t(8192) * 3 * 3);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDIBits(screen, static_cast<HBITMAP>(handle), 0, 3, back.data(), bmi, DIB_RGB_COLORS), 3);
  ReleaseDC(nullptr, screen);
  const Samples red = Pixels(*rgb, 0), blue = Pixels(*rgb, 2);
  // The bitmap steps 8192 pixels a row and the document 9000. Column 8191 matching column 8191
  // shows that the image is cut off at the right, not scaled down.
  for (size_t y = 0; y < 3; ++y)
    for (size_t x : {size_t(0), size_t(1), size_t(8191)}) {
      EXPECT_EQ(back[(y * 8192 + x) * 3 + 2], red[y * 9000 + x]);
      EXPECT_EQ(back[(y * 8192 + x) * 3], blue[y * 9000 + x]);
    }
  DeleteObject(handle);
  renderer.Clear();
  // Both requests give a null handle; a true-colour screen has no palette to offer, and text is
  // not something an image is rendered as.
  EXPECT_EQ(RenderImageForClipboard(renderer, *rgb, CF_PALETTE), nullptr);
  EXPECT_EQ(RenderImageForClipboard(renderer, *rgb, CF_TEXT), nullptr);

  // An 8-bit screen: the colour cube for an RGB image, the document's own
  // colours for a greyscale one.
  ASSERT_TRUE(VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight, 8));
  TImageDocument* small = NoiseDocument(kModeRGB, 3, 2, 5, 8, 8);
  struct Case {
    TImageDocument* document;
    UINT entries;
    PALETTEENTRY last;
  };
  // The cube has 6 x 6 x 6 = 216 colours and the grey ramp 256; both end in white.
  const Case cases[] = {{small, 216, {255, 255, 255, 0}}, {NoiseDocument(kModeGrayscale, 1, 2, 5, 8, 9), 256, {255, 255, 255, 0}}};
  for (const Case& c : cases) {
    renderer.Clear();
    auto* palette = static_cast<HPALETTE>(RenderImageForClipboard(renderer, *c.document, CF_PALETTE));
    ASSERT_NE(palette, nullptr);
    // Room for more entries than either palette has, so the count returned is the palette's own
    // size.
    std::vector<PALETTEENTRY> entries(300);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 300, entries.data()), c.entries);
    EXPECT_EQ(entries[c.entries - 1].peRed, c.last.peRed);
    // Blue runs fastest in the cube, in steps of 255 / 5 = 51, so entry 1 has blue 51. In the grey
    // ramp entry 1 is simply 1.
    EXPECT_EQ(entries[1].peBlue, c.entries == 216 ? 51 : 1);
    DeleteObject(palette);
    renderer.Clear();
    HANDLE bitmap = RenderImageForClipboard(renderer, *c.document, CF_BITMAP);
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(bitmap);
  }
}

}  // namespace
