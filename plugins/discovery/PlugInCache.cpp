/*
 * Translates between entry lists and the byte block kept in the preferences. Reading goes through
 * a bounds-checked cursor inside a failure frame, so input that ends too early gives no result at
 * all, while a bad property list costs only its own entry. The writer must put out the fields in
 * the order and widths the reader expects, as nothing in the block names them.
 */
#include "plugins/discovery/PlugInCache.h"

#include <algorithm>
#include <new>

#include "toolbox/Failure.h"

namespace {

// Big-endian fields of the cache; running out raises -39.
class CacheReader {
 public:
  explicit CacheReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Left() const { return bytes_.size() - at_; }
  // The first byte ends up highest: 12 34 (hex) reads as 0x1234. The check for all the bytes comes
  // before the first is taken.
  uint64_t Number(int size) {
    Need(size_t(size));
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | bytes_[at_++];
    return v;
  }
  std::span<const uint8_t> Bytes(size_t count) {
    Need(count);
    auto out = bytes_.subspan(at_, count);
    at_ += count;
    return out;
  }
  // A sized block: its size is checked against what is left first.
  std::span<const uint8_t> Sized() { return Bytes(size_t(Number(4))); }

 private:
  void Need(size_t count) const {
    // Comparing with what is left, rather than adding to the position, cannot overflow for a huge
    // count.
    if (count > Left()) RaiseFailure(kEofErr, 0);
  }
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// Writes the low size bytes of v, highest first; higher bits are dropped.
void Put(std::vector<uint8_t>& out, uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::optional<FileEntryList> ReadPlugInCache(std::span<const uint8_t> bytes) {
  std::optional<FileEntryList> entries;
  FailureFrame frame;
  if (!frame.Try([&] {
        CacheReader reader(bytes);
        FileEntryList list;
        const uint64_t reserved = reader.Number(2);
        for (uint64_t i = 0; i < reserved; ++i) reader.Sized();
        const uint64_t count = reader.Number(4);
        for (uint64_t i = 0; i < count; ++i) {
          FileEntry entry;
          // The narrowing brings the sign back: a volume of -1 is stored as FFFF.
          entry.spec.volume = int16_t(reader.Number(2));
          entry.spec.folderId = int32_t(reader.Number(4));
          const auto name = reader.Bytes(size_t(reader.Number(1)));
          entry.spec.name.assign(name.begin(), name.end());
          entry.lastWrite = uint32_t(reader.Number(4));
          entry.type = FourCharCode(reader.Number(4));
          entry.creator = FourCharCode(reader.Number(4));
          const uint64_t lists = reader.Number(2);
          bool bad = false;
          for (uint64_t l = 0; l < lists; ++l) {
            const auto list = reader.Sized();
            // The remaining lists are still read past after a bad one; otherwise the next entry
            // would start in the middle of this one.
            if (bad) continue;
            if (!ValidatePiPL(list)) {
              bad = true;
              continue;
            }
            try {
              entry.lists.emplace_back(list.begin(), list.end());
            } catch (const std::bad_alloc&) {
              bad = true;
            }
          }
          // Insert sorts, so the order in the block does not matter to the merge.
          if (!bad) list.Insert(std::move(entry));
        }
        // Assigned only after the last entry, so a partial list never gets out.
        entries = std::move(list);
      })) {
    frame.Catch();
    entries.reset();
  }
  frame.Pop();
  return entries;
}

std::vector<uint8_t> WritePlugInCache(const FileEntryList& entries) {
  std::vector<uint8_t> out;
  Put(out, 0, 2);
  Put(out, entries.Count(), 4);
  for (size_t i = 0; i < entries.Count(); ++i) {
    const FileEntry& entry = entries.At(i);
    Put(out, uint16_t(entry.spec.volume), 2);
    Put(out, uint32_t(entry.spec.folderId), 4);
    // The length has one byte, so a longer name is cut to 255 characters.
    const size_t length = std::min<size_t>(entry.spec.name.size(), 255);
    Put(out, length, 1);
    out.insert(out.end(), entry.spec.name.begin(), entry.spec.name.begin() + ptrdiff_t(length));
    Put(out, entry.lastWrite, 4);
    Put(out, entry.type, 4);
    Put(out, entry.creator, 4);
    Put(out, entry.lists.size(), 2);
    for (const PropertyList& list : entry.lists) {
      Put(out, list.size(), 4);
      out.insert(out.end(), list.begin(), list.end());
    }
  }
  return out;
}
