// The file format's side of the image resources: reading a section into
// blocks waiting to be applied, handing them out, and writing blocks into
// the section or the file's resource side; and the resource links' way to
// the format they work on.
#include <algorithm>
#include <cstring>

#include "formats/FileFormat.h"
#include "formats/FormatErrors.h"
#include "formats/ImageResourceSection.h"
#include "framework/streams/StreamReader.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/ResourceManager.h"

namespace {

// Switches a reader to big-endian for its scope.
class BigEndianScope {
 public:
  // SetByteOrder hands back the order it replaces, so one call both switches and remembers; the
  // destructor puts the caller's order back when the scope ends. Copying is barred because each
  // copy would restore the order again.
  explicit BigEndianScope(TStreamReader& reader) : reader_(reader), saved_(reader.SetByteOrder(kBigEndian)) {}
  ~BigEndianScope() { reader_.SetByteOrder(saved_); }
  BigEndianScope(const BigEndianScope&) = delete;
  BigEndianScope& operator=(const BigEndianScope&) = delete;

 private:
  TStreamReader& reader_;
  uint8_t saved_;
};

// Stores the low `bytes` bytes, highest first, whatever the machine's own order: 0x1234 in 2 bytes
// is shifted by 8 and then by 0, giving 0x12, 0x34.
void PutBigEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

// ------------------------------------------------------------ resource links

ResourceData TFormatResourceLink::ImportResources(FourCharCode type, int16_t id, CountedString* name) {
  // Taking removes a waiting block from the format, so the same request repeated does not get that
  // block again. Without a format the result is empty and the name stays as it was.
  return format_ != nullptr ? format_->TakeResource(type, id, name) : ResourceData();
}

void TFormatResourceLink::AddBlockSize(FourCharCode type, int32_t size, int32_t nameLength) {
  if (format_ != nullptr) format_->AddBlockEstimate(type, size, nameLength);
}

void TFormatResourceLink::WriteBlock(ResourceData data, FourCharCode type, int16_t id,
                                     const CountedString& name) {
  if (format_ != nullptr) format_->WriteResourceBlock(std::move(data), type, id, name);
}

// ---------------------------------------------------- the format's operations

void TFileFormat::ReadImageResources(TStreamReader& reader, int32_t length) {
  BigEndianScope bigEndian(reader);
  // Counted in 64 bits so that subtracting a large data length cannot wrap. A negative section
  // length skips the loop and fails at the check after it.
  int64_t left = length;
  while (left > 0) {
    if (left < kImageResourceBlockOverhead) RaiseFailure(kDamagedFileError, 0);
    PendingResource block;
    block.type = FourCharCode(reader.ReadLong());
    block.id = reader.ReadShort();
    uint8_t name[257] = {};
    reader.ReadPString(name, 0);
    block.name = CountedString(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
    // The length byte and the name together fill an even number of bytes: a name of 4 takes 5 and
    // one pad byte, a name of 3 takes 4 and none.
    if (name[0] % 2 == 0) {
      reader.Skip(1);
      left -= 1;
    }
    const int32_t dataLength = reader.ReadLong();
    if (dataLength < 0) RaiseFailure(kDamagedFileError, 0);
    // The 11 is type (4), id (2), the name's length byte (1) and data length (4). A name of 3 with
    // 10 bytes of data uses 24.
    left -= int64_t(dataLength) + name[0] + 11;
    // The data must lie inside the section and the stream before any of it
    // is allocated.
    const int64_t streamLeft = int64_t(reader.GetLength()) - reader.GetPosition();
    if (left < 0 || dataLength > streamLeft) RaiseFailure(kDamagedFileError, 0);
    block.data = NewResourceData(dataLength);
    if (dataLength > 0) reader.ReadBytes(dataLength, HandleData(block.data.get()));
    pending_.push_back(std::move(block));
    // The pad byte is not part of dataLength but does count against the section, so a last block
    // whose pad lies past the end leaves -1 and fails below.
    if (dataLength % 2 != 0) {
      reader.Skip(1);
      left -= 1;
    }
  }
  if (left < 0) RaiseFailure(kDamagedFileError, 0);
}

// Blocks waiting from the section come before the file's own resources. The first match in reading
// order is moved out and erased, so a duplicate of the same type and id is found only by the next
// call.
ResourceData TFileFormat::TakeResource(FourCharCode type, int16_t id, CountedString* name) {
  for (auto at = pending_.begin(); at != pending_.end(); ++at) {
    if (at->type != type || at->id != id) continue;
    if (name != nullptr) *name = at->name;
    ResourceData data = std::move(at->data);
    pending_.erase(at);
    return data;
  }
  if (file_ == nullptr || !file_->HasResourceModule()) return {};
  MemoryHandle handle = nullptr;
  if (file_->GetResource(type, id, handle) != 0 || handle == nullptr) return {};
  // The name is asked for before the handle is detached, while it still belongs to a resource.
  if (name != nullptr) {
    int16_t resourceId = 0;
    FourCharCode resourceType = 0;
    std::string resourceName;
    GetResourceInfoChecked(handle, &resourceId, &resourceType, &resourceName);
    *name = CountedString(resourceName);
  }
  // Once detached, the handle is no longer the resource manager's, and the returned ResourceData
  // can own it alone.
  DetachResourceHandle(handle);
  return ResourceData(handle);
}

void TFileFormat::WriteResourceBlock(ResourceData data, FourCharCode type, int16_t id,
                                     const CountedString& name) {
  if (!resourcesInline_) {
    // The file's resource side keeps nothing here: the data goes.
    data.reset();
    FailIfErrorCode(ClearResourceError());
    return;
  }
  const std::span<const uint8_t> bytes = ResourceBytes(data);
  const int32_t nameLength = name.Length();
  const int64_t size = ImageResourceBlockSize(nameLength, int32_t(bytes.size()));
  const int32_t start = ResourceBufferSize();
  // Checked before the buffer grows, since handle sizes are 32-bit.
  if (int64_t(start) + size > INT32_MAX) RaiseFailure(kMemFullErr, 0);
  if (resourceBuffer_ == nullptr)
    resourceBuffer_ = NewBudgetedHandle(int32_t(size));
  else
    SetBudgetedHandleSize(resourceBuffer_, start + int32_t(size));
  // The address is taken only after the resize, which may move the buffer.
  uint8_t* at = HandleData(resourceBuffer_) + start;
  // Clearing the whole block first gives the pad bytes after the name and the data their zeros;
  // nothing below writes them.
  std::memset(at, 0, size_t(size));
  PutBigEndian(at, type, 4);
  PutBigEndian(at + 4, uint16_t(id), 2);
  at[6] = uint8_t(nameLength);
  std::memcpy(at + 7, name.Text(), size_t(nameLength));
  at += 7 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
  PutBigEndian(at, uint32_t(bytes.size()), 4);
  if (!bytes.empty()) std::memcpy(at + 4, bytes.data(), bytes.size());
}

int32_t TFileFormat::ResourceBufferSize() const {
  return resourceBuffer_ != nullptr ? GetHandleLogicalSize(resourceBuffer_) : 0;
}

void TFileFormat::AddBlockEstimate(FourCharCode type, int32_t size, int32_t nameLength) {
  if (!resourcesInline_) {
    AddResourceEstimate(type, size, size, nameLength);
    return;
  }
  // The sum is formed in 64 bits and held at INT32_MAX, so a huge estimate stays huge instead of
  // turning negative.
  const int64_t total = int64_t(inlineResourceSize_) + ImageResourceBlockSize(nameLength, size);
  inlineResourceSize_ = int32_t(std::min<int64_t>(total, INT32_MAX));
}
