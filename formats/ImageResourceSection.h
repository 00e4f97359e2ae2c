#pragma once
// Image-resource blocks: the settings of a document that are not pixels
// (resolution, channel names, print settings, layer state, a thumbnail ...)
// as they travel inside every file format. A block, big-endian whatever the
// surrounding file:
//   signature (4, "8RUZ" when written), id (2), name (length byte n and n
//   characters, then a zero byte when n is even), data length L (4, signed),
//   L bytes of data, then a zero byte when L is odd.
// Blocks follow each other without other framing; the container gives the
// section's length.
#include <cstdint>
#include <memory>
#include <span>

#include "toolbox/CountedString.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

class TFileFormat;
class TBaseDocument;

constexpr FourCharCode kImageResourceSignature = FourCC("8RUZ");
// The bytes of a block without its name and data.
constexpr int32_t kImageResourceBlockOverhead = 12;

// The data of one block: a relocatable block that its holder owns.
struct ResourceDataDisposer {
  void operator()(MemoryHandleRecord* handle) const { DisposeMemoryHandle(handle); }
};
using ResourceData = std::unique_ptr<MemoryHandleRecord, ResourceDataDisposer>;
// A new block of that many bytes; raises -108 when there is no room.
ResourceData NewResourceData(int32_t size);
ResourceData ResourceDataFromBytes(std::span<const uint8_t> bytes);
std::span<const uint8_t> ResourceBytes(const ResourceData& data);

// A block read from a file and not yet applied.
struct PendingResource {
  FourCharCode type = 0;
  int16_t id = 0;
  CountedString name;
  ResourceData data;
};

// The size of a block with a name of n characters and L bytes of data.
int64_t ImageResourceBlockSize(int32_t nameLength, int32_t dataLength);

// A program-wide chain, newest first, through which other parts of the
// program carry blocks of their own: each link is asked to apply its blocks
// after a read, to estimate them and to write them before a write.
class TFormatResourceLink {
 public:
  TFormatResourceLink();  // joins the chain at its head
  virtual ~TFormatResourceLink();
  TFormatResourceLink(const TFormatResourceLink&) = delete;
  TFormatResourceLink& operator=(const TFormatResourceLink&) = delete;

  virtual void Apply(TBaseDocument* document, TFileFormat& format) = 0;
  virtual void Estimate(TBaseDocument* document, TFileFormat& format) = 0;
  virtual void Write(TBaseDocument* document, TFileFormat& format) = 0;

  static TFormatResourceLink* First();
  TFormatResourceLink* Next() const { return next_; }

 protected:
  // The format the helpers below work on.
  void SetFormat(TFileFormat* format) { format_ = format; }
  ResourceData ImportResources(FourCharCode type, int16_t id, CountedString* name);
  void AddBlockSize(FourCharCode type, int32_t size, int32_t nameLength);
  void WriteBlock(ResourceData data, FourCharCode type, int16_t id, const CountedString& name);

 private:
  TFileFormat* format_ = nullptr;
  TFormatResourceLink* next_ = nullptr;
};
