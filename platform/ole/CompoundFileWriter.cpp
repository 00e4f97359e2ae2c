// Makes a whole compound file of a tree of entries (see CompoundFile.h).
// Sectors follow one another in this order: the large streams, the mini
// stream, the mini FAT, the directory, the FAT and the DIFAT.
#include <algorithm>

#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFileLayout.h"

using namespace compound_layout;

namespace {

// Builds the file image in three passes, run once per Writer, each relying on what the one before
// left in the members. The first turns the tree into a flat list of records whose index is the
// directory id. The second gives the streams, the tables and the directory their starts and sector
// counts and fills both allocation tables. The third allocates the whole image at once and writes
// each part at its place. The records point into the caller's tree, which must stay alive and
// unchanged until the bytes are returned.
struct Record {
  const CompoundEntry* entry = nullptr;
  uint32_t left = kNoStream;
  uint32_t right = kNoStream;
  uint32_t child = kNoStream;
  uint8_t colour = kBlack;
  uint32_t start = 0;
  uint64_t size = 0;
  bool mini = false;
};

// Rounds up, so that a partly filled sector counts as a whole one: 513 bytes in 512-byte sectors
// take 2, and 0 bytes take none.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Levels of a balanced tree of n nodes that are full.
uint32_t FullLevels(size_t n) {
  // For n = 5 the sizes 1 and 3 fit but 7 does not, so two levels are full and the other two nodes
  // lie below them.
  uint32_t levels = 0;
  while ((size_t(2) << levels) - 1 <= n) ++levels;
  return levels;
}

class Writer {
 public:
  Writer(const CompoundEntry& root, uint16_t shift) : root_(root), shift_(shift), sectorSize_(1u << shift) {}

  std::vector<uint8_t> Write() {
    PlaceEntries();
    PlaceSectors();
    return Output();
  }

 private:
  // Directory ids: the root 0, then each storage's elements together, in
  // name order, each storage's group as a balanced red-black tree.
  void PlaceEntries() {
    // The root must come first: its id is 0, and Output tells it from the others by that index.
    records_.push_back({&root_});
    // The list grows during the walk, so the loop goes by index and holds the entry pointer; a
    // reference to a record would dangle after push_back. Storages appended here get their own
    // turn later, level by level, without recursion.
    for (size_t at = 0; at < records_.size(); ++at) {
      const CompoundEntry* storage = records_[at].entry;
      if (storage->type == kCompoundStream || storage->children.empty()) continue;
      std::vector<const CompoundEntry*> sorted;
      for (const CompoundEntryRef& child : storage->children) sorted.push_back(child.get());
      std::sort(sorted.begin(), sorted.end(), [](const CompoundEntry* a, const CompoundEntry* b) {
        return CompareElementNames(a->name, b->name) < 0;
      });
      // The group gets consecutive ids in name order, so Balance can work on a range of ids
      // without looking at names again.
      const uint32_t first = uint32_t(records_.size());
      for (const CompoundEntry* child : sorted) records_.push_back({child});
      const uint32_t full = FullLevels(sorted.size());
      records_[at].child = Balance(first, first + uint32_t(sorted.size()), 0, full);
    }
  }

  // The middle of [begin, end) becomes the subtree's root; the nodes below
  // the full levels are red, so every path meets as many black nodes.
  uint32_t Balance(uint32_t begin, uint32_t end, uint32_t depth, uint32_t fullLevels) {
    if (begin >= end) return kNoStream;
    // With ids 1 to 5 and two full levels, 3 becomes the root, 2 and 5 its black children, and 1
    // and 4 hang in red to the left of those two.
    const uint32_t middle = begin + (end - begin) / 2;
    records_[middle].colour = depth >= fullLevels ? kRed : kBlack;
    records_[middle].left = Balance(begin, middle, depth + 1, fullLevels);
    records_[middle].right = Balance(middle + 1, end, depth + 1, fullLevels);
    return middle;
  }

