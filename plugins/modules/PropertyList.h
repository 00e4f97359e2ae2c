#pragma once
// Property lists ('PiPL'): how a plug-in module describes itself. One block,
// every integer 32-bit little-endian; a four-character code is such an
// integer with its first character in the high byte (so "kind" is stored as
// the bytes "dnik").
//
//   0  version: 0 or negative (a positive version makes the list invalid)
//   4  count of properties (zero or less: none)
//   8  the properties, one after another:
//        0 vendor, 4 key, 8 id, 12 length n, 16 n bytes of data, then
//        zeros up to a multiple of 4 (the next property starts there)
//
// The host looks up properties of vendor "8RUZ" and id 0 only. Every list
// read from a module file or from the plug-in cache is validated before use;
// the look-ups below stay inside the block whatever it holds.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "toolbox/ErrorCodes.h"
#include "toolbox/FourCharCode.h"

using PropertyList = std::vector<uint8_t>;

constexpr FourCharCode kHostVendor = FourCC("8RUZ");
constexpr size_t kPropertyListHeaderSize = 8;
constexpr size_t kPropertyHeaderSize = 16;

struct PiPLProperty {
  FourCharCode vendor = 0;
  FourCharCode key = 0;
  int32_t id = 0;
  std::span<const uint8_t> data;  // `length` bytes, inside the list
};

int32_t ReadLittle32(const uint8_t* bytes);
int16_t ReadLittle16(const uint8_t* bytes);
void WriteLittle32(uint8_t* bytes, uint32_t value);
void WriteLittle16(uint8_t* bytes, uint16_t value);

// The block holds at least the list header, a version not above 0, and every
// counted property's header and padded data.
bool ValidatePiPL(std::span<const uint8_t> list);

// The first property of that vendor, key and id, walking the counted ones.
std::optional<PiPLProperty> FindPiPLProperty(std::span<const uint8_t> list, FourCharCode vendor, FourCharCode key,
                                             int32_t id);
// False when absent; a length other than 4 raises the silent failure (0).
bool GetPiPLLongProperty(std::span<const uint8_t> list, FourCharCode vendor, FourCharCode key, int32_t id,
                         int32_t& value);
// Bit n is the bit of value 128 >> (n mod 8) in byte n div 8. False when
// absent; a byte beyond the data raises the silent failure.
bool GetPiPLPropertyBit(std::span<const uint8_t> list, FourCharCode vendor, FourCharCode key, int32_t id, int32_t bit,
                        bool& set);
// The property at a 0-based position; none when it is not below the count.
std::optional<PiPLProperty> GetPiPLPropertyAt(std::span<const uint8_t> list, int32_t index);

// Version 0, no properties.
PropertyList NewEmptyPiPL();
// Appends a property (data padded to 4) and counts it; answers the memory
// error (0 when it was added).
ErrorCode AddPiPLProperty(PropertyList& list, FourCharCode vendor, FourCharCode key, int32_t id,
                          std::span<const uint8_t> data);
// ("8RUZ", key, 0) with a 4-byte value; raises the memory error.
void AddPiPLLongProperty(PropertyList& list, FourCharCode key, int32_t value);
