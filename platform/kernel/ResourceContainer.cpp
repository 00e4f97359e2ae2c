/*
 * Reads and writes the resource container format. Parse checks the header, the table and each
 * entry before it hands out a container, and the lookups rely on that: Find needs the sorted order
 * for its binary search, and Data uses offset and size without checking them again.
 * ResourceContainerWriter collects items in any order, and Build sorts them by the same rule, so
 * that Parse accepts the order.
 */
#include "platform/kernel/ResourceContainer.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}
uint16_t Read16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | (b[at + 1] << 8));
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Orders by type and then by name. Parse uses it to check the table and Find to search it, so both
// must keep the same rule.
bool EntryLess(const ResourceEntry& a, const ResourceName& type, const ResourceName& name) {
  if (a.type < type) return true;
  if (type < a.type) return false;
  return a.name < name;
}

}  // namespace

std::string ResourceTypeNameOfCode(uint32_t code) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    // Takes the high byte first, so 0x57415645 gives "WAVE" and 0x41422020 gives "AB".
    char c = char((code >> (24 - 8 * i)) & 0xFF);
    if (c == ' ' || c == 0) break;
    name += c;
  }
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') name = "_" + name;
  return name;
}

std::string ResourceName::Describe() const {
  return IsId() ? std::to_string(id) : "\"" + text + "\"";
}

bool operator<(const ResourceName& a, const ResourceName& b) {
  // When just one of the two is an id, `a` comes first exactly if it is the name.
  if (a.IsId() != b.IsId()) return !a.IsId();
  if (a.IsId()) return a.id < b.id;
  return a.text < b.text;
}

bool ResourceContainer::HasSignature(std::span<const uint8_t> head) {
  return head.size() >= 4 && std::memcmp(head.data(), kResourceContainerSignature, 4) == 0;
}

std::optional<ResourceContainer> ResourceContainer::Parse(std::vector<uint8_t> bytes,
                                                          std::string* why) {
  auto fail = [&](const std::string& text) {
    Fail(why, text);
    return std::nullopt;
  };
  if (bytes.size() > kResourceContainerMaxSize) return fail("file too large");
  // This size check must come before the header reads below, because Read16 and Read32 do no
  // bounds checks of their own.
  if (bytes.size() < kResourceContainerHeaderSize || !HasSignature(bytes))
    return fail("no container signature");
  if (Read16(bytes, 4) != 1) return fail("unknown format version");
  // Held in 64 bits so that the multiplication by the entry size below cannot wrap for a huge
  // count.
  uint64_t count = Read32(bytes, 8);
  if (Read32(bytes, 12) != bytes.size()) return fail("file size does not match its header");
  uint64_t tableEnd = kResourceContainerHeaderSize + count * kResourceContainerEntrySize;
  if (tableEnd > bytes.size()) return fail("entry table runs past the end");

  // Id 0 names only a string: the string table has a string 0.
  auto readName = [&](uint32_t word, ResourceName& out, bool zeroAllowed) -> bool {
    if ((word & 0x80000000u) == 0) {
      if ((word == 0 && !zeroAllowed) || word > 0xFFFF) return false;
      out = ResourceName::Id(uint16_t(word));
      return true;
    }
    uint64_t at = word & 0x7FFFFFFFu;
    if (at >= bytes.size()) return false;
    // The window of 256 bytes holds 255 characters and their zero. It also ends at the end of the
    // file, so the search for the zero cannot run past the buffer.
    size_t limit = std::min<size_t>(bytes.size() - at, 256);
    const uint8_t* start = bytes.data() + at;
    const void* zero = std::memchr(start, 0, limit);
    if (zero == nullptr) return false;
    size_t length = static_cast<const uint8_t*>(zero) - start;
    if (length == 0) return false;
    out = ResourceName::Named(std::string(reinterpret_cast<const char*>(start), length));
    return true;
  };

  ResourceContainer container;
  // The table check above has bounded the count by the file size, so a false header cannot ask for
  // an outsized reservation.
  container.entries_.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    size_t at = size_t(kResourceContainerHeaderSize + i * kResourceContainerEntrySize);
    ResourceEntry entry;
    // The type must be read first: whether id 0 is allowed as the name depends on it.
    if (!readName(Read32(bytes, at), entry.type, false) ||
        !readName(Read32(bytes, at + 4), entry.name, entry.type == ResourceName::Id(kStringResourceType)))
      return fail("entry " + std::to_string(i) + " has a bad type or name");
    entry.offset = Read32(bytes, at + 8);
    entry.size = Read32(bytes, at + 12);
    // Added in 64 bits; in 32 bits an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to 0x10
    // and pass.
    if (uint64_t(entry.offset) + entry.size > bytes.size())
      return fail("entry " + std::to_string(i) + " data runs past the end");
    if (!container.entries_.empty()) {
      const auto& last = container.entries_.back();
      // Strictly less, so an entry equal to the one before it fails just as one out of order does.
      if (!EntryLess(last, entry.type, entry.name))
        return fail("entry " + std::to_string(i) + " out of order or repeated");
    }
    container.entries_.push_back(std::move(entry));
  }
  // The bytes move only now because readName reads them through the loop. The entries keep offsets
  // and copied names, not pointers, so the move leaves them valid.
  container.bytes_ = std::move(bytes);
  return container;
}

