// Code modules: the section of an ELF file that carries a module's
// resources, found without loading the code, and what LoadLibrary and
// GetProcAddress make of files that are not what they claim.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/ElfSections.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/ResourceContainer.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Writes the low bytes of v in little-endian order, growing the buffer with zeros when the field
// ends past it. Changing a field inside a finished file leaves its length alone.
void Put(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes) {
  if (b.size() < at + size_t(bytes)) b.resize(at + size_t(bytes));
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Section {
  std::string name;
  uint32_t type;  // 1 program bits, 8 no bits
  std::vector<uint8_t> data;
};

// A 64-bit little-endian ELF file of the sections (a null section first and
// the name table last), its section table at the end.
std::vector<uint8_t> ElfFile(const std::vector<Section>& sections) {
  std::vector<uint8_t> file(64, 0);
  // Marks a 64-bit little-endian file. The literal is split because E is a hex digit: joined, the
  // escape would swallow it.
  std::memcpy(file.data(),
              "\x7F"
              "ELF\x02\x01\x01",
              7);
  // The leading zero byte makes name offset 0 the empty name, which the null section refers to.
  std::string names(1, '\0');
  std::vector<std::pair<uint32_t, uint64_t>> placed;  // name offset, data offset
  for (const Section& s : sections) {
    // Both offsets are taken before the name and the data are appended, so they point at where
    // each starts.
    placed.emplace_back(uint32_t(names.size()), file.size());
    names += s.name + '\0';
    file.insert(file.end(), s.data.begin(), s.data.end());
  }
  // The name table lists its own name too, which must go in before the table is copied to the
  // file.
  const uint32_t tableName = uint32_t(names.size());
  names += ".shstrtab";
  names += '\0';
  const uint64_t namesAt = file.size();
  file.insert(file.end(), names.begin(), names.end());
  while (file.size() % 8) file.push_back(0);
  const uint64_t table = file.size();
  const uint16_t count = uint16_t(sections.size() + 2);
  // The header fields in turn: where the section table starts, the size of one entry, the number
  // of entries, and the index of the name table, which is the last entry.
  Put(file, 0x28, table, 8);
  Put(file, 0x3A, 64, 2);
  Put(file, 0x3C, count, 2);
  Put(file, 0x3E, uint16_t(count - 1), 2);
  // Zero filling supplies the null section's header and the fields not set below.
  file.resize(table + 64 * size_t(count), 0);
  for (size_t i = 0; i < sections.size(); ++i) {
    const size_t at = table + 64 * (i + 1);
    Put(file, at, placed[i].first, 4);
    Put(file, at + 4, sections[i].type, 4);
    Put(file, at + 24, placed[i].second, 8);
    Put(file, at + 32, sections[i].data.size(), 8);
  }
  const size_t last = table + 64 * (count - 1);
  Put(file, last, tableName, 4);
  // Type 3 is a string table.
  Put(file, last + 4, 3, 4);
  Put(file, last + 24, namesAt, 8);
  Put(file, last + 32, names.size(), 8);
  return file;
}

// A container with one resource of five bytes; the lookup and size checks below depend on its
// name, number and length.
std::vector<uint8_t> Container() {
  ResourceContainerWriter writer;
  writer.Add(ResourceName::Named("PiPL"), ResourceName::Id(16000), {0, 0, 1, 2, 3});
  return writer.Build();
}

}  // namespace