  void PlaceSectors() {
    const uint32_t perSector = sectorSize_ / 4;
    uint64_t sectors = 0;
    uint64_t miniSectors = 0;
    for (Record& r : records_) {
      if (r.entry->type != kCompoundStream) continue;
      r.size = r.entry->data.size();
      if (r.size == 0) {
        r.start = kEndOfChain;
      } else if (r.size < kMiniStreamCutoff) {
        r.mini = true;
        // Counted in mini sectors from the start of the mini stream, not in sectors of the file;
        // the mini flag tells which of the two a start means.
        r.start = uint32_t(miniSectors);
        miniSectors += CeilDiv(r.size, kMiniSectorBytes);
      } else {
        r.start = uint32_t(sectors);
        sectors += CeilDiv(r.size, sectorSize_);
      }
    }
    miniSectors_ = miniSectors;
    miniStreamStart_ = uint32_t(sectors);
    miniStreamSectors_ = CeilDiv(miniSectors * kMiniSectorBytes, sectorSize_);
    sectors += miniStreamSectors_;
    miniFatStart_ = uint32_t(sectors);
    miniFatSectors_ = CeilDiv(miniSectors, perSector);
    sectors += miniFatSectors_;
    directoryStart_ = uint32_t(sectors);
    directorySectors_ = CeilDiv(records_.size(), sectorSize_ / kDirectoryEntryBytes);
    sectors += directorySectors_;
    // The FAT covers itself and the DIFAT too.
    uint64_t fat = 0, difat = 0;
    // A larger FAT may need a further sector to describe itself, so the counts are worked out
    // again until they hold still. With 512-byte sectors (128 entries each) and 128 sectors of
    // content, the FAT count goes 1, 2, 2.
    for (;;) {
      const uint64_t nextFat = CeilDiv(sectors + fat + difat, perSector);
      const uint64_t nextDifat =
          nextFat <= kHeaderDifatEntries ? 0 : CeilDiv(nextFat - kHeaderDifatEntries, perSector - 1);
      if (nextFat == fat && nextDifat == difat) break;
      fat = nextFat;
      difat = nextDifat;
    }
    fatStart_ = uint32_t(sectors);
    fatSectors_ = fat;
    difatStart_ = uint32_t(sectors + fat);
    difatSectors_ = difat;
    totalSectors_ = sectors + fat + difat;

    // Sized in whole sectors; the entries past the end of the file keep kFreeSect.
    fat_.assign(size_t(fat * perSector), kFreeSect);
    for (const Record& r : records_)
      if (r.entry->type == kCompoundStream && r.size > 0 && !r.mini) Chain(fat_, r.start, CeilDiv(r.size, sectorSize_));
    Chain(fat_, miniStreamStart_, miniStreamSectors_);
    Chain(fat_, miniFatStart_, miniFatSectors_);
    Chain(fat_, directoryStart_, directorySectors_);
    // FAT and DIFAT sectors are marked by kind instead of being chained; the lists in the header
    // and the DIFAT sectors lead to them.
    for (uint64_t i = 0; i < fat; ++i) fat_[size_t(fatStart_ + i)] = kFatSect;
    for (uint64_t i = 0; i < difat; ++i) fat_[size_t(difatStart_ + i)] = kDifSect;
    miniFat_.assign(size_t(miniFatSectors_ * perSector), kFreeSect);
    for (const Record& r : records_)
      if (r.mini) Chain(miniFat_, r.start, CeilDiv(r.size, kMiniSectorBytes));
  }

  // Each entry names the sector after it: first 5 and count 3 give 6, 7 and kEndOfChain in the
  // entries 5, 6 and 7. A count of 0 writes nothing.
  static void Chain(std::vector<uint32_t>& table, uint32_t first, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
      table[size_t(first + i)] = i + 1 < count ? uint32_t(first + i + 1) : kEndOfChain;
  }

  uint8_t* Sector(std::vector<uint8_t>& out, uint64_t sector) const {
    // The header takes up the space of one whole sector, so sector 0 starts one sector size into
    // the file.
    return out.data() + size_t((sector + 1) * sectorSize_);
  }

  std::vector<uint8_t> Output() {
    // The zero fill matters: the padding behind streams, the ends of names and the header fields
    // not written below all count on it.
    std::vector<uint8_t> out(size_t((totalSectors_ + 1) * sectorSize_), 0);
    WriteHeader(out.data());
    // Stream bytes.
    for (const Record& r : records_) {
      if (r.entry->type != kCompoundStream || r.size == 0) continue;
      uint8_t* at = r.mini ? Sector(out, miniStreamStart_) + size_t(r.start) * kMiniSectorBytes : Sector(out, r.start);
      std::copy(r.entry->data.begin(), r.entry->data.end(), at);
    }
    // Mini FAT, FAT.
    uint8_t* miniFat = Sector(out, miniFatStart_);
    for (size_t i = 0; i < miniFat_.size(); ++i) Write32(miniFat + 4 * i, miniFat_[i]);
    uint8_t* fat = Sector(out, fatStart_);
    for (size_t i = 0; i < fat_.size(); ++i) Write32(fat + 4 * i, fat_[i]);
    // DIFAT sectors: the FAT sectors past the header's 109, then the next.
    const uint32_t perDifat = sectorSize_ / 4 - 1;
    for (uint64_t d = 0; d < difatSectors_; ++d) {
      uint8_t* sector = Sector(out, difatStart_ + d);
      for (uint32_t i = 0; i < perDifat; ++i) {
        // The header already lists the first FAT sectors, so the first slot of the first DIFAT
        // sector stands for the one with index 109, counted from 0.
        const uint64_t index = kHeaderDifatEntries + d * perDifat + i;
        Write32(sector + 4 * i, index < fatSectors_ ? uint32_t(fatStart_ + index) : kFreeSect);
      }
      Write32(sector + 4 * perDifat, d + 1 < difatSectors_ ? uint32_t(difatStart_ + d + 1) : kEndOfChain);
    }
    // Directory.
    uint8_t* directory = Sector(out, directoryStart_);
    // The directory fills whole sectors: 5 records with 4 entries to a sector give 8 slots, and
    // the last 3 are written as unused, with no links.
    const uint64_t slots = directorySectors_ * (sectorSize_ / kDirectoryEntryBytes);
    for (uint64_t i = 0; i < slots; ++i) {
      uint8_t* raw = directory + i * kDirectoryEntryBytes;
      if (i < records_.size())
        WriteEntry(raw, records_[size_t(i)], i == 0);
      else
        for (int link : {68, 72, 76}) Write32(raw + link, kNoStream);
    }
    return out;
  }

