// The compound file format itself: what the writer makes reads back whole at
// both sector sizes, its directory trees are proper red-black trees, and
// damaged files are refused rather than partly read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFileLayout.h"
#include "platform/ole/OleStream.h"

using namespace compound_layout;

namespace {

// The shift term makes sectors differ. 512 * 7 is a multiple of 256, so without it each 512-byte
// sector would hold the same bytes and swapped sectors would go unnoticed. With it, byte 0 is seed
// and byte 512 is seed + 1. The seed tells streams apart.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + seed + (i >> 9));
  return bytes;
}

CompoundEntryRef Element(const std::u16string& name, uint8_t type) {
  auto entry = std::make_shared<CompoundEntry>();
  entry->name = name;
  entry->type = type;
  return entry;
}

CompoundEntryRef Stream(const std::u16string& name, size_t size, uint8_t seed) {
  CompoundEntryRef entry = Element(name, kCompoundStream);
  entry->data = Pattern(size, seed);
  return entry;
}

// Streams on both sides of the mini stream's limit, an empty one, a storage
// with its own elements and class, and state bits.
CompoundEntryRef SampleTree() {
  CompoundEntryRef root = Element(u"Root Entry", kCompoundRoot);
  root->clsid = GUID{0x6C756D69, 0x6372, 0x6166, {0x74, 0x65, 0x72, 0x2E, 0x49, 0x6D, 0x61, 0x67}};
  // Chosen around two borders: the 64-byte mini sector, and 4096 bytes, below which a stream is
  // stored in the mini stream instead of in sectors of its own.
  const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};
  uint8_t seed = 1;
  for (size_t size : sizes) {
    // Gives the two-letter names Sb to Sj. The damage tests rely on that length to find these
    // entries.
    root->children.push_back(Stream(std::u16string{u'S', char16_t(u'a' + seed)}, size, seed));
    ++seed;
  }
  CompoundEntryRef inner = Element(u"Inner storage", kCompoundStorage);
  inner->clsid = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  inner->stateBits = 0x5A;
  inner->created = 0x01D9000011112222;
  inner->modified = 0x01D9000033334444;
  // The accented name checks that characters beyond ASCII survive the trip.
  inner->children.push_back(Stream(u"\u00c9t\u00e9", 5000, 40));
  inner->children.push_back(Element(u"Empty storage", kCompoundStorage));
  root->children.push_back(inner);
  return root;
}

// Walks both trees together and pairs children by name, since the reader returns them in directory
// order and not in the order they were added. Equal child counts plus a match for each child of a
// mean that b has nothing extra.
void ExpectSameTree(const CompoundEntry& a, const CompoundEntry& b, const std::string& where) {
  SCOPED_TRACE(where);
  // A root counts as a storage here, so trees can be compared whichever kind their top is.
  EXPECT_EQ(a.type == kCompoundRoot ? kCompoundStorage : a.type, b.type == kCompoundRoot ? kCompoundStorage : b.type);
  EXPECT_EQ(a.clsid, b.clsid);
  EXPECT_EQ(a.stateBits, b.stateBits);
  // The times are checked for storages below the root only; a root's type does not match this
  // test.
  if (a.type == kCompoundStorage) {
    EXPECT_EQ(a.created, b.created);
    EXPECT_EQ(a.modified, b.modified);
  }
  EXPECT_EQ(a.data, b.data);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (const CompoundEntryRef& child : a.children) {
    CompoundEntryRef other = FindElement(b, child->name);
    ASSERT_NE(other, nullptr);
    // Names are matched without regard to case, so the exact spelling is checked separately.
    EXPECT_EQ(other->name, child->name);
    ExpectSameTree(*child, *other, where + "/" + std::string(child->name.begin(), child->name.end()));
  }
}

// The directory entries of a file as the format lays them out.
struct RawEntry {
  std::u16string name;
  uint8_t type, colour;
  uint32_t left, right, child;
};

