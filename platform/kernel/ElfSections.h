#pragma once
// Sections of ELF files, read without loading any code. A code module (a
// plug-in) is a 64-bit little-endian ELF shared object; its resources are a
// resource container (ResourceContainer.h) stored in the section named
// kModuleResourceSection, which the build adds to the linked file and which
// is never mapped when the code is loaded.
//
// Only ELF64 little-endian files are accepted. Every offset and size of the
// file is checked against the file's size before anything is read or
// allocated.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

constexpr std::string_view kModuleResourceSection = ".kqres";
// Files, section tables and name tables above these sizes are refused.
constexpr uint64_t kElfLargestSectionTable = uint64_t(1) << 20;
constexpr uint64_t kElfLargestNameTable = uint64_t(1) << 20;

// Whether the first bytes of a file carry the ELF signature.
bool HasElfSignature(std::span<const uint8_t> head);

enum class ElfSectionLookup { kFound, kAbsent, kNotElf, kDamaged };

// Reads `size` bytes at `offset` of the file; false when they cannot be read.
using ElfFileReader = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;

struct ElfSectionPlace {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Finds the section of that name; kFound places it inside the file.
// kNotElf: no ELF64 little-endian signature; kDamaged: a header, a section
// or the name table lies outside the file, or the file cannot be read.
ElfSectionLookup FindElfSection(uint64_t fileSize, const ElfFileReader& read, std::string_view name,
                                ElfSectionPlace& place);
// The same over bytes in memory.
ElfSectionLookup FindElfSection(std::span<const uint8_t> file, std::string_view name, ElfSectionPlace& place);
