#pragma once
// Our resource container: the file format of resource libraries (KQ1.DLL,
// KQ2.DLL) and of the program's own resources.
//
// All numbers little-endian.
//   0  char[4]  signature "LRSC"
//   4  uint16   format version (1)
//   6  uint16   0
//   8  uint32   entry count n
//  12  uint32   file size
//  16  n entries of 16 bytes: type word, name word, data offset, data size
//      A word with bit 31 clear is an integer id 1..65535 (0 too for the name
//      of a string, type 6); with bit 31 set its
//      low 31 bits are the file offset of a zero-terminated name of 1..255
//      characters. Entries are sorted by type, then name (names before ids,
//      names by byte order, ids by value), with no two alike.
//  then the names and the data, anywhere inside the file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ResourceName {
  uint16_t id = 0;   // used when text is empty
  std::string text;  // a name

  static ResourceName Id(uint16_t id) { return ResourceName{id, {}}; }
  static ResourceName Named(std::string text) { return ResourceName{0, std::move(text)}; }
  bool IsId() const { return text.empty(); }
  std::string Describe() const;
  friend bool operator==(const ResourceName&, const ResourceName&) = default;
  // Names first, then ids.
  friend bool operator<(const ResourceName& a, const ResourceName& b);
};

struct ResourceEntry {
  ResourceName type;
  ResourceName name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

constexpr uint16_t kStringResourceType = 6;
constexpr char kResourceContainerSignature[4] = {'L', 'R', 'S', 'C'};
constexpr size_t kResourceContainerHeaderSize = 16;
constexpr size_t kResourceContainerEntrySize = 16;
// Files above this size are not taken as containers.
constexpr uint64_t kResourceContainerMaxSize = uint64_t(256) << 20;

// Name under which a resource of a four-character type is stored: the
// characters from the high byte on, ending at the first blank; '_' in front
// when the first is a digit ('8BTG' is stored as "_8BTG").
std::string ResourceTypeNameOfCode(uint32_t code);

class ResourceContainer {
 public:
  // Checks every field; none with a reason when the bytes are no container.
  static std::optional<ResourceContainer> Parse(std::vector<uint8_t> bytes, std::string* why);
  // Whether the first bytes of a file carry the signature.
  static bool HasSignature(std::span<const uint8_t> head);

  const ResourceEntry* Find(const ResourceName& type, const ResourceName& name) const;
  std::span<const uint8_t> Data(const ResourceEntry& entry) const;
  const std::vector<ResourceEntry>& Entries() const { return entries_; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<ResourceEntry> entries_;
};

class ResourceContainerWriter {
 public:
  // False when a resource of that type and name is already there.
  bool Add(const ResourceName& type, const ResourceName& name, std::vector<uint8_t> data);
  std::vector<uint8_t> Build() const;

 private:
  struct Item {
    ResourceName type, name;
    std::vector<uint8_t> data;
  };
  std::vector<Item> items_;
};