// Reads the directory straight from the bytes, apart from the reader under test, so that tree
// links and colours can be seen. It takes FAT sectors from the header's own list alone, so it
// suits files that need no further DIFAT sectors.
std::vector<RawEntry> Directory(const std::vector<uint8_t>& file) {
  const uint32_t sectorSize = 1u << Read16(file.data() + 30);
  const uint32_t perSector = sectorSize / 4;
  std::vector<uint32_t> fat;
  for (uint32_t i = 0; i < Read32(file.data() + 44) && i < kHeaderDifatEntries; ++i) {
    // The header takes up the first sector's space, so sector n starts at (n + 1) * sectorSize:
    // sector 0 is at byte 512 in a file of 512-byte sectors.
    const uint8_t* sector = file.data() + (size_t(Read32(file.data() + kHeaderDifatOffset + 4 * i)) + 1) * sectorSize;
    for (uint32_t k = 0; k < perSector; ++k) fat.push_back(Read32(sector + 4 * k));
  }
  std::vector<RawEntry> entries;
  // Follows the directory's chain through the FAT, where each slot holds the number of the next
  // sector.
  for (uint32_t s = Read32(file.data() + 48); s != kEndOfChain; s = fat[s]) {
    for (uint32_t k = 0; k < sectorSize / kDirectoryEntryBytes; ++k) {
      const uint8_t* raw = file.data() + (size_t(s) + 1) * sectorSize + k * kDirectoryEntryBytes;
      RawEntry e;
      // The length at offset 64 is in bytes and includes the terminator. A two-letter name has
      // length 6, so i takes 0 and 2; an unused entry has length 0 and gives an empty name.
      for (uint16_t i = 0; i + 2 < Read16(raw + 64); i += 2) e.name.push_back(char16_t(Read16(raw + i)));
      e.type = raw[66];
      e.colour = raw[67];
      e.left = Read32(raw + 68);
      e.right = Read32(raw + 72);
      e.child = Read32(raw + 76);
      entries.push_back(e);
    }
  }
  return entries;
}

// The black height of a sibling tree (-1 when a rule is broken), checking
// the order of names and that no red node has a red child.
int BlackHeight(const std::vector<RawEntry>& entries, uint32_t id, bool parentRed, const std::u16string* low,
                const std::u16string* high, int& count) {
  // An absent child counts as a black leaf, so even a single black node has height 2.
  if (id == kNoStream) return 1;
  const RawEntry& e = entries.at(id);
  // Tells the caller how many elements the links reach.
  ++count;
  const bool red = e.colour == kRed;
  if (red && parentRed) return -1;
  // The bounds come from the ancestors, so a name is checked against the whole path above it and
  // not just its parent. Equality fails too, which rules out duplicates.
  if ((low != nullptr && CompareElementNames(*low, e.name) >= 0) ||
      (high != nullptr && CompareElementNames(e.name, *high) >= 0))
    return -1;
  const int left = BlackHeight(entries, e.left, red, low, &e.name, count);
  const int right = BlackHeight(entries, e.right, red, &e.name, high, count);
  // A broken right side needs no test of its own: its -1 cannot equal a left height that is not
  // negative.
  if (left < 0 || left != right) return -1;
  return left + (red ? 0 : 1);
}

TEST(CompoundFileFormatTest, WhatIsWrittenReadsBackAtBothSectorSizes) {
  const CompoundEntryRef tree = SampleTree();
  // Shifts 9 and 12 mean sectors of 512 and 4096 bytes, which go with format versions 3 and 4.
  for (uint16_t shift : {uint16_t(9), uint16_t(12)}) {
    SCOPED_TRACE(shift);
    const std::vector<uint8_t> file = WriteCompoundFile(*tree, shift);
    EXPECT_TRUE(HasCompoundFileSignature(file.data(), file.size()));
    EXPECT_EQ(file.size() % (size_t(1) << shift), 0u);
    EXPECT_EQ(Read16(file.data() + 26), shift == 12 ? 4 : 3);
    CompoundEntryRef back;
    uint16_t readShift = 0;
    ASSERT_EQ(ReadCompoundFile(file.data(), file.size(), back, readShift), S_OK);
    EXPECT_EQ(readShift, shift);
    EXPECT_EQ(back->type, kCompoundRoot);
    ExpectSameTree(*tree, *back, "root");
    // Writing what was read gives the same bytes: nothing is lost or moved.
    EXPECT_EQ(WriteCompoundFile(*back, shift), file);
  }
}

TEST(CompoundFileFormatTest, EveryStorageOfManyElementsIsABalancedRedBlackTree) {
  for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(7), size_t(8), size_t(100), size_t(300)}) {
    SCOPED_TRACE(count);
    CompoundEntryRef root = Element(u"Root Entry", kCompoundRoot);
    for (size_t i = 0; i < count; ++i) {
      // Builds distinct names of 3 to 7 characters, so that both length and letters decide the
      // order. For i = 31 there is one x, then F (31 % 26 = 5) and b (31 / 26 = 1), giving "nxFb".
      // The last two letters alone would repeat only after 676 elements.
      std::u16string name(1, u'n');
      name.append(i % 5, u'x');
      name.push_back(char16_t(u'A' + i % 26));
      name.push_back(char16_t(u'a' + i / 26 % 26));
      root->children.push_back(Stream(name, i % 3, uint8_t(i)));
    }
    const std::vector<uint8_t> file = WriteCompoundFile(*root, 9);
    const std::vector<RawEntry> entries = Directory(file);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].type, kCompoundRoot);
    // The root entry's child field names the top of the tree of its elements.
    const RawEntry& top = entries.at(entries[0].child);
    EXPECT_EQ(top.colour, kBlack) << "the tree's root is black";
    int reached = 0;
    EXPECT_GT(BlackHeight(entries, entries[0].child, false, nullptr, nullptr, reached), 0);
    // A tree can be well formed and still miss elements, so the number reached is compared too.
    EXPECT_EQ(size_t(reached), count);
    CompoundEntryRef back;
    uint16_t shift = 0;
    ASSERT_EQ(ReadCompoundFile(file.data(), file.size(), back, shift), S_OK);
    EXPECT_EQ(back->children.size(), count);
  }
}

