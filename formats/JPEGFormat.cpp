#include "formats/JPEGFormat.h"

#include <algorithm>
#include <cstring>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "jpeg/JPEGStreamFactories.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Memory.h"

namespace {

constexpr int16_t kJPEGNameIndex = 9;
constexpr int16_t kHighestQuality = 6;
TJPEGFormat* gRegistered = nullptr;

bool ValidQuality(int32_t quality) { return quality >= 0 && quality <= kHighestQuality; }

}  // namespace

TJPEGFormat::TJPEGFormat() {
  SetNameIndex(kJPEGNameIndex);
  SetFileType(kJPEGFileType);
  SetResourcesInline(true);
}

TJPEGFormat::~TJPEGFormat() {
  if (gRegistered == this) gRegistered = nullptr;
}

bool TJPEGFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const {
  return type == kJPEGFileType || type == FourCC("JFIF");
}

TFileExtension TJPEGFormat::GetExtension(int16_t) const { return TFileExtension("JPG"); }

// Writing a document needs the image document, which the program does not
// have yet: no document can be written as JPEG.
bool TJPEGFormat::CanWriteDocument(TBaseDocument*, bool) { return false; }

std::unique_ptr<TFileFormat> TJPEGFormat::NewInstance() const { return std::make_unique<TJPEGFormat>(); }

void TJPEGFormat::CopySettingsFrom(const TFileFormat& other) {
  if (const auto* jpeg = dynamic_cast<const TJPEGFormat*>(&other)) quality_ = jpeg->quality_;
}

// Reading pixels needs the image document; see CanWriteDocument.
void TJPEGFormat::Read() { FailUnimplemented(); }
void TJPEGFormat::Write() { FailUnimplemented(); }

void TJPEGFormat::ReadHeaderAndResources() {
  std::unique_ptr<TJPEGReader> reader = CreateJPEGReaderForStream(*File());
  JPEGHeaderInfo info;
  reader->ReadHeader(info, false);
  reader->Finish();
  ReadMarkerResources(*reader);
}

void TJPEGFormat::ReadMarkerResources(const TJPEGReader& reader) {
  const auto& resources = reader.ImageResources();
  if (!resources || resources->empty()) return;
  MemoryHandle handle = NewMemoryHandle(int32_t(resources->size()));
  FailIfNull(handle);
  std::memcpy(HandleData(handle), resources->data(), resources->size());
  StreamReaderHolder stream(NewHandleReadStream(handle));
  FailureFrame frame;
  frame.Try([&] { ReadImageResources(*stream, int32_t(resources->size())); });
  stream.reset();
  DisposeMemoryHandle(handle);
  frame.Pop();  // a damaged section passes on
}

void TJPEGFormat::TakeQualityResource() {
  ResourceData data = TakeResource(kImageResourceSignature, kJPEGQualityResource);
  const std::span<const uint8_t> bytes = ResourceBytes(data);
  if (bytes.size() < 2) return;
  const int16_t value = int16_t((bytes[0] << 8) | bytes[1]);
  if (ValidQuality(value)) quality_ = value;
}

void TJPEGFormat::WriteQualityResource() {
  const uint8_t bytes[2] = {uint8_t(uint16_t(quality_) >> 8), uint8_t(quality_)};
  WriteResourceBlock(ResourceDataFromBytes(bytes), kImageResourceSignature, kJPEGQualityResource,
                     CountedString());
}

std::unique_ptr<TFileFormat> CreateRegisteredJPEGFormat() {
  auto format = std::make_unique<TJPEGFormat>();
  format->SetQuality(JPEGPrefsUnit().Quality());
  gRegistered = format.get();
  return format;
}

TJPEGFormat* RegisteredJPEGFormat() { return gRegistered; }

TJPEGPrefsUnit::TJPEGPrefsUnit() : TPrefsUnit(FourCC("JPEG"), 1) {}

void TJPEGPrefsUnit::ReadBlock(TStreamReader* reader) {
  read_ = kDefaultJPEGQuality;
  if (reader != nullptr) {
    const int16_t value = reader->ReadShort();
    if (ValidQuality(value)) read_ = value;
  }
  if (gRegistered != nullptr) gRegistered->SetQuality(read_);
}

void TJPEGPrefsUnit::WriteBlock(TStreamWriter& writer) { writer.WriteShort(Quality()); }

int16_t TJPEGPrefsUnit::Quality() const { return gRegistered != nullptr ? gRegistered->Quality() : read_; }

TJPEGPrefsUnit& JPEGPrefsUnit() {
  static TJPEGPrefsUnit unit;
  return unit;
}
