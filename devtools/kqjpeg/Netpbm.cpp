/*
 * Reads the header into sizes and a pixel offset, checking them against the file's full size, so a
 * caller can hold just the front of a file. The whole-image reader uses the same check and then
 * copies the samples out. P5 and P6 numbers are read in order, P7 fields by keyword.
 */
#include "devtools/kqjpeg/Netpbm.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// Numbers of the header: a value past this one is too large for anything
// here, so reading stops growing it there.
constexpr long kTooLarge = 1L << 30;

long Saturated(long value, int digit) {
  return value >= kTooLarge ? kTooLarge : value * 10 + digit;
}

// The decimal number at the front of the text (after blanks), -1 for none.
long LeadingNumber(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  long v = 0;
  bool any = false;
  for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p)
    v = Saturated(v, text[p] - '0'), any = true;
  // The flag tells a written 0 from no digits at all.
  return any ? v : -1;
}

}  // namespace

bool ReadNetpbmHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, NetpbmHeader& header) {
  const std::string_view b(reinterpret_cast<const char*>(bytes), available);
  size_t p = 0;
  auto skipSpace = [&] {
    for (;;) {
      while (p < b.size() && std::isspace(static_cast<unsigned char>(b[p]))) ++p;
      if (p < b.size() && b[p] == '#') {
        while (p < b.size() && b[p] != '\n') ++p;
      } else {
        return;
      }
    }
  };
  auto number = [&]() -> long {
    skipSpace();
    long v = 0;
    bool any = false;
    while (p < b.size() && std::isdigit(static_cast<unsigned char>(b[p]))) v = Saturated(v, b[p++] - '0'), any = true;
    return any ? v : -1;
  };
  if (b.size() < 2 || b[0] != 'P') return false;
  long width, height, channels, maxval;
  if (b[1] == '5' || b[1] == '6') {
    channels = b[1] == '5' ? 1 : 3;
    p = 2;
    width = number();
    height = number();
    maxval = number();
    // Exactly one byte is skipped, since a first sample may itself look like a blank. For "P5 2 2
    // 255" and a newline, p goes from 10 to 11, and the file needs 11 + 4 = 15 bytes.
    ++p;  // the one blank before the samples
  } else if (b[1] == '7') {
    const std::string_view text = b;
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string_view::npos) return false;
    auto field = [&](std::string_view key) -> long {
      const size_t at = text.find(key);
      // A missing key gives npos, which is not below end, so it yields -1 just like a key found
      // after the header.
      return at < end ? LeadingNumber(text.substr(at + key.size())) : -1;
    };
    width = field("WIDTH ");
    height = field("HEIGHT ");
    channels = field("DEPTH ");
    maxval = field("MAXVAL ");
    p = end + 7;
  } else {
    return false;
  }
  // Numbers that were missing arrive as -1 and are refused here too.
  if (width <= 0 || height <= 0 || width > kNetpbmMaxSide || height > kNetpbmMaxSide || maxval != 255 ||
      channels < 1 || channels > 4)
    return false;
  // At most 32767 * 32767 * 4 = 4294705156, which needs the 64-bit product.
  const uint64_t n = uint64_t(width) * uint64_t(height) * uint64_t(channels);
  // fileSize < p is tested before the subtraction, which would otherwise wrap. The header is
  // filled only once all checks pass.
  if (p > b.size() || fileSize < p || fileSize - p < n) return false;
  header = {int(width), int(height), int(channels), p};
  return true;
}

bool ReadNetpbm(const std::vector<uint8_t>& b, NetpbmImage& image) {
  NetpbmHeader header;
  if (!ReadNetpbmHeader(b.data(), b.size(), b.size(), header)) return false;
  const size_t n = size_t(header.width) * size_t(header.height) * size_t(header.channels);
  image.width = header.width;
  image.height = header.height;
  image.channels = header.channels;
  // The check above was given the vector's own size, so this range lies inside it; bytes after the
  // last sample are ignored.
  image.pixels.assign(b.begin() + long(header.offset), b.begin() + long(header.offset + n));
  return true;
}