TEST(CodeModule, TheResourceSectionIsFoundOrTheFileRefused) {
  const std::vector<uint8_t> good = ElfFile({{".text", 1, {0xC3, 0xC3}}, {".kqres", 1, Container()}});
  ElfSectionPlace place;
  ASSERT_EQ(FindElfSection(good, kModuleResourceSection, place), ElfSectionLookup::kFound);
  EXPECT_EQ(place.size, Container().size());
  EXPECT_EQ(std::memcmp(good.data() + place.offset, "LRSC", 4), 0);

  // Two bytes of the offset are enough for a file this small. The entries are null, .text, .kqres
  // and the name table, so the damage below addresses the last two as 2 and 3.
  const size_t table = size_t(good[0x28]) | size_t(good[0x29]) << 8;
  auto damaged = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  // Anything but 64-bit little-endian ELF counts as not ELF; a file that passes that test and then
  // breaks is damaged. For the size that wraps, the data starts at 66, and 66 + (2^64 - 1) comes
  // round to 65, which a plain comparison of the sum with the file size would accept. A section of
  // type 8 has no bytes in the file, so there is nothing to read.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ElfSectionLookup expected;
  } cases[] = {
      {"no section of that name", ElfFile({{".text", 1, {1}}}), ElfSectionLookup::kAbsent},
      {"a resource container", Container(), ElfSectionLookup::kNotElf},
      {"a 32-bit file", damaged([](auto& b) { b[4] = 1; }), ElfSectionLookup::kNotElf},
      {"a big-endian file", damaged([](auto& b) { b[5] = 2; }), ElfSectionLookup::kNotElf},
      {"the header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40), ElfSectionLookup::kDamaged},
      {"the section table past the end", damaged([](auto& b) { Put(b, 0x28, b.size() - 8, 8); }),
       ElfSectionLookup::kDamaged},
      {"section headers of 32 bytes", damaged([](auto& b) { Put(b, 0x3A, 32, 2); }), ElfSectionLookup::kDamaged},
      {"a name table index past the count", damaged([](auto& b) { Put(b, 0x3E, 9, 2); }), ElfSectionLookup::kDamaged},
      {"the name table past the end", damaged([&](auto& b) { Put(b, table + 64 * 3 + 32, 1u << 30, 8); }),
       ElfSectionLookup::kDamaged},
      {"the section's data past the end", damaged([&](auto& b) { Put(b, table + 64 * 2 + 32, b.size(), 8); }),
       ElfSectionLookup::kDamaged},
      {"a size that wraps", damaged([&](auto& b) { Put(b, table + 64 * 2 + 32, ~uint64_t(0), 8); }),
       ElfSectionLookup::kDamaged},
      {"a section that takes no room", damaged([&](auto& b) { Put(b, table + 64 * 2 + 4, 8, 4); }),
       ElfSectionLookup::kDamaged},
  };
  for (const Case& c : cases) EXPECT_EQ(FindElfSection(c.bytes, kModuleResourceSection, place), c.expected) << c.what;
}

TEST(CodeModule, LoadLibraryReadsTheSectionAndRunsNothing) {
  TempDrive d('Q');
  const std::vector<uint8_t> withResources = ElfFile({{".kqres", 1, Container()}});
  const std::vector<uint8_t> without = ElfFile({{".text", 1, {0xC3}}});
  std::vector<uint8_t> broken = withResources;
  // The only section's data follows the 64-byte header directly, so this changes the container and
  // leaves the ELF structure intact.
  Put(broken, 64 + 12, 0xFFFF, 4);  // the container's size field
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"a.8bf", withResources}, {"b.8bf", without}, {"c.8bf", broken}, {"d.res", Container()}})
    d.WriteHostFile(name, std::string(bytes.begin(), bytes.end()));

  // The count is compared with its starting value, as earlier loads may already have raised it.
  const uint32_t opened = CodeModuleFilesOpened();
  HMODULE module = LoadLibrary("Q:\\a.8bf");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(CodeModuleFilesOpened(), opened + 1);
  EXPECT_EQ(LoadLibrary("Q:\\a.8bf"), module);
  EXPECT_EQ(CodeModuleFilesOpened(), opened + 1) << "a loaded file is not read again";
  HRSRC found = FindResource(module, MAKEINTRESOURCE(16000), "PiPL");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(module, found), 5u);
  // Its "code" is no shared object: asking for an entry fails cleanly.
  EXPECT_EQ(GetProcAddress(module, "Entry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  // Two loads gave the same handle, so it takes two releases.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));

  HMODULE bare = LoadLibrary("Q:\\b.8bf");
  ASSERT_NE(bare, nullptr) << "a module without resources is a module";
  EXPECT_EQ(FindResource(bare, MAKEINTRESOURCE(16000), "PiPL"), nullptr);
  FreeLibrary(bare);
  // The section itself can be found, but its damaged container makes the whole load fail.
  EXPECT_EQ(LoadLibrary("Q:\\c.8bf"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

  HMODULE library = LoadLibrary("Q:\\d.res");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetProcAddress(library, "Entry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << "a resource library has no code";
  FreeLibrary(library);
  // Either form has a module's signature, an ELF file or a bare container; a file starting with MZ
  // does not.
  EXPECT_TRUE(HasModuleSignature(withResources));
  EXPECT_TRUE(HasModuleSignature(Container()));
  EXPECT_FALSE(HasModuleSignature(std::vector<uint8_t>{'M', 'Z', 0, 0}));
}
