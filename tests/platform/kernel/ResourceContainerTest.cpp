/*
 * Checks the resource container from its bytes up to the Windows resource calls. A writer builds
 * one sample in memory; the tests parse it and look entries up, damage copies of it to see each
 * refused with a reason, and write it to a temporary drive to load it as a module. The expected
 * counts, texts and order all come from that sample, so a change to it reaches every test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/ResourceContainer.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Entries are added out of order on purpose, since the built container has to be sorted. Each
// string is stored under type 6 with its own id, not in blocks of 16 as in Windows string tables.
// The eighth Add repeats VIEW 3 and is refused, which leaves seven entries.
std::vector<uint8_t> SampleContainer() {
  ResourceContainerWriter writer;
  writer.Add(ResourceName::Named("STR#"), ResourceName::Id(501), Bytes("bases"));
  writer.Add(ResourceName::Named("_8BTG"), ResourceName::Id(50), Bytes("eight"));
  writer.Add(ResourceName::Id(6), ResourceName::Id(703), Bytes("item three"));
  writer.Add(ResourceName::Id(6), ResourceName::Id(0), Bytes("string zero"));
  writer.Add(ResourceName::Named("VIEW"), ResourceName::Id(20), Bytes("b"));
  writer.Add(ResourceName::Named("VIEW"), ResourceName::Id(3), Bytes("a"));
  writer.Add(ResourceName::Named("VIEW"), ResourceName::Named("Main"), Bytes("named"));
  EXPECT_FALSE(writer.Add(ResourceName::Named("VIEW"), ResourceName::Id(3), Bytes("again")));
  return writer.Build();
}

// Stores v with its low byte first, so 0x10000000 becomes 00 00 00 10. There is no bounds check:
// at + 4 must not exceed the size.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

TEST(ResourceContainer, RoundTripsAndFinds) {
  auto container = ResourceContainer::Parse(SampleContainer(), nullptr);
  ASSERT_TRUE(container);
  EXPECT_EQ(container->Entries().size(), 7u);
  const ResourceEntry* e = container->Find(ResourceName::Named("_8BTG"), ResourceName::Id(50));
  ASSERT_NE(e, nullptr);
  auto data = container->Data(*e);
  EXPECT_EQ(std::string(data.begin(), data.end()), "eight");
  // Type names are compared with case, unlike the module path in LoadsAsAModule.
  EXPECT_EQ(container->Find(ResourceName::Named("view"), ResourceName::Id(3)), nullptr);
  // A code holds four characters, the first in the highest byte. The leading digit here gains an
  // underscore, and the trailing blanks of the second code are dropped.
  EXPECT_EQ(ResourceTypeNameOfCode(0x38425447), "_8BTG");  // '8BTG'
  EXPECT_EQ(ResourceTypeNameOfCode(0x61622020), "ab");     // 'ab  '
}

TEST(ResourceContainer, RefusesDamagedFiles) {
  // The offsets below follow the layout: a 16-byte header with the entry count at 8 and the total
  // size at 12, then entries of 16 bytes with the type first and the id 4 bytes on. A set high bit
  // marks a field as the offset of a name. The count 0x10000000 times 16 is 2^32, which wraps to 0
  // in 32 bits, so a careless size check would let it through.
  std::vector<uint8_t> good = SampleContainer();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"signature", [](auto& b) { b[0] = 'X'; }},
      {"version", [](auto& b) { b[4] = 2; }},
      {"size field", [](auto& b) { Put32(b, 12, uint32_t(b.size() + 1)); }},
      {"entry count", [](auto& b) { Put32(b, 8, 0x10000000); }},
      {"data past the end", [](auto& b) { Put32(b, 16 + 8, uint32_t(b.size() - 2)); }},
      {"id 0", [](auto& b) { Put32(b, 16 + 4, 0); }},
      {"name offset", [](auto& b) { Put32(b, 16, 0x80000000u | uint32_t(b.size())); }},
      {"order", [](auto& b) { std::swap_ranges(b.begin() + 16, b.begin() + 32, b.begin() + 32); }},
      {"cut short", [](auto& b) { b.resize(20); }},
      // Only a string may have the id 0 (the first entry is 'STR#' 501).
      {"id 0 of no string", [](auto& b) { Put32(b, 20, 0); }},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so a refusal is due to that one change.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    std::string why;
    EXPECT_FALSE(ResourceContainer::Parse(bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(ResourceContainer, LoadsAsAModule) {
  TempDrive d('Q');
  auto bytes = SampleContainer();
  d.WriteHostFile("KQ9.DLL", std::string(bytes.begin(), bytes.end()));
  d.WriteHostFile("plain.txt", "MZ not a container at all");

  EXPECT_EQ(LoadLibrary("Q:\\missing.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibrary("Q:\\plain.txt"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

  HMODULE module = LoadLibrary("Q:\\KQ9.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadLibrary("q:\\kq9.dll"), module);  // counted again
  char text[8];
  // "item three" has 10 characters; the buffer of 8 takes 7 and the terminator, and the result
  // counts the 7 copied.
  EXPECT_EQ(LoadString(module, 703, text, sizeof text), 7);
  EXPECT_STREQ(text, "item th");
  EXPECT_EQ(LoadString(module, 704, text, sizeof text), 0);
  // Id 0 is a real string here, so it gives text, while the absent 704 gives 0.
  EXPECT_EQ(LoadString(module, 0, text, sizeof text), 7);
  EXPECT_STREQ(text, "string ");

  // FindResource takes the name before the type, the reverse of the container's own Find.
  HRSRC found = FindResource(module, MAKEINTRESOURCE(501), "STR#");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(module, found), 5u);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(module, found)), "bases", 5), 0);

  std::vector<std::string> names;
  EnumResourceNames(module, "VIEW",
                    [](HMODULE, LPCSTR, LPSTR name, LONG_PTR list) -> BOOL {
                      // An id arrives as a small number in place of a pointer and must not be read
                      // as text.
                      reinterpret_cast<std::vector<std::string>*>(list)->push_back(
                          IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name))
                                               : std::string(name));
                      return TRUE;
                    },
                    reinterpret_cast<LONG_PTR>(&names));
  // Names come before ids, and ids rise by number, although the sample added 20, 3 and then Main.
  EXPECT_EQ(names, (std::vector<std::string>{"Main", "3", "20"}));

  char path[260];
  GetModuleFileName(module, path, sizeof path);
  EXPECT_STREQ(path, "Q:\\KQ9.DLL");
  // The two loads need two releases; the third finds the module gone and fails.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
}