  void WriteHeader(uint8_t* h) const {
    std::copy(std::begin(kSignature), std::end(kSignature), h);
    Write16(h + 24, 0x003E);
    Write16(h + 26, shift_ == 12 ? 4 : 3);
    Write16(h + 28, 0xFFFE);
    Write16(h + 30, shift_);
    Write16(h + 32, 6);
    // The count of directory sectors is given only with 4096-byte sectors; otherwise the field
    // stays 0.
    Write32(h + 40, shift_ == 12 ? uint32_t(directorySectors_) : 0);
    Write32(h + 44, uint32_t(fatSectors_));
    Write32(h + 48, directoryStart_);
    Write32(h + 56, kMiniStreamCutoff);
    Write32(h + 60, miniFatSectors_ > 0 ? miniFatStart_ : kEndOfChain);
    Write32(h + 64, uint32_t(miniFatSectors_));
    Write32(h + 68, difatSectors_ > 0 ? difatStart_ : kEndOfChain);
    Write32(h + 72, uint32_t(difatSectors_));
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i)
      Write32(h + kHeaderDifatOffset + 4 * i, i < fatSectors_ ? fatStart_ + i : kFreeSect);
  }

  void WriteEntry(uint8_t* raw, const Record& r, bool root) const {
    const CompoundEntry& e = *r.entry;
    std::u16string name = root && e.name.empty() ? std::u16string(u"Root Entry") : e.name;
    name.resize(std::min(name.size(), kLongestElementName));
    for (size_t i = 0; i < name.size(); ++i) Write16(raw + 2 * i, name[i]);
    // The length is in bytes and includes the ending null: "Root Entry" has 10 characters and
    // gives 22.
    Write16(raw + 64, uint16_t((name.size() + 1) * 2));
    raw[66] = root ? kCompoundRoot : e.type;
    raw[67] = r.colour;
    Write32(raw + 68, r.left);
    Write32(raw + 72, r.right);
    Write32(raw + 76, r.child);
    WriteGuid(raw + 80, e.clsid);
    Write32(raw + 96, e.stateBits);
    // Streams carry no times; the root only the time it was changed.
    if (e.type != kCompoundStream) {
      Write64(raw + 100, root ? 0 : e.created);
      Write64(raw + 108, e.modified);
    }
    if (root) {
      // The root's start and size describe the mini stream, counted in whole mini sectors. Other
      // storages leave both fields zero.
      Write32(raw + 116, miniSectors_ > 0 ? miniStreamStart_ : kEndOfChain);
      Write64(raw + 120, miniSectors_ * kMiniSectorBytes);
    } else if (e.type == kCompoundStream) {
      Write32(raw + 116, r.start);
      Write64(raw + 120, r.size);
    }
  }

  const CompoundEntry& root_;
  uint16_t shift_;
  uint32_t sectorSize_;
  std::vector<Record> records_;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> miniFat_;
  uint64_t miniSectors_ = 0;
  uint32_t miniStreamStart_ = 0;
  uint64_t miniStreamSectors_ = 0;
  uint32_t miniFatStart_ = 0;
  uint64_t miniFatSectors_ = 0;
  uint32_t directoryStart_ = 0;
  uint64_t directorySectors_ = 0;
  uint32_t fatStart_ = 0;
  uint64_t fatSectors_ = 0;
  uint32_t difatStart_ = 0;
  uint64_t difatSectors_ = 0;
  uint64_t totalSectors_ = 0;
};

}  // namespace

// Any shift other than 12 is taken as 9, so the sectors have either 4096 or 512 bytes.
std::vector<uint8_t> WriteCompoundFile(const CompoundEntry& root, uint16_t sectorShift) {
  return Writer(root, sectorShift == 12 ? 12 : 9).Write();
}
