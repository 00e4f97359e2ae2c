// The activity pictures (ACTPICS.DLL) as the About tab shows them: each is
// a little photo with what the activity does drawn over it, never a flat
// area of one colour (a line drawing once came out solid black).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/ResourceContainer.h"

namespace {

// The picture's 4-bit pixels, top row first: after the picture header, a
// bottom-up device-independent bitmap with 16 colours.
bool DecodePicture(std::span<const uint8_t> data, int& width, int& height, std::vector<uint8_t>& pixels) {
  const auto at32 = [&](size_t at) {
    return int32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24);
  };
  size_t dib = 0;
  while (dib + 40 + 64 < data.size() && at32(dib) != 40) dib += 2;
  if (data.size() < dib + 40 + 64 || at32(dib) != 40 || (data[dib + 14] | data[dib + 15] << 8) != 4) return false;
  width = at32(dib + 4);
  height = at32(dib + 8);
  const size_t rowBytes = size_t((width * 4 + 31) / 32 * 4), bits = dib + 40 + 64;
  if (width <= 0 || height <= 0 || data.size() < bits + rowBytes * size_t(height)) return false;
  pixels.assign(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t byte = data[bits + size_t(height - 1 - y) * rowBytes + size_t(x / 2)];
      pixels[size_t(y) * size_t(width) + size_t(x)] = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }
  return true;
}

TEST(ActivityPicturesTest, EveryPictureShowsAPhotoNotAFlatArea) {
  std::ifstream in(std::filesystem::path(LUMI_BIN_DIR) / "ACTPICS.DLL", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  const auto container = ResourceContainer::Parse(std::move(bytes), &why);
  ASSERT_TRUE(container) << why;
  int pictures = 0;
  for (const ResourceEntry& entry : container->Entries()) {
    if (entry.type != ResourceName::Named("PICT")) continue;
    SCOPED_TRACE(entry.name.Describe());
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(DecodePicture(container->Data(entry), width, height, pixels));
    ++pictures;
    // The photo's inside, within its one-pixel frame.
    std::set<uint8_t> colours;
    for (int y = 7; y < 77 && y < height; ++y)
      for (int x = 9; x < 151 && x < width; ++x) colours.insert(pixels[size_t(y) * size_t(width) + size_t(x)]);
    EXPECT_GE(colours.size(), 2u);
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace
