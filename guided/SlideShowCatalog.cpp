/*
 * Builds, reads and extends a slide-show catalog held as bytes, and turns a BMP file into the
 * thumbnail stored in it. A catalog is a header, a table of fixed-size entries and then the
 * thumbnails, whose place and length the entries give. For a new slide, ReadSlide decodes the
 * file, ThumbnailSize picks the size, MakeThumbnail produces the bytes and AddEntry puts them into
 * the catalog. The functions share no state, and those that parse check lengths before they read.
 */
#include "guided/SlideShowCatalog.h"

#include "guided/GuidedAlerts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace slide_show {

namespace {

// These helpers check no bounds, so the caller must know that the bytes are there. The low byte
// comes first: 0x34 0x12 reads as 0x1234.
uint32_t Get16(std::span<const uint8_t> b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t Get32(std::span<const uint8_t> b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }
int32_t GetSigned32(std::span<const uint8_t> b, size_t at) { return int32_t(Get32(b, at)); }
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Positions inside a 25-byte entry: the name takes bytes 0 to 12, a 16-bit field follows at 13 and
// 32-bit fields at 15 and 19. The odd positions are why values are put together byte by byte.
constexpr size_t kOffsetField = 15;
constexpr size_t kSizeField = 19;
constexpr size_t kFlagField = 13;
constexpr size_t kFileHeaderBytes = 14;

bool IsAlphaNumeric(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::string> SlideFolder(std::span<const uint8_t> header) {
  if (header.size() < kFolderOffset + 1) return std::nullopt;
  // A header of fewer than 292 bytes is searched as far as it goes.
  const size_t available = std::min(kFolderBytes, header.size() - kFolderOffset);
  const auto begin = header.begin() + std::ptrdiff_t(kFolderOffset);
  const auto end = std::find(begin, begin + std::ptrdiff_t(available), uint8_t(0));
  // Without a zero the text has no known end, so it is refused rather than cut.
  if (end == begin + std::ptrdiff_t(available) || end == begin) return std::nullopt;
  return std::string(begin, end);
}

std::optional<std::vector<uint8_t>> EmptyCatalog(const std::string& folder, size_t room) {
  // A folder of 255 bytes would leave no place for the zero that SlideFolder needs, and a zero
  // inside the text would end it early. The count is a 16-bit field, which bounds the room.
  if (folder.empty() || folder.size() >= kFolderBytes || folder.find('\0') != std::string::npos ||
      room > 0xFFFF)
    return std::nullopt;
  // With room for 500 entries the first thumbnail starts at 309 + 500 * 25 = 12809.
  const size_t firstThumbnail = kHeaderBytes + room * kEntryBytes;
  std::vector<uint8_t> catalog(firstThumbnail, 0);
  std::copy(folder.begin(), folder.end(), catalog.begin() + std::ptrdiff_t(kFolderOffset));
  // The header's last 25 bytes stand for the entry before the first: its
  // thumbnail ends where the first one begins.
  const size_t before = kHeaderBytes - kEntryBytes;
  Put32(catalog, before + kOffsetField, uint32_t(firstThumbnail));
  Put32(catalog, before + kSizeField, 0);
  return catalog;
}

std::optional<std::vector<std::string>> EntryNames(std::span<const uint8_t> catalog) {
  if (catalog.size() < kHeaderBytes) return std::nullopt;
  const uint32_t count = Get16(catalog, kCountOffset);
  // The whole table is checked before the loop, so the iterators below stay inside the catalog.
  if (kHeaderBytes + uint64_t(count) * kEntryBytes > catalog.size()) return std::nullopt;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    const auto name = catalog.begin() + std::ptrdiff_t(kHeaderBytes + size_t(i) * kEntryBytes);
    // A name that fills its field has no zero; the search then stops at the field's end and all 13
    // bytes are kept.
    names.emplace_back(name, std::find(name, name + std::ptrdiff_t(kEntryNameBytes), uint8_t(0)));
  }
  return names;
}

Size ThumbnailSize(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return {0, 0};
  if (w <= kThumbnailWidth && h <= kThumbnailHeight) return {w, h};
  // a is the width at the full height of 75, b the height at the full width of 100, and the
  // comparison finds the side that limits. For 200 x 400, a = 37 and b = 200, so -125 < 63 and the
  // size is 37 x 74. For 400 x 200, a = 150 and b = 50, which gives 100 x 50.
  const int64_t a = int64_t(kThumbnailHeight) * w / h;
  const int64_t b = int64_t(kThumbnailWidth) * h / w;
  Size size;
  if (kThumbnailHeight - b < kThumbnailWidth - a)
    size = {int32_t(a), int32_t(a * h / w)};
  else
    size = {int32_t(b * w / h), int32_t(b)};
  // A very long and thin slide still gets a pixel across.
  if (size.width < 1 || size.height < 1)
    size = w >= h ? Size{std::min(w, kThumbnailWidth), 1} : Size{1, std::min(h, kThumbnailHeight)};
  return size;
}

// All checks come first; the changes are made in a copy that replaces the catalog at the end, so a
// refusal leaves nothing half written.
bool AddEntry(std::vector<uint8_t>& catalog, const std::string& fileName, std::span<const uint8_t> thumbnail) {
  if (catalog.size() < kHeaderBytes || catalog.size() > std::numeric_limits<uint32_t>::max()) return false;
  const std::span<const uint8_t> bytes(catalog);
  const uint32_t count = Get16(bytes, kCountOffset);
  // One more would wrap the 16-bit count to 0.
  if (count >= 0xFFFF) return false;
  // The table grows in place, so its new end must not reach into a thumbnail. With room for 500
  // entries, the 501st would end at 12834, past the first thumbnail at 12809, and is refused.
  const uint64_t tableEnd = kHeaderBytes + uint64_t(count + 1) * kEntryBytes;
  // Every thumbnail listed lies in the file, behind the grown table.
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kHeaderBytes + size_t(i) * kEntryBytes;
    if (at + kEntryBytes > catalog.size()) return false;
    const uint64_t offset = Get32(bytes, at + kOffsetField);
    if (offset < tableEnd || offset + Get32(bytes, at + kSizeField) > catalog.size()) return false;
  }
  // The new thumbnail follows the last one; in an empty catalog the last
  // 25 bytes of the header stand for the entry before.
  const size_t previous = count == 0 ? kHeaderBytes - kEntryBytes : kHeaderBytes + size_t(count - 1) * kEntryBytes;
  // In a new catalog with room for 500, the first thumbnail goes to 12809. If it is 100 x 75 it
  // takes 40 + 75 * 300 = 22540 bytes, and the next one goes to 35349.
  const uint64_t offset = uint64_t(Get32(bytes, previous + kOffsetField)) + Get32(bytes, previous + kSizeField);
  if (offset < tableEnd || offset > catalog.size()) return false;
  if (offset + thumbnail.size() > std::numeric_limits<uint32_t>::max()) return false;

  const size_t slot = size_t(tableEnd) - kEntryBytes;
  std::vector<uint8_t> changed = catalog;
  Put16(changed, kCountOffset, count + 1);
  // Clearing the field first ends a short name with a zero; a name of 13 bytes or more fills it
  // and has none.
  std::fill_n(changed.begin() + std::ptrdiff_t(slot), kEntryNameBytes, uint8_t(0));
  std::copy_n(fileName.begin(), std::min(fileName.size(), kEntryNameBytes), changed.begin() + std::ptrdiff_t(slot));
  Put16(changed, slot + kFlagField, 1);
  Put32(changed, slot + kOffsetField, uint32_t(offset));
  Put32(changed, slot + kSizeField, uint32_t(thumbnail.size()));
  if (changed.size() < offset + thumbnail.size()) changed.resize(size_t(offset + thumbnail.size()));
  std::copy(thumbnail.begin(), thumbnail.end(), changed.begin() + std::ptrdiff_t(offset));
  catalog = std::move(changed);
  return true;
}

std::optional<Slide> ReadSlide(std::span<const uint8_t> file) {
  if (file.size() < kFileHeaderBytes + kInfoHeaderBytes || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const uint64_t bitsOffset = Get32(file, 10);
  const std::span<const uint8_t> info = file.subspan(kFileHeaderBytes);
  if (Get32(info, 0) != kInfoHeaderBytes) return std::nullopt;
  const int32_t width = GetSigned32(info, 4);
  const int32_t rawHeight = GetSigned32(info, 8);
  const uint32_t bits = Get16(info, 14);
  const uint32_t compression = Get32(info, 16);
  const uint32_t used = Get32(info, 32);
  // The smallest 32-bit value has no positive counterpart, so it must be refused before the height
  // is negated below.
  if (width <= 0 || rawHeight == 0 || rawHeight == std::numeric_limits<int32_t>::min()) return std::nullopt;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // At most 2^28 pixels, which limits the rgb buffer to three times as many bytes.
  if (uint64_t(width) * uint64_t(height) > (uint64_t(1) << 28)) return std::nullopt;

  // The colour table: its size from the bits (the colours used when fewer);
  // bit fields bring three masks instead.
  size_t colours = 0;
  std::array<uint32_t, 3> masks{};
  const size_t tableAt = kFileHeaderBytes + kInfoHeaderBytes;
  switch (bits) {
    case 1:
    case 4:
    case 8:
      if (compression != 0) return std::nullopt;
      colours = size_t(1) << bits;
      if (used != 0 && used < colours) colours = used;
      break;
    case 16:
    case 32:
      if (compression == 3) {
        if (file.size() < tableAt + 12) return std::nullopt;
        for (size_t i = 0; i < 3; ++i) masks[i] = Get32(file, tableAt + 4 * i);
      } else if (compression == 0) {
        masks = bits == 16 ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                           : std::array<uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
      } else {
        return std::nullopt;
      }
      break;
    case 24:
      if (compression != 0) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (tableAt + colours * 4 > file.size()) return std::nullopt;
  // Rows are padded to 32-bit units: 5 pixels of 4 bits are 20 bits and take 4 bytes.
  const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
  // The offset is compared with the file size first, because the subtraction would wrap if it were
  // larger. Past this check, each row taken in the loop lies inside the file.
  if (bitsOffset < tableAt || bitsOffset > file.size() || rowBytes * uint64_t(height) > file.size() - bitsOffset)
    return std::nullopt;

  // Spreads a masked channel over 0 to 255. With the mask 0x7C00 the shift is 10 and the top value
  // 31, so a channel value of 16 becomes 16 * 255 / 31 = 131. A zero mask has to leave early, as
  // the loop would find no set bit to stop at.
  auto level = [](uint32_t value, uint32_t mask) -> uint8_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t top = mask >> shift;
    return uint8_t(uint64_t((value & mask) >> shift) * 255 / top);
  };
  Slide slide;
  slide.width = width;
  slide.height = height;
  slide.rgb.resize(size_t(width) * size_t(height) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t stored = topDown ? y : height - 1 - y;
    const std::span<const uint8_t> row = file.subspan(size_t(bitsOffset + rowBytes * uint64_t(stored)), size_t(rowBytes));
    uint8_t* out = slide.rgb.data() + size_t(y) * size_t(width) * 3;
    for (int32_t x = 0; x < width; ++x, out += 3) {
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const size_t bit = size_t(x) * bits;
          // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted down by 4
          // and pixel 1 by 0.
          const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          // An index past a shortened colour table becomes black instead of reading the bytes
          // behind the table.
          if (index < colours) {
            const size_t entry = tableAt + index * 4;
            out[0] = file[entry + 2];
            out[1] = file[entry + 1];
            out[2] = file[entry];
          } else {
            out[0] = out[1] = out[2] = 0;
          }
          break;
        }
        case 24:
          out[0] = row[size_t(x) * 3 + 2];
          out[1] = row[size_t(x) * 3 + 1];
          out[2] = row[size_t(x) * 3];
          break;
        default: {
          const uint32_t value = bits == 16 ? Get16(row, size_t(x) * 2) : Get32(row, size_t(x) * 4);
          for (size_t c = 0; c < 3; ++c) out[c] = level(value, masks[c]);
          break;
        }
      }
    }
  }
  return slide;
}

// The size must not be negative; ThumbnailSize gives a fitting one. Header fields not set here
// stay zero, which includes the compression.
std::vector<uint8_t> MakeThumbnail(const Slide& slide, Size size) {
  const size_t rowBytes = (size_t(size.width) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> out(kInfoHeaderBytes + rowBytes * size_t(size.height), 0);
  Put32(out, 0, kInfoHeaderBytes);
  Put32(out, 4, uint32_t(size.width));
  Put32(out, 8, uint32_t(size.height));
  Put16(out, 12, 1);
  Put16(out, 14, 24);
  // An empty slide has no pixels to sample, so the rows stay black.
  if (slide.width <= 0 || slide.height <= 0) return out;
  for (int32_t y = 0; y < size.height; ++y) {
    // Takes one source pixel for each target pixel, without averaging: from 300 rows to 75, target
    // row 1 reads source row 4.
    const int64_t sy = int64_t(y) * slide.height / size.height;
    const uint8_t* in = slide.rgb.data() + size_t(sy) * size_t(slide.width) * 3;
    // Bottom row first.
    uint8_t* row = out.data() + kInfoHeaderBytes + size_t(size.height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < size.width; ++x) {
      const int64_t sx = int64_t(x) * slide.width / size.width;
      row[size_t(x) * 3] = in[sx * 3 + 2];
      row[size_t(x) * 3 + 1] = in[sx * 3 + 1];
      row[size_t(x) * 3 + 2] = in[sx * 3];
    }
  }
  return out;
}

int16_t CheckSlideName(std::string& name, bool shortNames) {
  const char* marks = shortNames ? "!#$%&'()+-.@^_`{}~" : " !#$%&'()+,-.;=@[]^_`{}~";
  size_t dots = 0;
  for (unsigned char c : name) {
    if (c == '.') ++dots;
    // Letters beyond ASCII (UTF-8) are letters of a long name.
    const bool letter = IsAlphaNumeric(c) || (!shortNames && c >= 0x80);
    // strchr also finds the string's closing zero, so a zero byte in the name needs its own test.
    if (!letter && (c == 0 || std::strchr(marks, c) == nullptr)) return kSlideNameCharactersAlert;
  }
  if (shortNames && dots > 1) return kSlideNameCharactersAlert;
  const size_t limit = shortNames ? 9 : 251;
  const size_t dot = name.rfind('.');
  // With a dot, just the part before the last one is measured, since the rest is cut off below:
  // "a.b.bmp" becomes "a.b". On an alert the name stays as typed.
  if (dot != std::string::npos ? dot >= limit : name.size() > limit) return shortNames ? kShortSlideNameTooLongAlert : kSlideNameTooLongAlert;
  if (dot != std::string::npos) name.resize(dot);
  return 0;
}

}  // namespace slide_show
