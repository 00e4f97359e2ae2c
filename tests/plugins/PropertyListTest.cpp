// Property lists: their byte layout, validation and look-ups; making modules
// from them and what a module reads of its list; old-style information
// converted into lists, with the adapter resources of old filters.
#include <gtest/gtest.h>

#include "plugins/modules/ModuleCreation.h"
#include "plugins/modules/OldStyleInfo.h"
#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInKinds.h"
#include "plugins/modules/PlugInModule.h"
#include "tests/plugins/PlugInTestSupport.h"

namespace {

// Checks property lists at three levels: the raw bytes and the look-ups over them, the modules
// made from them, and the lists converted from old-style information blocks. Most tests build a
// list with MakeList or FilterList, or a raw block with Info, and pass it to the call under test;
// Made turns a list into a module where the module's own answers matter. Expected bytes are
// written out by hand, so a change to the stored layout shows up here. The tests share no state
// and need neither a plug-in folder nor a module file.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(uint8_t(v));
  return bytes;
}

// Takes the list by value, so the creation call works on a copy and a test can use its own list
// again. The result is null when the list makes no module, which the callers check for.
std::unique_ptr<PlugInModule> Made(PropertyList list) {
  return CreateModuleFromPiPL(nullptr, std::make_shared<PlugInFile>(nullptr, 0), list);
}

// A list is a version and a count of 4 bytes each, then for each property its vendor, key, id and
// data length, 4 bytes each, and the data. The length tells the real size without padding: the
// name "\2Ab" is stored with length 3 and one zero byte after it to reach a multiple of 4.
TEST(PropertyListTest, ListsAreLittleEndianWithCodesReversedAndDataPadded) {
  const PropertyList list = MakeList({{"kind", CodeData("8BFM")}, {"name", CountedData("Ab")}});
  const std::string expected = std::string("\0\0\0\0\2\0\0\0", 8) + "ZUR8" + "dnik" +
                               std::string("\0\0\0\0\4\0\0\0", 8) + "MFB8" + "ZUR8" + "eman" +
                               std::string("\0\0\0\0\3\0\0\0", 8) + "\2Ab" + '\0';
  EXPECT_EQ(std::string(list.begin(), list.end()), expected);
  EXPECT_TRUE(ValidatePiPL(list));
}

