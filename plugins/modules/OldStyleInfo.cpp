/*
 * Turns an old information block into the property list a newer module would carry, so that the
 * rest of the host handles one format. ConvertPiMIToPiPL reads the block through InfoBlock, which
 * checks bounds on each access, and appends properties one by one; file-format modules get more
 * from AddFormatProperties, filters from AppendAdapterProperties. Errors on the way are raised as
 * failures and end in the converter's frame, which drops the unfinished list.
 */
#include "plugins/modules/OldStyleInfo.h"

#include <algorithm>
#include <cstring>

#include "toolbox/Failure.h"

namespace {

constexpr int32_t kTypeEntriesStart = 70;
constexpr int32_t kLargestChannelEntries = 16;

// The block's fields: each is read when the block holds it and the size
// that governs it reaches the threshold.
class InfoBlock {
 public:
  explicit InfoBlock(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int32_t Size() const { return int32_t(std::min<size_t>(bytes_.size(), INT32_MAX)); }
  // The sum is made in 64 bits, so a large offset cannot overflow and pass the test.
  bool Holds(int32_t offset, int32_t size) const { return offset >= 0 && int64_t(offset) + size <= Size(); }
  int16_t Short(int32_t offset, int16_t otherwise) const {
    return Holds(offset, 2) ? ReadLittle16(bytes_.data() + offset) : otherwise;
  }
  uint8_t Byte(int32_t offset) const { return Holds(offset, 1) ? bytes_[size_t(offset)] : 0; }
  std::span<const uint8_t> Bytes(int32_t offset, int32_t size) const {
    return Holds(offset, size) ? bytes_.subspan(size_t(offset), size_t(size)) : std::span<const uint8_t>();
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Raises the error instead of returning it, so callers can append in sequence without testing each
// step.
void Add(PropertyList& list, const char (&key)[5], std::span<const uint8_t> data) {
  const ErrorCode error = AddPiPLProperty(list, kHostVendor, FourCC(key), 0, data);
  if (error != 0) RaiseFailure(error, 0);
}

// Text beyond 255 bytes is cut to fit the length byte: 300 characters give a length of 255 and 256
// bytes in all. Empty text gives a single zero byte.
void AddCounted(PropertyList& list, const char (&key)[5], const std::string& text) {
  std::vector<uint8_t> bytes(1 + std::min<size_t>(text.size(), 255));
  bytes[0] = uint8_t(bytes.size() - 1);
  std::memcpy(bytes.data() + 1, text.data(), bytes.size() - 1);
  Add(list, key, bytes);
}

// The type size counts from offset 16, so a field needs its end offset less 16: the height at 58
// takes 2 bytes and needs 44.
void AddFormatProperties(const InfoBlock& block, int32_t typeSize, PropertyList& list) {
  auto needs = [&](int32_t threshold) { return typeSize >= threshold; };
  const int32_t readTypes = needs(2) ? block.Short(16, 0) : 0;
  const int32_t readExtensions = needs(4) ? block.Short(18, 0) : 0;
  // Flags A to E and the bit of "fmtf" each sets.
  constexpr uint8_t kFlagBits[5] = {0x20, 0x80, 0x10, 0x08, 0x40};
  uint8_t formatFlags = 0;
  for (int32_t flag = 0; flag < 5; ++flag)
    if (needs(5 + flag) && block.Byte(20 + flag) != 0) formatFlags |= kFlagBits[flag];
  if (formatFlags != 0) Add(list, "fmtf", std::span<const uint8_t>(&formatFlags, 1));

  const int16_t height = needs(44) ? block.Short(58, 0) : 0;
  const int16_t width = needs(46) ? block.Short(60, 0) : 0;
  // One positive value is enough; the other is then written as it stands, even when zero.
  if (height > 0 || width > 0) {
    uint8_t size[4];
    WriteLittle16(size, uint16_t(height));
    WriteLittle16(size + 2, uint16_t(width));
    Add(list, "mxsz", size);
  }
  if (needs(12)) {
    // A type size of 20 gives 4 entries, and 44 or more gives all 16. If the block does not hold
    // the whole run, the property is left out rather than shortened.
    const int32_t entries = std::min((typeSize - 12) / 2, kLargestChannelEntries);
    const auto channels = block.Bytes(26, entries * 2);
    if (!channels.empty()) Add(list, "mxch", channels);
  }
  // This property is added even when the block gives neither value; a half that was not read keeps
  // kNoFourCC.
  uint8_t written[8];
  WriteLittle32(written, kNoFourCC);
  WriteLittle32(written + 4, kNoFourCC);
  if (needs(50) && block.Holds(62, 4)) std::memcpy(written, block.Bytes(62, 4).data(), 4);
  if (needs(54) && block.Holds(66, 4)) std::memcpy(written + 4, block.Bytes(66, 4).data(), 4);
  Add(list, "fmTC", written);

  // The 4-byte slots the module declares after offset 70, as far as the
  // block holds them.
  const int32_t declared = (std::max(typeSize, 54) - 54) / 4;
  const int32_t held = std::max(0, (block.Size() - kTypeEntriesStart) / 4);
  const int32_t slots = std::min(declared, held);
  // Pairs take two slots each and come first; extensions get what remains. With type size 78 and a
  // block of 94 bytes there are 6 slots: 2 read types use 4 of them, and a count of 5 extensions
  // is cut to 2. The clamps also turn negative counts into 0.
  const int32_t types = std::clamp(std::min(slots / 2, readTypes), 0, slots / 2);
  const int32_t extensions = std::clamp(std::min(slots - 2 * types, readExtensions), 0, slots - 2 * types);
  if (types > 0) Add(list, "RdTy", block.Bytes(kTypeEntriesStart, 8 * types));
  if (extensions > 0) Add(list, "RdEx", block.Bytes(kTypeEntriesStart + 8 * types, 4 * extensions));
}

// A counted string padded to an even size, inside [at, end); advances.
std::optional<std::string> PaddedCounted(std::span<const uint8_t> bytes, size_t& at, size_t end) {
  if (at >= end) return std::nullopt;
  const size_t length = bytes[at];
  // Length byte and text, rounded up to even: lengths 4 and 5 both take 6 bytes.
  const size_t size = (1 + length + 1) & ~size_t(1);
  if (size > end - at) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
  at += size;
  return text;
}

// The position moves only when a value is read. The first test keeps the unsigned difference from
// wrapping.
std::optional<uint16_t> Short(std::span<const uint8_t> bytes, size_t& at, size_t end) {
  if (at > end || end - at < 2) return std::nullopt;
  const auto value = uint16_t(ReadLittle16(bytes.data() + at));
  at += 2;
  return value;
}

}  // namespace

// Walks the categories with `at` on the start of an entry and `cursor` reading inside it. An entry
// starts with its own size and its number of names, followed by the category's title; each name is
// followed by a count and that many 2-byte positions.
void AppendAdapterProperties(const AdapterResources& adapters, const std::string& category, const std::string& name,
                             PropertyList& list) {
  std::span<const uint8_t> index = adapters.index;
  size_t at = 0;
  const auto categories = Short(index, at, index.size());
  if (!categories) return;
  for (uint16_t c = 0; c < *categories; ++c) {
    const size_t entry = at;
    size_t cursor = at;
    const auto next = Short(index, cursor, index.size());
    const auto names = Short(index, cursor, index.size());
    // Each entry must move the walk forward and end inside the index.
    if (!next || !names || *next < 4 || *next > index.size() - entry) return;
    const size_t end = entry + *next;
    const auto title = PaddedCounted(index, cursor, end);
    if (!title) return;
    // The entry's size lets the walk step over another category without reading its names.
    if (*title != category) {
      at = end;
      continue;
    }
    for (uint16_t n = 0; n < *names; ++n) {
      const auto moduleName = PaddedCounted(index, cursor, end);
      const auto count = moduleName ? Short(index, cursor, end) : std::nullopt;
      // The whole run of positions must fit in the entry, since the loop below reads them without
      // further checks.
      if (!count || size_t(*count) * 2 > end - cursor) return;
      if (*moduleName != name) {
        cursor += size_t(*count) * 2;
        continue;
      }
      for (uint16_t k = 0; k < *count; ++k) {
        // Read as unsigned, so positions from 0x8000 up do not become negative.
        const int32_t position = uint16_t(ReadLittle16(index.data() + cursor + 2 * k));
        const auto property = GetPiPLPropertyAt(adapters.properties, position);
        if (!property) continue;
        const ErrorCode error = AddPiPLProperty(list, property->vendor, property->key, property->id, property->data);
        if (error != 0) RaiseFailure(error, 0);
      }
      return;
    }
    // The category matched but held no such module; later entries with the same title are not
    // tried.
    return;
  }
}

// The result is set only as the last step inside the frame, so a failure at any earlier point
// answers none and never a partial list.
std::optional<PropertyList> ConvertPiMIToPiPL(FourCharCode kind, int16_t resourceId, std::span<const uint8_t> bytes,
                                              const std::string& blockName, const std::string& codeName,
                                              bool sixteenBitFile, const AdapterResources* adapters) {
  std::optional<PropertyList> result;
  FailureFrame frame;
  if (!frame.Try([&] {
        const InfoBlock block(bytes);
        const int32_t size = block.Size();
        const int16_t major = block.Short(0, 0);
        const int16_t minor = size >= 4 ? block.Short(2, 0) : 0;
        // A block too short for this field uses its own size, which is then below 8, so the mode
        // and host fields are taken as absent.
        const int32_t generalSize = size >= 8 ? block.Short(6, 0) : size;
        const int32_t typeSize = size >= 10 ? block.Short(8, 0) : 0;

        PropertyList list = NewEmptyPiPL();
        AddPiPLLongProperty(list, FourCC("kind"), int32_t(kind));
        const std::string entry = "ENTRYPOINT" + std::to_string(resourceId);
        // The terminating zero is stored with the entry name.
        Add(list, sixteenBitFile ? "fx86" : "wx86",
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(entry.c_str()), entry.size() + 1));
        // The cast to 16 bits keeps a negative minor version from spreading its sign into the
        // major half.
        AddPiPLLongProperty(list, FourCC("vers"), int32_t(uint32_t(uint16_t(major)) << 16 | uint16_t(minor)));
        if (size >= 6) AddPiPLLongProperty(list, FourCC("prty"), block.Short(4, 0));
        // A negative type size gets in here too, but reaches no threshold: only "fmTC" is added,
        // with both halves blank.
        if (kind == FourCC("8BIF") && typeSize != 0) AddFormatProperties(block, typeSize, list);

        const uint16_t modes = generalSize >= 12 ? uint16_t(block.Short(10, -1)) : uint16_t(0xFFFF);
        uint8_t modeBits[2] = {};
        // Mode 0 goes to the highest bit of the first byte, the order PlugInModule::ReadProperties
        // expects: modes 0x0005 become the bytes 0xA0 and 0x00.
        for (int bit = 0; bit < 16; ++bit)
          if (modes & (1u << bit)) modeBits[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        Add(list, "mode", modeBits);

        if (generalSize >= 16 && block.Holds(12, 4)) {
          const auto host = FourCharCode(ReadLittle32(block.Bytes(12, 4).data()));
          // Refuses the module with the silent failure; the frame below catches it and the answer
          // is none.
          if (host != kNoFourCC && host != kHostVendor) RaiseFailure(kNoErr, 0);
        }
        if (!blockName.empty()) AddCounted(list, "catg", blockName);
        AddCounted(list, "name", codeName);
        // Adapter properties come last and are looked up by the block's name as category and the
        // code's name as module.
        if (kind == FourCC("8BFM") && adapters != nullptr)
          AppendAdapterProperties(*adapters, blockName, codeName, list);
        result = std::move(list);
      })) {
    frame.Catch();
    result.reset();
  }
  frame.Pop();
  return result;
}
