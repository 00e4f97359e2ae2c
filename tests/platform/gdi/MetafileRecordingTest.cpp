// Memory metafiles recorded on their device context: the mapping and
// StretchDIBits calls become records that play the picture back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"

namespace {

// A bottom-up 24-bit DIB of 3 x 2 pixels: its header, then its rows.
std::vector<uint8_t> SmallDib() {
  std::vector<uint8_t> dib(40 + 2 * 12, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 3);
  put32(8, 2);
  dib[12] = 1;
  dib[14] = 24;
  // Bottom row blue, green, red; top row white, black, grey (B, G, R bytes).
  const uint8_t rows[2][9] = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 255, 255, 0, 0, 0, 128, 128, 128}};
  for (int r = 0; r < 2; ++r) std::copy(rows[r], rows[r] + 9, dib.begin() + 40 + r * 12);
  return dib;
}

TEST(MetafileRecordingTest, AStretchedDibPlaysBackScaledIntoTheWindowExtent) {
  EXPECT_EQ(CreateMetaFile("picture.wmf"), nullptr) << "only memory metafiles";
  HDC recording = CreateMetaFile(nullptr);
  ASSERT_NE(recording, nullptr);
  EXPECT_TRUE(IsRecordingMetafile(recording));
  const std::vector<uint8_t> dib = SmallDib();
  SetMapMode(recording, MM_ANISOTROPIC);
  SetWindowOrgEx(recording, 0, 0, nullptr);
  SetWindowExtEx(recording, 3, 2, nullptr);
  EXPECT_EQ(StretchDIBits(recording, 0, 0, 3, 2, 0, 0, 3, 2, dib.data() + 40,
                          reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY),
            2);
  HMETAFILE metafile = CloseMetaFile(recording);
  ASSERT_NE(metafile, nullptr);
  EXPECT_FALSE(IsRecordingMetafile(recording));
  // A standard in-memory metafile: type 1, 9-word header, version 3.
  std::vector<uint8_t> bytes(GetMetaFileBitsEx(metafile, 0, nullptr));
  ASSERT_GT(bytes.size(), 18u);
  GetMetaFileBitsEx(metafile, UINT(bytes.size()), bytes.data());
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 9);
  EXPECT_EQ(bytes[5], 3);

  // Played into a 6 x 4 viewport: every source pixel covers 2 x 2.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 6, 4);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 6, 4, nullptr);
  ASSERT_TRUE(PlayMetaFile(dc, metafile));
  SetMapMode(dc, MM_TEXT);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 1, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 5, 3), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteMetaFile(metafile);
}

TEST(MetafileRecordingTest, ADibRecordCutShortIsPassedOver) {
  HDC recording = CreateMetaFile(nullptr);
  const std::vector<uint8_t> dib = SmallDib();
  StretchDIBits(recording, 0, 0, 3, 2, 0, 0, 3, 2, dib.data() + 40, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE metafile = CloseMetaFile(recording);
  std::vector<uint8_t> bytes(GetMetaFileBitsEx(metafile, 0, nullptr));
  GetMetaFileBitsEx(metafile, UINT(bytes.size()), bytes.data());
  DeleteMetaFile(metafile);
  // The record cut to fewer words than its bitmap needs, then the end.
  const size_t record = 18;
  const uint32_t words = (uint32_t(bytes[record]) | uint32_t(bytes[record + 1]) << 8) - 10;
  bytes[record] = uint8_t(words);
  bytes[record + 1] = uint8_t(words >> 8);
  bytes.resize(record + 2 * words);
  bytes.insert(bytes.end(), {3, 0, 0, 0, 0, 0});
  HMETAFILE damaged = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(damaged, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, 3, 2, WHITENESS);
  EXPECT_TRUE(PlayMetaFile(dc, damaged));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255)) << "nothing drawn";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteMetaFile(damaged);
}

}  // namespace
