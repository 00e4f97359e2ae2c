/*
 * Makes and views the memory handles that carry block data, works out the stored size of a block,
 * and keeps the chain that links join when constructed and leave when destroyed.
 */
#include "formats/ImageResourceSection.h"

#include <algorithm>
#include <cstring>

#include "toolbox/Failure.h"

namespace {

TFormatResourceLink* gFirstLink = nullptr;

}  // namespace

ResourceData NewResourceData(int32_t size) {
  MemoryHandle handle = NewMemoryHandle(std::max(size, 0));
  if (handle == nullptr) RaiseFailure(kMemFullErr, 0);
  return ResourceData(handle);
}

ResourceData ResourceDataFromBytes(std::span<const uint8_t> bytes) {
  ResourceData data = NewResourceData(int32_t(bytes.size()));
  if (!bytes.empty()) std::memcpy(HandleData(data.get()), bytes.data(), bytes.size());
  return data;
}

std::span<const uint8_t> ResourceBytes(const ResourceData& data) {
  if (data == nullptr || data->data == nullptr) return {};
  return {HandleData(data.get()), size_t(GetHandleLogicalSize(data.get()))};
}

int64_t ImageResourceBlockSize(int32_t nameLength, int32_t dataLength) {
  // The name's length byte is counted before rounding up to even, so 3 characters take 4 bytes and
  // 4 take 6. A 3-character name with 5 data bytes gives 4 + 2 + 4 + 4 + 6 = 20.
  const int64_t name = (int64_t(nameLength) + 2) & ~int64_t(1);
  const int64_t data = (int64_t(dataLength) + 1) & ~int64_t(1);
  return 4 + 2 + name + 4 + data;
}

// ------------------------------------------------------------ resource links

TFormatResourceLink::TFormatResourceLink() : next_(gFirstLink) { gFirstLink = this; }

TFormatResourceLink::~TFormatResourceLink() {
  // Walking the addresses of the pointers lets the head and a middle link be unhooked by the same
  // assignment.
  for (TFormatResourceLink** at = &gFirstLink; *at != nullptr; at = &(*at)->next_) {
    if (*at == this) {
      *at = next_;
      break;
    }
  }
}

TFormatResourceLink* TFormatResourceLink::First() { return gFirstLink; }
