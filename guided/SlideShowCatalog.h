#pragma once
// The screen saver's slide-show catalog (".adc", little-endian) and the
// slides it lists: the slide folder in its header, the entry and thumbnail
// a new slide adds, and the slide file read back to make the thumbnail.
// Everything here works on bytes and checks them: a catalog or slide that
// does not hold together is refused, never written into.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace slide_show {

inline constexpr size_t kFolderOffset = 37;
inline constexpr size_t kFolderBytes = 255;
inline constexpr size_t kCountOffset = 297;
inline constexpr size_t kHeaderBytes = 309;
inline constexpr size_t kEntryBytes = 25;
inline constexpr size_t kEntryNameBytes = 13;
inline constexpr int32_t kThumbnailWidth = 100;
inline constexpr int32_t kThumbnailHeight = 75;
inline constexpr size_t kInfoHeaderBytes = 40;
// The entries a catalog made by the program has room for.
inline constexpr size_t kNewCatalogRoom = 500;

// The slide folder of a header of at least 292 bytes: the text before the
// first zero of the 255 bytes at 37. None without a zero there, or when
// the text is empty.
std::optional<std::string> SlideFolder(std::span<const uint8_t> header);

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};
// A new catalog without slides whose header names the slide folder (at most
// 254 bytes, else none) and that has room for `room` entries; the first
// thumbnail goes behind the room.
std::optional<std::vector<uint8_t>> EmptyCatalog(const std::string& folder, size_t room);

// The slide file names of the catalog's entries, first entry first (a name
// of 13 bytes may be the start of a longer one); none when the header is
// short or an entry lies past the end.
std::optional<std::vector<std::string>> EntryNames(std::span<const uint8_t> catalog);

// A slide of w x h keeps its size up to 100 x 75; a larger one is scaled
// to fit, keeping its proportions as far as whole pixels allow.
Size ThumbnailSize(int32_t width, int32_t height);

// Adds the entry for the slide file name (its first 13 bytes) and its
// thumbnail (a 40-byte information header and the rows) to the catalog.
// False, with the catalog unchanged, when its header is short, its count
// is full, an entry's thumbnail lies outside the file or inside the entry
// table, or the table has no room for one more entry before the first
// thumbnail.
bool AddEntry(std::vector<uint8_t>& catalog, const std::string& fileName, std::span<const uint8_t> thumbnail);

// A slide file read back: its pixels as 8-bit red, green and blue rows,
// top row first.
struct Slide {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};
// Reads a BMP file of 1, 4, 8, 16, 24 or 32 bits per pixel (uncompressed,
// or bit fields for 16 and 32). None when a size, count or offset does not
// fit the file.
std::optional<Slide> ReadSlide(std::span<const uint8_t> file);

// The thumbnail of the slide at the size: the 40-byte information header
// (24 bits per pixel) and the rows bottom first, each padded to 4 bytes.
std::vector<uint8_t> MakeThumbnail(const Slide& slide, Size size);

// The slide name as typed: 0 when a file name can be made of it (and then
// it is cut before its last dot), else the alert that says why: 10042 for
// a character a file name cannot hold (or, with short names, a second
// dot), 10041 (short names) or 10040 (long names) for a name too long.
int16_t CheckSlideName(std::string& name, bool shortNames);

}  // namespace slide_show