TEST(CompoundFileFormatTest, AFileOfMoreThan109FatSectorsChainsItsDifat) {
  CompoundEntryRef root = Element(u"Root Entry", kCompoundRoot);
  // 109 FAT sectors of 512 bytes cover 109 x 128 sectors (about 7 MB).
  root->children.push_back(Stream(u"Big", 8u << 20, 3));
  const std::vector<uint8_t> file = WriteCompoundFile(*root, 9);
  // The 8 MB stream fills 16384 sectors, and at 128 slots each that takes at least 128 FAT
  // sectors, more than the header can list.
  EXPECT_GT(Read32(file.data() + 44), kHeaderDifatEntries);
  // One DIFAT sector is enough: it lists 127 further FAT sectors and uses its last slot for the
  // chain.
  EXPECT_EQ(Read32(file.data() + 72), 1u);
  CompoundEntryRef back;
  uint16_t shift = 0;
  ASSERT_EQ(ReadCompoundFile(file.data(), file.size(), back, shift), S_OK);
  EXPECT_EQ(back->children.at(0)->data, root->children[0]->data);
}

TEST(CompoundFileFormatTest, NamesCompareByLengthThenWithoutCase) {
  // Length decides first, so two letters come before three whatever the letters are.
  EXPECT_LT(CompareElementNames(u"Zz", u"aaa"), 0);
  EXPECT_EQ(CompareElementNames(u"Contents", u"CONTENTS"), 0);
  EXPECT_EQ(CompareElementNames(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
  EXPECT_LT(CompareElementNames(u"ABC", u"abd"), 0);
  // The last of these has 32 characters. The name field holds 64 bytes, which is 31 characters and
  // a terminator, so the 31 accepted below is the longest.
  for (const char16_t* bad : {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"12345678901234567890123456789012"})
    EXPECT_FALSE(IsValidElementName(bad));
  // A leading control character is allowed.
  EXPECT_TRUE(IsValidElementName(u"\1CompObj"));
  EXPECT_TRUE(IsValidElementName(u"1234567890123456789012345678901"));
}

// Damage done to a good file, and the answer the reader must give.
struct Damage {
  const char* what;
  HRESULT answer;
  // Takes the whole vector by reference, so a damage can shorten the file as well as change its
  // bytes.
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Steps from the first directory sector without following the chain, so ids beyond that sector (4
// entries at 512 bytes) are right only while the directory's sectors lie one after another.
uint8_t* EntryAt(std::vector<uint8_t>& file, uint32_t id) {
  const uint32_t sectorSize = 1u << Read16(file.data() + 30);
  return file.data() + (size_t(Read32(file.data() + 48)) + 1) * sectorSize + id * kDirectoryEntryBytes;
}

uint32_t FirstFatSector(const std::vector<uint8_t>& file) { return Read32(file.data() + kHeaderDifatOffset); }

TEST(CompoundFileFormatTest, DamagedFilesAreRefused) {
  // Written with 512-byte sectors, a size some of the damages below use as a plain number. The
  // sample has 13 entries, which fill four directory sectors with room for 16, hence the loops
  // over ids 1 to 15.
  const std::vector<uint8_t> good = WriteCompoundFile(*SampleTree(), 9);
  // The sample's first directory entries: 0 root, then the root's elements
  // in name order (the shortest first).
  const std::vector<Damage> damages = {
      {"no signature", STG_E_FILEALREADYEXISTS, [](auto& f) { f[0] = 0; }},
      {"cut inside the header", STG_E_INVALIDHEADER, [](auto& f) { f.resize(300); }},
      {"byte order", STG_E_INVALIDHEADER, [](auto& f) { Write16(f.data() + 28, 0xFEFF); }},
      {"version 3 with 4096-byte sectors", STG_E_INVALIDHEADER, [](auto& f) { Write16(f.data() + 30, 12); }},
      {"mini stream limit", STG_E_INVALIDHEADER, [](auto& f) { Write32(f.data() + 56, 512); }},
      {"more FAT sectors than the file has", STG_E_DOCFILECORRUPT, [](auto& f) { Write32(f.data() + 44, 100000); }},
      {"FAT sector past the end", STG_E_DOCFILECORRUPT,
       [](auto& f) { Write32(f.data() + kHeaderDifatOffset, 0x00FFFFFF); }},
      {"directory chain in a loop", STG_E_DOCFILECORRUPT,
       [](auto& f) {
         const uint32_t directory = Read32(f.data() + 48);
         // The FAT slot of sector n lies 4 * n bytes in. Pointing it at its own sector gives a
         // chain that does not end.
         Write32(f.data() + (size_t(FirstFatSector(f)) + 1) * 512 + 4 * directory, directory);
       }},
      {"root that is not a root", STG_E_DOCFILECORRUPT, [](auto& f) { EntryAt(f, 0)[66] = kCompoundStorage; }},
      {"sibling pointing at itself", STG_E_DOCFILECORRUPT, [](auto& f) { Write32(EntryAt(f, 1) + 68, 1); }},
      {"sibling past the directory", STG_E_DOCFILECORRUPT, [](auto& f) { Write32(EntryAt(f, 1) + 72, 5000); }},
      {"name longer than its field", STG_E_DOCFILECORRUPT, [](auto& f) { Write16(EntryAt(f, 2) + 64, 66); }},
      {"unallocated entry in the tree", STG_E_DOCFILECORRUPT, [](auto& f) { EntryAt(f, 3)[66] = 0; }},
      {"stream longer than its chain", STG_E_DOCFILECORRUPT,
       [](auto& f) {
         // The 70000-byte stream (the last of the root's streams in name
         // order but the storage) claims a megabyte.
         for (uint32_t id = 1; id < 16; ++id)
           if (Read32(EntryAt(f, id) + 120) == 70000) Write32(EntryAt(f, id) + 120, 1 << 20);
       }},
      {"two streams sharing sectors", STG_E_DOCFILECORRUPT,
       [](auto& f) {
         uint32_t first = 0;
         for (uint32_t id = 1; id < 16; ++id) {
           uint8_t* e = EntryAt(f, id);
           // Offset 116 holds a stream's first sector and 120 its size. Streams under 4096 bytes
           // are skipped because their start counts mini sectors instead.
           if (e[66] != kCompoundStream || Read32(e + 120) < 4096) continue;
           // The first large stream keeps its start and each later one is pointed at the same
           // sector, so their chains overlap.
           if (first == 0) first = Read32(e + 116);
           else Write32(e + 116, first);
         }
       }},
      {"mini stream sector past the mini stream", STG_E_DOCFILECORRUPT,
       [](auto& f) {
         // The 65-byte stream is stored in the mini stream, so its start is a mini sector number,
         // and 100000 lies far outside.
         for (uint32_t id = 1; id < 16; ++id)
           if (Read32(EntryAt(f, id) + 120) == 65) Write32(EntryAt(f, id) + 116, 100000);
       }},
      {"a name twice in one storage", STG_E_DOCFILECORRUPT,
       [](auto& f) {
         // Two one-letter names become the same name.
         uint8_t* a = nullptr;
         for (uint32_t id = 1; id < 16; ++id) {
           uint8_t* e = EntryAt(f, id);
           // Length 6 is two characters and a terminator. The first such entry's four name bytes
           // are copied over each later one.
           if (Read16(e + 64) != 6) continue;
           if (a == nullptr) a = e;
           else std::copy(a, a + 4, e);
         }
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Each damage starts from a fresh copy, so none builds on the one before.
    std::vector<uint8_t> file = good;
    damage.apply(file);
    CompoundEntryRef back;
    uint16_t shift = 0;
    EXPECT_EQ(ReadCompoundFile(file.data(), file.size(), back, shift), damage.answer);
    // A refused file must hand back no tree at all, not the part read before the fault was found.
    EXPECT_EQ(back, nullptr);
  }
}

TEST(CompoundFileFormatTest, ALastSectorCutShortReadsAsZeros) {
  CompoundEntryRef root = Element(u"Root Entry", kCompoundRoot);
  // 5000 bytes take ten sectors, so with the directory and the FAT itself only a few of the FAT's
  // 128 slots are in use. The 100 bytes cut off hold just the last 25 slots, which are unused.
  root->children.push_back(Stream(u"Tail", 5000, 9));
  std::vector<uint8_t> file = WriteCompoundFile(*root, 9);
  // The last sector is the FAT's: its unused end may be missing.
  file.resize(file.size() - 100);
  CompoundEntryRef back;
  uint16_t shift = 0;
  ASSERT_EQ(ReadCompoundFile(file.data(), file.size(), back, shift), S_OK);
  EXPECT_EQ(back->children.at(0)->data, root->children[0]->data);
}

}  // namespace
