/*
 * Reads, checks and builds property lists held as plain bytes. The look-ups share Walk, which
 * finds each property from the end of the one before; PlaceAt checks the bounds before PropertyAt
 * reads. ValidatePiPL takes the same steps but refuses the list where a look-up would just stop.
 * What a look-up answers points into the caller's block, so the list must neither go nor grow
 * while the answer is in use.
 */
#include "plugins/modules/PropertyList.h"

#include <cstring>
#include <new>

#include "toolbox/Failure.h"

namespace {

// The place of one property: its start and the end of its padded data.
struct Place {
  size_t start = 0;
  size_t end = 0;
};

// Rounds up to a multiple of 4: 5 gives 8, while 4 and 0 stay as they are. In 64 bits even the
// largest 32-bit length rounds up without wrapping.
uint64_t Padded(uint64_t length) { return (length + 3) & ~uint64_t(3); }

// A negative count is passed on as it is; the loops over it then run no times, as for 0.
int32_t Count(std::span<const uint8_t> list) {
  return list.size() < kPropertyListHeaderSize ? 0 : ReadLittle32(list.data() + 4);
}

// The property starting at `at`; none when its header or padded data leaves
// the block.
std::optional<Place> PlaceAt(std::span<const uint8_t> list, size_t at) {
  // The first test must precede the subtraction, which is unsigned and would wrap if `at` lay
  // beyond the end.
  if (at > list.size() || list.size() - at < kPropertyHeaderSize) return std::nullopt;
  // Read as unsigned, a negative stored length becomes a huge one and fails the end test below.
  const uint64_t length = uint32_t(ReadLittle32(list.data() + at + 12));
  // A property at 8 with 5 bytes of data ends at 8 + 16 + 8 = 32, where the next one starts.
  const uint64_t end = at + kPropertyHeaderSize + Padded(length);
  if (end > list.size()) return std::nullopt;
  return Place{at, size_t(end)};
}

// Checks nothing itself: PlaceAt must have accepted `at` first. The data span has the stored
// length, without the padding.
PiPLProperty PropertyAt(std::span<const uint8_t> list, size_t at) {
  const uint8_t* p = list.data() + at;
  PiPLProperty property;
  property.vendor = FourCharCode(ReadLittle32(p));
  property.key = FourCharCode(ReadLittle32(p + 4));
  property.id = ReadLittle32(p + 8);
  property.data = list.subspan(at + kPropertyHeaderSize, uint32_t(ReadLittle32(p + 12)));
  return property;
}

// Calls visit(index, property) for each counted property that lies inside
// the block, in order, until it answers true; answers that property.
template <class Visit>
std::optional<PiPLProperty> Walk(std::span<const uint8_t> list, Visit&& visit) {
  const int32_t count = Count(list);
  size_t at = kPropertyListHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    const auto place = PlaceAt(list, at);
    // The next start is known only from this property's end, so nothing after a damaged one can be
    // reached.
    if (!place) return std::nullopt;
    PiPLProperty property = PropertyAt(list, at);
    if (visit(i, property)) return property;
    at = place->end;
  }
  return std::nullopt;
}

}  // namespace

int32_t ReadLittle32(const uint8_t* b) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}
int16_t ReadLittle16(const uint8_t* b) { return int16_t(uint16_t(b[0] | b[1] << 8)); }
void WriteLittle32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}
void WriteLittle16(uint8_t* b, uint16_t v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}

bool ValidatePiPL(std::span<const uint8_t> list) {
  if (list.size() < kPropertyListHeaderSize || ReadLittle32(list.data()) > 0) return false;
  const int32_t count = Count(list);
  size_t at = kPropertyListHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    const auto place = PlaceAt(list, at);
    if (!place) return false;
    at = place->end;
  }
  return true;
}

std::optional<PiPLProperty> FindPiPLProperty(std::span<const uint8_t> list, FourCharCode vendor, FourCharCode key,
                                             int32_t id) {
  return Walk(list, [&](int32_t, const PiPLProperty& p) { return p.vendor == vendor && p.key == key && p.id == id; });
}

bool GetPiPLLongProperty(std::span<const uint8_t> list, FourCharCode vendor, FourCharCode key, int32_t id,
                         int32_t& value) {
  const auto property = FindPiPLProperty(list, vendor, key, id);
  if (!property) return false;
  // A wrong length counts as a failure, not as absence, and `value` is left untouched.
  if (property->data.size() != 4) RaiseFailure(kNoErr, 0);
  value = ReadLittle32(property->data.data());
  return true;
}

bool GetPiPLPropertyBit(std::span<const uint8_t> list, FourCharCode vendor, FourCharCode key, int32_t id, int32_t bit,
                        bool& set) {
  const auto property = FindPiPLProperty(list, vendor, key, id);
  if (!property) return false;
  // Bit 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20. A negative bit is refused on the next
  // line, before the data is indexed.
  const size_t byte = size_t(uint32_t(bit)) / 8;
  if (bit < 0 || byte >= property->data.size()) RaiseFailure(kNoErr, 0);
  set = (property->data[byte] & (0x80 >> (bit % 8))) != 0;
  return true;
}

std::optional<PiPLProperty> GetPiPLPropertyAt(std::span<const uint8_t> list, int32_t index) {
  // The walk counts from 0, so a negative index could never match; answering here spares going
  // through the whole list.
  if (index < 0) return std::nullopt;
  return Walk(list, [&](int32_t i, const PiPLProperty&) { return i == index; });
}

PropertyList NewEmptyPiPL() {
  try {
    return PropertyList(kPropertyListHeaderSize, 0);
  } catch (const std::bad_alloc&) {
    RaiseFailure(kMemFullErr, 0);
  }
}

// The property goes at the very end of the vector, so a look-up finds it only if the counted ones
// end there. The data must not lie inside `list`, whose bytes may move when it grows.
ErrorCode AddPiPLProperty(PropertyList& list, FourCharCode vendor, FourCharCode key, int32_t id,
                          std::span<const uint8_t> data) {
  // The limit keeps the padded length within a signed 32-bit integer.
  if (list.size() < kPropertyListHeaderSize || data.size() > uint32_t(INT32_MAX) - 3) return kMemFullErr;
  const size_t at = list.size();
  try {
    // The zero fill supplies the padding. If memory runs out, the list and its count stay as they
    // were.
    list.resize(at + kPropertyHeaderSize + size_t(Padded(data.size())), 0);
  } catch (const std::bad_alloc&) {
    return kMemFullErr;
  }
  uint8_t* p = list.data() + at;
  WriteLittle32(p, vendor);
  WriteLittle32(p + 4, key);
  WriteLittle32(p + 8, uint32_t(id));
  WriteLittle32(p + 12, uint32_t(data.size()));
  // An empty span may have a null pointer, which memcpy must not be given.
  if (!data.empty()) std::memcpy(p + kPropertyHeaderSize, data.data(), data.size());
  WriteLittle32(list.data() + 4, uint32_t(ReadLittle32(list.data() + 4) + 1));
  return 0;
}

void AddPiPLLongProperty(PropertyList& list, FourCharCode key, int32_t value) {
  uint8_t bytes[4];
  WriteLittle32(bytes, uint32_t(value));
  const ErrorCode error = AddPiPLProperty(list, kHostVendor, key, 0, bytes);
  if (error != 0) RaiseFailure(error, 0);
}