TEST(PropertyListTest, ValidationRefusesWhatLeavesTheBlock) {
  // Both properties hold 4 bytes of data, so the block is 8 + 2 * (16 + 4) = 48 bytes. The offsets
  // patched below count on that: the version is at 0, the count at 4, and the first property's
  // length at 8 + 12, behind its vendor, key and id.
  const PropertyList good = MakeList({{"name", CountedData("Abc")}, {"prty", LongData(1)}});
  auto with = [&](size_t at, uint8_t value) {
    PropertyList list = good;
    list[at] = value;
    return list;
  };
  // Version and count are signed, so setting their top byte (offsets 3 and 7) makes them negative,
  // which is still valid. A length of 0x40 asks for 64 bytes where the whole block has 48. The
  // last case leaves 47 bytes, one fewer than the final property needs.
  struct Case {
    const char* what;
    PropertyList list;
    bool valid;
  } cases[] = {
      {"a good list", good, true},
      {"no properties", NewEmptyPiPL(), true},
      {"a negative version", with(3, 0xFF), true},
      {"a negative count counts none", with(7, 0x80), true},
      {"a positive version", with(0, 1), false},
      {"fewer than 8 bytes", PropertyList(7, 0), false},
      {"a count beyond the properties", with(4, 3), false},
      {"a length running past the block", with(8 + 12, 0x40), false},
      {"a length of 2^32 - 1",
       [&] {
         // This length would wrap round to 0 if it were rounded up to a multiple of 4 in 32 bits,
         // and so pass a careless bounds check. It has to be refused like any other length that is
         // too long.
         PropertyList l = good;
         WriteLittle32(l.data() + 8 + 12, 0xFFFFFFFF);
         return l;
       }(),
       false},
      {"the last padding cut off", PropertyList(good.begin(), good.end() - 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidatePiPL(c.list), c.valid) << c.what;
}

TEST(PropertyListTest, LookupsMatchVendorKeyAndId) {
  // Three properties share the key "prty" and differ only in vendor or id, and the one looked up
  // first stands last. A look-up that ignored the vendor would answer 7, and one that ignored the
  // id 8.
  const PropertyList list = MakeList({{"prty", LongData(7), FourCC("othr")},
                                      {"prty", LongData(8), kHostVendor, 1},
                                      {"prty", LongData(9)},
                                      {"mode", Bytes({0x50, 0x01})},
                                      {"bad ", Bytes({1, 2})}});
  int32_t value = 0;
  ASSERT_TRUE(GetPiPLLongProperty(list, kHostVendor, FourCC("prty"), 0, value));
  EXPECT_EQ(value, 9);
  ASSERT_TRUE(GetPiPLLongProperty(list, FourCC("othr"), FourCC("prty"), 0, value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(GetPiPLLongProperty(list, kHostVendor, FourCC("none"), 0, value));
  // A missing property is a plain false, but one that is there with the wrong size for a long,
  // here 2 bytes, raises a failure with error 0. Callers have to be ready for both.
  EXPECT_FAILURE(0, GetPiPLLongProperty(list, kHostVendor, FourCC("bad "), 0, value));

  bool set = false;
  // Bits count from the top of the first byte: 0x50 is 0101 0000, so bits 1 and 3 are set and bit
  // 2 is not, and bit 15 is the lowest bit of the second byte, 0x01.
  for (const auto& [bit, expected] : std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, true}, {15, true}}) {
    ASSERT_TRUE(GetPiPLPropertyBit(list, kHostVendor, FourCC("mode"), 0, bit, set));
    EXPECT_EQ(set, expected) << "bit " << bit;
  }
  // The property has 2 bytes, so bit 15 is its last; asking for bit 16 raises a failure and does
  // not answer false.
  EXPECT_FAILURE(0, GetPiPLPropertyBit(list, kHostVendor, FourCC("mode"), 0, 16, set));

  // Positions count from 0 in stored order, whatever the vendor: position 1 is the second "prty",
  // the one with id 1. Position 5 is just past the five properties and gives nothing, which is how
  // a loop over a list finds its end.
  ASSERT_TRUE(GetPiPLPropertyAt(list, 1).has_value());
  EXPECT_EQ(GetPiPLPropertyAt(list, 1)->id, 1);
  EXPECT_FALSE(GetPiPLPropertyAt(list, 5).has_value());
  // A count beyond what the block holds stops the walk instead of reading on.
  PropertyList cut(list.begin(), list.begin() + 8 + 20);
  // The block now holds the header and the first property only (8 + 20 bytes) but claims five. The
  // first has another vendor, so the search has to go on and meets the end of the block.
  WriteLittle32(cut.data() + 4, 5);
  EXPECT_FALSE(FindPiPLProperty(cut, kHostVendor, FourCC("prty"), 0).has_value());
}

TEST(PropertyListTest, ModulesAreMadeOnlyFromCompleteLists) {
  const auto kind = [](const char(&code)[5]) { return TestProperty{"kind", CodeData(code)}; };
  // The major version sits in the high 16 bits of "vers" and the minor in the low ones, so version
  // 4 is stored as 0x00040000.
  const auto version = [](int major) { return TestProperty{"vers", LongData(major << 16)}; };
  const TestProperty name{"name", CountedData("A")}, entry{"wx86", TerminatedData("E")};
  // Each refused case changes one thing about a list that would do, so it shows which property is
  // required or checked. The highest version accepted depends on the kind: 4 passes for a filter
  // and 5 does not, while a format already stops at 2. An optional property such as "prty" may be
  // absent, but refuses the module when its size is wrong.
  struct Case {
    const char* what;
    PropertyList list;
    bool made;
  } cases[] = {
      {"complete", MakeList({name, kind("8BFM"), version(4), entry}), true},
      {"no properties", NewEmptyPiPL(), false},
      {"no name", MakeList({kind("8BFM"), version(4), entry}), false},
      {"an empty name", MakeList({{"name", Bytes({0})}, kind("8BFM"), version(4), entry}), false},
      {"no kind", MakeList({name, version(4), entry}), false},
      {"a kind no row has", MakeList({name, kind("8BPI"), version(1), entry}), false},
      {"a kind of 5 bytes", MakeList({name, {"kind", Bytes({'M', 'F', 'B', '8', 0})}, version(1), entry}), false},
      {"no version", MakeList({name, kind("8BFM"), entry}), false},
      {"filter version 5", MakeList({name, kind("8BFM"), version(5), entry}), false},
      {"filter version 0", MakeList({name, kind("8BFM"), version(0), entry}), false},
      {"format version 1", MakeList({name, kind("8BIF"), version(1), entry}), true},
      {"format version 2", MakeList({name, kind("8BIF"), version(2), entry}), false},
      {"no entry name", MakeList({name, kind("8BFM"), version(4)}), false},
      {"an empty entry name with a 16-bit one",
       MakeList({name, kind("8BFM"), version(4), {"wx86", {}}, {"fx86", TerminatedData("E")}}), false},
      {"a priority of 2 bytes", MakeList({name, kind("8BFM"), version(4), entry, {"prty", Bytes({1, 0})}}), false},
  };
  for (Case& c : cases) {
    const size_t size = c.list.size();
    auto module = Made(c.list);
    EXPECT_EQ(module != nullptr, c.made) << c.what;
    // A list that makes no module stays with its owner.
    if (!c.made) {
      EXPECT_EQ(c.list.size(), size) << c.what;
    }
  }

  // "fx86" names a 16-bit entry and is enough without "wx86". When both are present the module
  // still counts as 16-bit. An empty "wx86" is different: in the table above it refuses the module
  // even though "fx86" is there.
  auto sixteen = Made(MakeList({name, kind("8BAM"), version(1), {"fx86", TerminatedData("E16")}}));
  ASSERT_NE(sixteen, nullptr);
  EXPECT_TRUE(sixteen->IsSixteenBit());
  EXPECT_EQ(sixteen->KindIndex(), kAcquireKind);
  auto both = Made(MakeList({name, kind("8BEM"), version(1), entry, {"fx86", TerminatedData("E16")}}));
  ASSERT_NE(both, nullptr);
  EXPECT_TRUE(both->IsSixteenBit());
  EXPECT_EQ(both->KindIndex(), kExportKind);
}

TEST(PropertyListTest, ModulesReadTheirProperties) {
  // "RdTy" holds pairs of type and creator, 8 bytes each, with every code stored reversed: 'G',
  // 'N', 'P', ' ' is " PNG". The first pair has four blanks as its creator, the second is "TIFF"
  // with "8BCD".
  auto module = Made(
      FilterList("Blur &More",
                 {{"catg", CountedData("Blur")},
                  {"prty", LongData(0x00030010)},
                  {"mode", Bytes({0x50})},
                  {"RdTy", Bytes({'G', 'N', 'P', ' ', ' ', ' ', ' ', ' ', 'F', 'F', 'I', 'T', 'D', 'C', 'B', '8'})}}));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->Priority(), 0x10);  // the low 16 bits
  // Property bit n, counted from the top, becomes mask bit n, counted from the bottom. 0x50 has
  // property bits 1 and 3 set, so the mask is 2 + 8 = 0x0A.
  EXPECT_EQ(module->ModeMask(), 0x0Au);
  EXPECT_TRUE(module->SupportsMode(1, 8));
  EXPECT_FALSE(module->SupportsMode(2, 8));
  // The bit for mode 3 is set in the mask, but it does not speak for a depth of 16, so the answer
  // is no.
  EXPECT_FALSE(module->SupportsMode(3, 16));
  // The cancel answer -128 is turned into 1, while another error such as -108 comes back
  // unchanged.
  EXPECT_EQ(module->MapResult(-128), 1);
  EXPECT_EQ(module->MapResult(-108), -108);
  CountedString text;
  EXPECT_TRUE(module->GetName(text));
  EXPECT_EQ(text, "Blur &More");
  EXPECT_TRUE(module->GetCategory(text));
  EXPECT_EQ(text, "Blur");
  // Major and minor are compared as one number, not each by itself: 4.0 is at least 3.9 although
  // its minor is lower.
  EXPECT_TRUE(module->VersionAtLeast(4, 0));
  EXPECT_TRUE(module->VersionAtLeast(3, 9));
  EXPECT_FALSE(module->VersionAtLeast(4, 1));
  // Four blanks stored match any type or creator.
  EXPECT_TRUE(module->MatchTypePair(FourCC("RdTy"), 0, FourCC(" PNG"), FourCC("abcd")));
  EXPECT_TRUE(module->MatchTypePair(FourCC("RdTy"), 0, FourCC("TIFF"), FourCC("8BCD")));
  EXPECT_FALSE(module->MatchTypePair(FourCC("RdTy"), 0, FourCC("TIFF"), FourCC("abcd")));

  // "mode" gives as many bits as it has, at most 32.
  EXPECT_EQ(Made(FilterList("M", {{"mode", Bytes({0xFF})}}))->ModeMask(), 0xFFu);
  // Six bytes hold 48 bits; those past the first 32 are dropped and do not disturb the mask.
  EXPECT_EQ(Made(FilterList("M", {{"mode", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}}))->ModeMask(), 0xFFFFFFFFu);
  EXPECT_EQ(Made(FilterList("M"))->ModeMask(), 0u);
  // A counted category whose length byte says more than it holds is absent.
  auto shortCategory = Made(FilterList("M", {{"catg", Bytes({5, 'a', 'b'})}}));
  // The length byte claims 5 characters and only 2 follow. The text still held "Blur" from the
  // look-up above, so the check after this one shows that a failed look-up empties it.
  EXPECT_FALSE(shortCategory->GetCategory(text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(PropertyListTest, ModulesSortByPriorityThenNameWithoutCaseOrMark) {
  auto a = Made(FilterList("&blur", {{"prty", LongData(2)}}));
  auto b = Made(FilterList("Blur", {{"prty", LongData(2)}}));
  auto c = Made(FilterList("Add", {{"prty", LongData(3)}}));
  // The last argument says whether priority counts. With it, both blurs have priority 2 and names
  // equal but for case and the & mark, so they tie, and "Add" with priority 3 comes after them.
  // Without it only the names decide, and "Add" comes first.
  EXPECT_EQ(ComparePlugInModules(*a, *b, true), 0);
  EXPECT_LT(ComparePlugInModules(*a, *c, true), 0);
  EXPECT_GT(ComparePlugInModules(*a, *c, false), 0);
}

// An old-style information block: 16-bit fields, little-endian.
std::vector<uint8_t> Info(std::initializer_list<int> shorts) {
  std::vector<uint8_t> bytes;
  for (int v : shorts) bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
  return bytes;
}

TEST(PropertyListTest, OldStyleInformationOfSixBytesKeepsAllModes) {
  // The three fields are major 2, minor 1 and priority 7. The block ends before the modes field,
  // so the module gets all 16 modes and not none, and an empty category argument adds no "catg"
  // property.
  const auto list = ConvertPiMIToPiPL(FourCC("8BFM"), 16000, Info({2, 1, 7}), "", "Old", false, nullptr);
  ASSERT_TRUE(list.has_value());
  ASSERT_TRUE(ValidatePiPL(*list));
  auto module = Made(*list);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->VersionAtLeast(2, 1));
  EXPECT_FALSE(module->VersionAtLeast(2, 2));
  EXPECT_EQ(module->Priority(), 7);
  EXPECT_EQ(module->ModeMask(), 0xFFFFu);
  CountedString text;
  EXPECT_FALSE(module->GetCategory(text));
  const auto entry = module->FindProperty(FourCC("wx86"), 0);
  ASSERT_TRUE(entry.has_value());
  // The old block has no entry name, so the conversion makes one from the resource id, 16000 here,
  // with its closing zero byte: 15 characters and the zero make 16.
  EXPECT_EQ(std::string(entry->data.begin(), entry->data.end()), std::string("ENTRYPOINT16000\0", 16));
}

TEST(PropertyListTest, OldStyleFormatInformationBecomesFormatProperties) {
  // major 1, minor 0, priority 0, general size 16, type size 62, modes
  // 0x0008, host blanks; then the format part: 1 type, 2 extensions, flags
  // A and D, channel counts, height 300, width 400, written type and
  // creator, one pair and two extensions (62 = 54 + 8 bytes: two slots).
  std::vector<uint8_t> block = Info({1, 0, 0, 16, 62, 0x0008});
  block.insert(block.end(), {' ', ' ', ' ', ' '});
  const auto part = Info({1, 2});
  block.insert(block.end(), part.begin(), part.end());
  block.insert(block.end(), {1, 0, 0, 1, 0, 0});  // flags A to E, then a pad byte
  for (int mode = 0; mode < 16; ++mode) block.push_back(uint8_t(mode)), block.push_back(0);
  const auto size = Info({300, 400});
  block.insert(block.end(), size.begin(), size.end());
  // The codes are appended as raw bytes in stored order and come out of the conversion in that
  // same order. The fifth, an extension, lies in the block from offset 78 but outside the declared
  // type size, which ends at 16 + 62 = 78.
  for (const char* code : {"TPYT", "RTRC", "EPYT", "RCRC", "TXE1"}) block.insert(block.end(), code, code + 4);
  ASSERT_EQ(block.size(), 82u);
  const auto list = ConvertPiMIToPiPL(FourCC("8BIF"), 1, block, "Formats", "My Format", false, nullptr);
  ASSERT_TRUE(list.has_value());
  // An absent property is shown as the single byte 0xEE, so that it can't be mistaken for one that
  // is there with no data.
  auto data = [&](const char(&key)[5]) {
    const auto p = FindPiPLProperty(*list, kHostVendor, FourCC(key), 0);
    return p ? std::vector<uint8_t>(p->data.begin(), p->data.end()) : std::vector<uint8_t>{0xEE};
  };
  EXPECT_EQ(data("fmtf"), Bytes({0x20 | 0x08}));
  // Height and width keep their order and their little-endian form: 300 is 0x012C and 400 is
  // 0x0190.
  EXPECT_EQ(data("mxsz"), Bytes({0x2C, 0x01, 0x90, 0x01}));
  EXPECT_EQ(data("mxch").size(), 2u * 16);  // min((62 - 12) / 2, 16) channel counts
  EXPECT_EQ(data("fmTC"), Bytes({'T', 'P', 'Y', 'T', 'R', 'T', 'R', 'C'}));
  // Two slots after offset 70: one pair, no room for an extension.
  EXPECT_EQ(data("RdTy"), Bytes({'E', 'P', 'Y', 'T', 'R', 'C', 'R', 'C'}));
  EXPECT_EQ(data("RdEx"), Bytes({0xEE}));
  // The old modes field counts bits from the bottom, the property from the top. Mode 3 is 0x0008
  // in the block and 0x80 >> 3 = 0x10 in the first byte of the property.
  EXPECT_EQ(data("mode"), Bytes({0x10, 0x00}));
  EXPECT_EQ(data("catg"), CountedData("Formats"));

  // Sizes the block declares but does not hold are not read.
  std::vector<uint8_t> cut(block.begin(), block.begin() + 60);
  const auto shorter = ConvertPiMIToPiPL(FourCC("8BIF"), 1, cut, "", "Cut", false, nullptr);
  ASSERT_TRUE(shorter.has_value());
  EXPECT_FALSE(FindPiPLProperty(*shorter, kHostVendor, FourCC("RdTy"), 0).has_value());
  const auto written = FindPiPLProperty(*shorter, kHostVendor, FourCC("fmTC"), 0);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(std::vector<uint8_t>(written->data.begin(), written->data.end()),
            Bytes({' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST(PropertyListTest, OldStyleInformationForAnotherHostIsRefused) {
  std::vector<uint8_t> block = Info({1, 0, 0, 16, 0, 1});
  // The host code takes bytes 12 to 15, so a general size of 16 just takes it in. Blanks there
  // were accepted in the format test above; a foreign code gives no list at all.
  block.insert(block.end(), {'O', 'T', 'H', 'R'});
  EXPECT_FALSE(ConvertPiMIToPiPL(FourCC("8BFM"), 1, block, "", "X", false, nullptr).has_value());
  // With a general size below 16 the host is not checked.
  block[6] = 12;
  // Byte 6 is the low byte of the general size. At 12 the declared part ends right before the host
  // code, so "OTHR" no longer counts.
  EXPECT_TRUE(ConvertPiMIToPiPL(FourCC("8BFM"), 1, block, "", "X", false, nullptr).has_value());
}

// An adapter index of one category entry, its names and indices.
std::vector<uint8_t> AdapterIndex(const std::string& category,
                                  const std::vector<std::pair<std::string, std::vector<int>>>& names,
                                  int nextOffset = -1) {
  // Writes a length byte and the text, then a zero byte if the size so far is odd, so that the
  // 16-bit field after it starts at an even offset. Padding is measured from the start of the
  // entry, which itself stands at offset 2 of the index.
  auto padded = [](std::vector<uint8_t>& out, const std::string& text) {
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    if (out.size() % 2) out.push_back(0);
  };
  std::vector<uint8_t> entry = Info({0, int(names.size())});
  padded(entry, category);
  for (const auto& [name, indices] : names) {
    padded(entry, name);
    const auto count = Info({int(indices.size())});
    entry.insert(entry.end(), count.begin(), count.end());
    for (int i : indices) {
      const auto index = Info({i});
      entry.insert(entry.end(), index.begin(), index.end());
    }
  }
  // The entry's first field was left 0 above and is filled in now that the size is known. It is
  // the distance from this entry's start to the next: 20 for "Blur" with "Soft" and one index (4 +
  // 6 + 6 + 2 + 2). A caller can pass another value, 0 included, to make a damaged index.
  WriteLittle16(entry.data(), uint16_t(nextOffset >= 0 ? nextOffset : int(entry.size())));
  std::vector<uint8_t> index = Info({1});
  index.insert(index.end(), entry.begin(), entry.end());
  return index;
}

TEST(PropertyListTest, AdapterPropertiesJoinTheOldFiltersTheyName) {
  AdapterResources adapters;
  // The index refers to these properties by position from 0: 0 is "fici" and 1 is "expf". The
  // second has a foreign vendor and an id other than 0, so that a copy which lost either would
  // show.
  adapters.properties = MakeList({{"fici", LongData(11)}, {"expf", LongData(22), FourCC("othr"), 3}});
  auto appended = [&](const std::string& category, const std::string& name) {
    PropertyList list = NewEmptyPiPL();
    AppendAdapterProperties(adapters, category, name, list);
    std::vector<std::string> keys;
    for (int32_t i = 0; auto p = GetPiPLPropertyAt(list, i); ++i) keys.push_back(FourCCText(p->key));
    return keys;
  };
  adapters.index = AdapterIndex("Blur", {{"Soft", {0}}, {"Hard", {1, 9, 0}}});
  EXPECT_EQ(appended("Blur", "Soft"), std::vector<std::string>{"fici"});
  // Properties are added in the order the index lists them, not in the order they are stored, and
  // a position that doesn't exist is skipped without ending the entry.
  EXPECT_EQ(appended("Blur", "Hard"), (std::vector<std::string>{"expf", "fici"}));  // index 9 does not exist
  EXPECT_TRUE(appended("blur", "Soft").empty());                                    // letter case counts
  EXPECT_TRUE(appended("Blur", "Other").empty());
  // A property appended keeps its vendor and id.
  PropertyList list = NewEmptyPiPL();
  AppendAdapterProperties(adapters, "Blur", "Hard", list);
  EXPECT_EQ(GetPiPLPropertyAt(list, 0)->vendor, FourCC("othr"));
  EXPECT_EQ(GetPiPLPropertyAt(list, 0)->id, 3);

  // A damaged index ends the search: an entry that would not move the walk
  // on, and one whose offset runs past the index.
  for (int offset : {0, 1000}) {
    // The entry does name "Blur" and "Soft", so an empty result means that a bad offset rules out
    // the entry itself, not just those after it. An offset of 0 would keep the walk in place for
    // ever, and 1000 is far past the 22 bytes there are.
    adapters.index = AdapterIndex("Blur", {{"Soft", {0}}}, offset);
    EXPECT_TRUE(appended("Blur", "Soft").empty()) << offset;
  }
  // Through the conversion, for filters only.
  adapters.index = AdapterIndex("Blur", {{"Soft", {0}}});
  const auto filter = ConvertPiMIToPiPL(FourCC("8BFM"), 1, Info({1, 0}), "Blur", "Soft", false, &adapters);
  EXPECT_TRUE(FindPiPLProperty(*filter, kHostVendor, FourCC("fici"), 0).has_value());
  // The same index, category and name as for the filter, with only the kind changed, so the
  // missing property can come from nothing but the kind.
  const auto other = ConvertPiMIToPiPL(FourCC("8BEM"), 1, Info({1, 0}), "Blur", "Soft", false, &adapters);
  EXPECT_FALSE(FindPiPLProperty(*other, kHostVendor, FourCC("fici"), 0).has_value());
}

}  // namespace