const ResourceEntry* ResourceContainer::Find(const ResourceName& type,
                                             const ResourceName& name) const {
  // The 0 is a dummy, as the lambda compares with the captured type and name. The result is the
  // first entry not less than the wanted one, which may be a different entry, hence the equality
  // test after it.
  auto it = std::lower_bound(
      entries_.begin(), entries_.end(), 0,
      [&](const ResourceEntry& e, int) { return EntryLess(e, type, name); });
  if (it == entries_.end() || !(it->type == type) || !(it->name == name)) return nullptr;
  return &*it;
}

// The entry must come from this container, and the span is valid only as long as the container's
// bytes are.
std::span<const uint8_t> ResourceContainer::Data(const ResourceEntry& entry) const {
  return std::span<const uint8_t>(bytes_.data() + entry.offset, entry.size);
}

bool ResourceContainerWriter::Add(const ResourceName& type, const ResourceName& name,
                                  std::vector<uint8_t> data) {
  for (const auto& item : items_)
    if (item.type == type && item.name == name) return false;
  items_.push_back(Item{type, name, std::move(data)});
  return true;
}

std::vector<uint8_t> ResourceContainerWriter::Build() const {
  std::vector<const Item*> sorted;
  for (const auto& item : items_) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(), [](const Item* a, const Item* b) {
    if (a->type < b->type) return true;
    if (b->type < a->type) return false;
    return a->name < b->name;
  });

  // Header and table are laid out first as zeros and filled in by position later; two entries give
  // 16 + 2 * 16 = 48, so the first name lands at offset 48.
  size_t tableEnd = kResourceContainerHeaderSize + sorted.size() * kResourceContainerEntrySize;
  std::vector<uint8_t> out(tableEnd, 0);
  std::map<std::string, uint32_t> names;
  auto nameWord = [&](const ResourceName& n) -> uint32_t {
    if (n.IsId()) return n.id;
    auto it = names.find(n.text);
    // A name used before is not stored again; its entries share one offset. Bit 31 marks the word
    // as an offset and not an id.
    if (it != names.end()) return it->second | 0x80000000u;
    uint32_t at = uint32_t(out.size());
    out.insert(out.end(), n.text.begin(), n.text.end());
    out.push_back(0);
    names[n.text] = at;
    return at | 0x80000000u;
  };
  for (size_t i = 0; i < sorted.size(); ++i) {
    size_t at = kResourceContainerHeaderSize + i * kResourceContainerEntrySize;
    Put32(out, at, nameWord(sorted[i]->type));
    Put32(out, at + 4, nameWord(sorted[i]->name));
  }
  // Data follows after all the names, each block starting at a multiple of 4. The offset is taken
  // after the padding, or it would point at the fill bytes.
  for (size_t i = 0; i < sorted.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    size_t at = kResourceContainerHeaderSize + i * kResourceContainerEntrySize;
    Put32(out, at + 8, uint32_t(out.size()));
    Put32(out, at + 12, uint32_t(sorted[i]->data.size()));
    out.insert(out.end(), sorted[i]->data.begin(), sorted[i]->data.end());
  }
  std::memcpy(out.data(), kResourceContainerSignature, 4);
  out[4] = 1;
  Put32(out, 8, uint32_t(sorted.size()));
  // The size goes in last, when nothing more is appended; Parse rejects a file whose length
  // differs from it.
  Put32(out, 12, uint32_t(out.size()));
  return out;
}
