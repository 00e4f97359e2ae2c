/*
 * Finds a named section in an ELF64 file through a caller's read function, loading just the
 * header, the section table and the name table. Offsets and sizes are checked against the file
 * size before they are used to read. The name table is itself one of the sections, picked by an
 * index in the header, so it must be loaded before names can be compared. The form for bytes in
 * memory wraps them in a reader and takes the same path.
 */
#include "platform/kernel/ElfSections.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr size_t kHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint32_t kNoBitsSection = 8;  // SHT_NOBITS: takes no room in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;

uint64_t Read(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  // Starts at the last byte, so 34 12 gives 0x1234 whatever the host's byte order.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  // Subtracting avoids offset + size, which could wrap round for huge values and seem to fit.
  return offset <= fileSize && size <= fileSize - offset;
}

}  // namespace

bool HasElfSignature(std::span<const uint8_t> head) {
  return head.size() >= 4 && std::memcmp(head.data(), kElfMagic, 4) == 0;
}

ElfSectionLookup FindElfSection(uint64_t fileSize, const ElfFileReader& read, std::string_view name,
                                ElfSectionPlace& place) {
  place = {};
  uint8_t header[kHeaderSize];
  if (fileSize < kHeaderSize || !read(0, kHeaderSize, header)) {
    // A file too short for a header but with the signature is damaged rather than foreign.
    if (fileSize >= 4 && read(0, 4, header) && HasElfSignature({header, 4})) return ElfSectionLookup::kDamaged;
    return ElfSectionLookup::kNotElf;
  }
  if (!HasElfSignature({header, 4}) || header[4] != kClass64 || header[5] != kLittleEndian)
    return ElfSectionLookup::kNotElf;

  const uint64_t tableOffset = Read(header + 0x28, 8);
  const uint64_t entrySize = Read(header + 0x3A, 2);
  const uint64_t count = Read(header + 0x3C, 2);
  const uint64_t namesIndex = Read(header + 0x3E, 2);
  if (count == 0 || tableOffset == 0) return ElfSectionLookup::kAbsent;
  // Entries longer than 64 bytes are accepted, since the walk steps by entrySize.
  if (entrySize < kSectionHeaderSize || namesIndex == kExtendedIndex || namesIndex >= count)
    return ElfSectionLookup::kDamaged;
  const uint64_t tableSize = entrySize * count;  // both below 2^16: no overflow
  if (tableSize > kElfLargestSectionTable || !Inside(tableOffset, tableSize, fileSize))
    return ElfSectionLookup::kDamaged;
  std::vector<uint8_t> table(tableSize);
  if (!read(tableOffset, table.size(), table.data())) return ElfSectionLookup::kDamaged;

  const uint8_t* names = table.data() + namesIndex * entrySize;
  const uint64_t namesOffset = Read(names + 24, 8), namesSize = Read(names + 32, 8);
  if (namesSize > kElfLargestNameTable || !Inside(namesOffset, namesSize, fileSize)) return ElfSectionLookup::kDamaged;
  std::vector<uint8_t> nameTable(namesSize);
  if (!read(namesOffset, nameTable.size(), nameTable.data())) return ElfSectionLookup::kDamaged;

  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* section = table.data() + i * entrySize;
    const uint64_t at = Read(section, 4);
    if (at >= nameTable.size()) continue;
    const auto* text = reinterpret_cast<const char*>(nameTable.data() + at);
    const size_t length = strnlen(text, nameTable.size() - at);
    // A name that runs to the end of the table has no closing zero: in 10 bytes, one at 6 of
    // length 4 is skipped.
    if (at + length == nameTable.size() || std::string_view(text, length) != name) continue;
    if (Read(section + 4, 4) == kNoBitsSection) return ElfSectionLookup::kDamaged;
    place.offset = Read(section + 24, 8);
    place.size = Read(section + 32, 8);
    if (!Inside(place.offset, place.size, fileSize)) {
      place = {};
      return ElfSectionLookup::kDamaged;
    }
    return ElfSectionLookup::kFound;
  }
  return ElfSectionLookup::kAbsent;
}

ElfSectionLookup FindElfSection(std::span<const uint8_t> file, std::string_view name, ElfSectionPlace& place) {
  auto read = [&](uint64_t offset, size_t size, uint8_t* out) {
    if (!Inside(offset, size, file.size())) return false;
    // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
    if (size != 0) std::memcpy(out, file.data() + offset, size);
    return true;
  };
  return FindElfSection(file.size(), read, name, place);
}
