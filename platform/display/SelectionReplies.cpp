/*
 * Checks sizes from outside before calculating with them, so that an oversized claim is refused
 * instead of wrapping round. The free functions measure or decode a single value, while
 * SelectionAnswer carries state between calls: First clears the bytes of an earlier answer, and
 * Next appends to them until an empty value comes.
 */
#include "platform/display/SelectionReplies.h"

#include <climits>
#include <cstring>
#include <limits>

namespace {

size_t ItemSize(int format) { return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1; }

}  // namespace

bool PropertyValueSize(int format, unsigned long count, size_t& size) {
  const size_t unit = ItemSize(format);
  // Dividing the limit avoids the product, which could itself overflow.
  if (count > std::numeric_limits<size_t>::max() / unit) return false;
  size = size_t(count) * unit;
  return true;
}

bool PropertyReadLength(unsigned long after, size_t largest, long& units) {
  if (after > largest) return false;
  // Rounds up, so 5 bytes ask for 2 units; adding 3 before dividing could wrap for huge values.
  const unsigned long whole = after / 4 + (after % 4 != 0 ? 1 : 0);
  if (whole > static_cast<unsigned long>(LONG_MAX)) return false;
  units = long(whole);
  return true;
}

std::vector<SelectionAtom> AtomsOfValue(int format, const uint8_t* data, size_t size) {
  std::vector<SelectionAtom> atoms;
  if (format != 32 || data == nullptr) return atoms;
  const size_t n = size / sizeof(long);
  atoms.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    long atom = 0;
    // Copied out because the bytes need not be aligned for a long.
    std::memcpy(&atom, data + i * sizeof(long), sizeof atom);
    atoms.push_back(SelectionAtom(atom));
  }
  return atoms;
}

bool ValueNamesAtom(int format, const uint8_t* data, size_t size, SelectionAtom atom) {
  if (format != 32 || data == nullptr) return false;
  for (size_t at = 0; at + sizeof(long) <= size; at += sizeof(long)) {
    long item = 0;
    std::memcpy(&item, data + at, sizeof item);
    if (SelectionAtom(item) == atom) return true;
  }
  return false;
}

long TimestampOfValue(int format, const uint8_t* data, size_t size) {
  long at = 0;
  if (format == 32 && data != nullptr && size >= sizeof at) std::memcpy(&at, data, sizeof at);
  return at;
}

SelectionAnswer::Step SelectionAnswer::First(SelectionAtom type, int format, std::vector<uint8_t> value) {
  type_ = type;
  format_ = format;
  incremental_ = type == incr_;
  bytes_.clear();
  if (!incremental_) {
    bytes_ = std::move(value);
    return Step::kWhole;
  }
  // The announced size is a lower bound only: nothing is kept for it.
  return Step::kMore;
}

SelectionAnswer::Step SelectionAnswer::Next(SelectionAtom type, int format, const std::vector<uint8_t>& value) {
  type_ = type;
  format_ = format;
  if (value.empty()) return Step::kWhole;
  // The first test keeps the subtraction from wrapping. With a limit of 100 and 80 bytes held, 30
  // more are refused, as 80 exceeds 70, and the held bytes stay as they were.
  if (value.size() > largest_ || bytes_.size() > largest_ - value.size()) return Step::kTooLarge;
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  return Step::kMore;
}
