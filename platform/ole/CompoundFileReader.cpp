// Reads a whole compound file into a tree of entries (see CompoundFile.h).
#include <algorithm>
#include <new>

#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFileLayout.h"
#include "platform/ole/OleStream.h"

using namespace compound_layout;

namespace {

// Thrown from any depth of the parsing and turned into STG_E_DOCFILECORRUPT by Read, so the
// helpers need no error results.
struct Corrupt {};

// Serves one Read only, since the claim marks and tables pile up in the members. The FAT comes
// first because chains are followed through it, then the directory with the mini stream, then the
// tree, whose streams need both.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  HRESULT Read(CompoundEntryRef& root, uint16_t& shift) {
    if (!HasCompoundFileSignature(bytes_, size_)) return STG_E_FILEALREADYEXISTS;
    // The signature test vouches for 8 bytes only; the header fields below need all 512.
    if (size_ < kHeaderBytes) return STG_E_INVALIDHEADER;
    const uint16_t major = Read16(bytes_ + 26);
    shift = Read16(bytes_ + 30);
    if (Read16(bytes_ + 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        Read16(bytes_ + 32) != 6 || Read32(bytes_ + 56) != kMiniStreamCutoff)
      return STG_E_INVALIDHEADER;
    version4_ = major == 4;
    sectorSize_ = 1u << shift;
    try {
      if (size_ < sectorSize_) throw Corrupt{};
      // Counts the sectors after the header, a cut last one included: 1100 bytes at 512 give (588
      // + 511) / 512 = 2.
      sectorCount_ = uint32_t((size_ - sectorSize_ + sectorSize_ - 1) / sectorSize_);
      used_.assign(sectorCount_, 0);
      ReadFat();
      ReadDirectory();
      // Assigned only once the whole tree is built, so a damaged file leaves `root` null.
      root = ReadTree();
    } catch (const Corrupt&) {
      return STG_E_DOCFILECORRUPT;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  // The bytes of a sector; a last sector cut short reads as zeros past the end.
  void AppendSector(uint32_t sector, std::vector<uint8_t>& out) const {
    // The header fills the first sector's place, so sector 0 starts at 512 or 4096. The 64-bit
    // product cannot overflow.
    const uint64_t at = (uint64_t(sector) + 1) * sectorSize_;
    const size_t old = out.size();
    out.resize(old + sectorSize_, 0);
    if (at < size_) {
      const uint64_t n = std::min<uint64_t>(sectorSize_, size_ - at);
      std::copy(bytes_ + at, bytes_ + at + n, out.begin() + std::ptrdiff_t(old));
    }
  }

  // Checks the range and marks the sector as taken. A chain that loops or runs into another meets
  // a marked sector and fails, which also bounds the walks that use it.
  void Claim(uint32_t sector) {
    if (sector >= sectorCount_ || used_[sector]) throw Corrupt{};
    used_[sector] = 1;
  }

  void ReadFat() {
    const uint32_t fatSectors = Read32(bytes_ + 44);
    // Bounds the count by the file's real size before it decides how much memory is reserved.
    if (fatSectors > sectorCount_) throw Corrupt{};
    std::vector<uint32_t> list;
    for (uint32_t i = 0; i < kHeaderDifatEntries && list.size() < fatSectors; ++i)
      list.push_back(Read32(bytes_ + kHeaderDifatOffset + 4 * i));
    uint32_t next = Read32(bytes_ + 68);
    // The last number of a DIFAT sector links to the next one, so 512 bytes hold 512 / 4 - 1 = 127
    // FAT sector numbers.
    const uint32_t perDifat = sectorSize_ / 4 - 1;
    std::vector<uint8_t> sector;
    while (list.size() < fatSectors) {
      // If the list ends before enough FAT sectors are named, the end mark itself is out of range
      // here and the file is refused.
      Claim(next);
      sector.clear();
      AppendSector(next, sector);
      for (uint32_t i = 0; i < perDifat && list.size() < fatSectors; ++i) list.push_back(Read32(sector.data() + 4 * i));
      next = Read32(sector.data() + 4 * perDifat);
    }
    const uint32_t perSector = sectorSize_ / 4;
    fat_.reserve(size_t(fatSectors) * perSector);
    for (uint32_t id : list) {
      Claim(id);
      sector.clear();
      AppendSector(id, sector);
      // Appended in list order, so that fat_[n] is the successor of sector n.
      for (uint32_t i = 0; i < perSector; ++i) fat_.push_back(Read32(sector.data() + 4 * i));
    }
  }

  // The sectors of a chain, at most `limit` of them (the rest is not read).
  std::vector<uint32_t> Chain(uint32_t start, uint64_t limit) {
    std::vector<uint32_t> chain;
    // Sectors beyond `limit` are neither checked nor claimed. A start of kEndOfChain, or a limit
    // of 0, gives an empty chain.
    for (uint32_t s = start; s != kEndOfChain && chain.size() < limit;) {
      if (s >= fat_.size()) throw Corrupt{};
      Claim(s);
      chain.push_back(s);
      s = fat_[s];
    }
    return chain;
  }

  std::vector<uint8_t> ChainBytes(uint32_t start, uint64_t size) {
    // Rounds up: at 512 bytes a sector, 4096 bytes need 8 sectors and 4097 need 9. A longer chain
    // is accepted, a shorter one refused.
    const uint64_t needed = (size + sectorSize_ - 1) / sectorSize_;
    const std::vector<uint32_t> chain = Chain(start, needed);
    if (chain.size() < needed) throw Corrupt{};
    std::vector<uint8_t> out;
    out.reserve(chain.size() * sectorSize_);
    for (uint32_t s : chain) AppendSector(s, out);
    out.resize(size_t(size));
    return out;
  }

  void ReadDirectory() {
    const std::vector<uint32_t> chain = Chain(Read32(bytes_ + 48), sectorCount_);
    if (chain.empty()) throw Corrupt{};
    for (uint32_t s : chain) AppendSector(s, directory_);
    entryCount_ = uint32_t(directory_.size() / kDirectoryEntryBytes);
    const uint8_t* root = Entry(0);
    if (root[66] != kCompoundRoot) throw Corrupt{};
    // The mini stream and its FAT.
    const uint64_t miniSize = StreamSize(root);
    // Checked before anything is allocated: the mini stream cannot be larger than the sectors the
    // file has.
    if (miniSize > kLargestCompoundStream || miniSize > uint64_t(sectorCount_) * sectorSize_) throw Corrupt{};
    if (miniSize > 0) miniStream_ = ChainBytes(Read32(root + 116), miniSize);
    miniSectorCount_ = uint32_t((miniSize + kMiniSectorBytes - 1) / kMiniSectorBytes);
    // Padded to whole mini sectors, so MiniChainBytes can always copy 64 bytes from a sector
    // number in range.
    miniStream_.resize(size_t(miniSectorCount_) * kMiniSectorBytes, 0);
    miniUsed_.assign(miniSectorCount_, 0);
    const uint32_t firstMiniFat = Read32(bytes_ + 60);
    if (firstMiniFat != kEndOfChain) {
      std::vector<uint8_t> sectors;
      for (uint32_t s : Chain(firstMiniFat, sectorCount_)) AppendSector(s, sectors);
      for (size_t at = 0; at + 4 <= sectors.size(); at += 4) miniFat_.push_back(Read32(sectors.data() + at));
    }
  }

  const uint8_t* Entry(uint32_t id) const {
    // Each directory link passes through here, so an id outside the directory ends the read before
    // it is used as an index.
    if (id >= entryCount_) throw Corrupt{};
    return directory_.data() + size_t(id) * kDirectoryEntryBytes;
  }

  uint64_t StreamSize(const uint8_t* entry) const {
    // Version 3 files keep 32 bits; the high half may hold anything.
    return version4_ ? Read64(entry + 120) : Read32(entry + 120);
  }

  // Works as Chain and ChainBytes do, but inside the mini stream and with its own marks. A stream
  // of 100 bytes takes 2 mini sectors and is then cut from 128 to 100.
  std::vector<uint8_t> MiniChainBytes(uint32_t start, uint64_t size) {
    const uint64_t needed = (size + kMiniSectorBytes - 1) / kMiniSectorBytes;
    std::vector<uint8_t> out;
    out.reserve(size_t(needed) * kMiniSectorBytes);
    uint32_t s = start;
    for (uint64_t i = 0; i < needed; ++i) {
      if (s >= miniSectorCount_ || s >= miniFat_.size() || miniUsed_[s]) throw Corrupt{};
      miniUsed_[s] = 1;
      const uint8_t* from = miniStream_.data() + size_t(s) * kMiniSectorBytes;
      out.insert(out.end(), from, from + kMiniSectorBytes);
      s = miniFat_[s];
    }
    out.resize(size_t(size));
    return out;
  }

  CompoundEntryRef MakeEntry(uint32_t id) {
    const uint8_t* raw = Entry(id);
    auto entry = std::make_shared<CompoundEntry>();
    // The length is in bytes and counts the terminator: "ab" is stored as 6, and the loop reads
    // offsets 0 and 2.
    const uint16_t nameBytes = Read16(raw + 64);
    if (nameBytes > 64 || nameBytes % 2 != 0) throw Corrupt{};
    // A name ends at its first zero, as the calls that take names read it.
    for (uint16_t i = 0; i + 2 < nameBytes && Read16(raw + i) != 0; i += 2)
      entry->name.push_back(char16_t(Read16(raw + i)));
    entry->type = raw[66];
    entry->clsid = ReadGuid(raw + 80);
    entry->stateBits = Read32(raw + 96);
    entry->created = Read64(raw + 100);
    entry->modified = Read64(raw + 108);
    // The root's start and size describe the mini stream, which ReadDirectory has already taken,
    // so only streams load data here.
    if (entry->type == kCompoundStream) {
      const uint64_t size = StreamSize(raw);
      if (size > kLargestCompoundStream) throw Corrupt{};
      // An empty stream's start field is not looked at.
      if (size == 0) return entry;
      // The size decides whether the start field counts mini sectors or full sectors.
      entry->data = size < kMiniStreamCutoff ? MiniChainBytes(Read32(raw + 116), size)
                                             : ChainBytes(Read32(raw + 116), size);
    }
    return entry;
  }

  CompoundEntryRef ReadTree() {
    // One mark per directory entry: an entry reached twice, through a loop or two parents, is
    // refused. The root is marked at once so that no link can lead back to it.
    std::vector<uint8_t> seen(entryCount_, 0);
    seen[0] = 1;
    CompoundEntryRef root = MakeEntry(0);
    struct Pending {
      CompoundEntry* storage;
      uint32_t child;
      uint32_t depth;
    };
    // Explicit stacks replace recursion, since a damaged sibling tree may be as deep as the
    // directory is long. The raw storage pointers stay valid because the tree under `root` owns
    // the entries.
    std::vector<Pending> storages{{root.get(), Read32(Entry(0) + 76), 0}};
    while (!storages.empty()) {
      const Pending pending = storages.back();
      storages.pop_back();
      std::vector<uint32_t> siblings;
      if (pending.child != kNoStream) siblings.push_back(pending.child);
      while (!siblings.empty()) {
        const uint32_t id = siblings.back();
        siblings.pop_back();
        // Comes before the `seen` test because Entry checks the range of `id`.
        const uint8_t* raw = Entry(id);
        if (seen[id]) throw Corrupt{};
        seen[id] = 1;
        if (raw[66] != kCompoundStorage && raw[66] != kCompoundStream) throw Corrupt{};
        CompoundEntryRef entry = MakeEntry(id);
        if (entry->name.empty()) throw Corrupt{};
        pending.storage->children.push_back(entry);
        // Left and right siblings belong to the same storage; its own children wait on `storages`
        // with a depth one greater.
        for (uint32_t link : {Read32(raw + 68), Read32(raw + 72)})
          if (link != kNoStream) siblings.push_back(link);
        if (entry->type == kCompoundStorage) {
          if (pending.depth + 1 > kDeepestStorageNesting) throw Corrupt{};
          storages.push_back({entry.get(), Read32(raw + 76), pending.depth + 1});
        }
      }
      // A name twice in one storage: no tree of the format holds that.
      std::vector<const std::u16string*> names;
      for (const CompoundEntryRef& child : pending.storage->children) names.push_back(&child->name);
      // Sorting brings equal names together, so comparing neighbours finds each duplicate without
      // trying every pair.
      std::sort(names.begin(), names.end(),
                [](const std::u16string* a, const std::u16string* b) { return CompareElementNames(*a, *b) < 0; });
      for (size_t i = 1; i < names.size(); ++i)
        if (CompareElementNames(*names[i - 1], *names[i]) == 0) throw Corrupt{};
    }
    return root;
  }

  // The caller's buffer, not owned; it must stay alive during Read.
  const uint8_t* bytes_;
  size_t size_;
  bool version4_ = false;
  uint32_t sectorSize_ = 512;
  uint32_t sectorCount_ = 0;
  // One mark per sector, shared by the DIFAT, the FAT and the chains.
  std::vector<uint8_t> used_;
  std::vector<uint32_t> fat_;
  std::vector<uint8_t> directory_;
  uint32_t entryCount_ = 0;
  std::vector<uint8_t> miniStream_;
  uint32_t miniSectorCount_ = 0;
  std::vector<uint8_t> miniUsed_;
  std::vector<uint32_t> miniFat_;
};

}  // namespace

bool HasCompoundFileSignature(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < sizeof kSignature) return false;
  for (size_t i = 0; i < sizeof kSignature; ++i)
    if (bytes[i] != kSignature[i]) return false;
  return true;
}

HRESULT ReadCompoundFile(const uint8_t* bytes, size_t size, CompoundEntryRef& root, uint16_t& sectorShift) {
  // Sets both results first, so a file refused early leaves a null root and a valid shift.
  root.reset();
  sectorShift = 9;
  return Reader(bytes, size).Read(root, sectorShift);
}
