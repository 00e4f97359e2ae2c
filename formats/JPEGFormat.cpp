/*
 * Reads and writes JPEG files for image documents, moving pixels in bands through one buffer that
 * holds the channels interleaved. A read sets up the document from the header, spreads each band
 * over its channels, and then takes the image resources from the file's markers. A write goes the
 * other way, with the resources handed over before the first pixels. The quality travels in a
 * resource block of its own, and its default lives in one registered format instance that the
 * preferences read and set.
 */
#include "formats/JPEGFormat.h"

#include <algorithm>
#include <cstring>

#include "formats/JPEGOptionsDialog.h"
#include "framework/application/Application.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BandBuffers.h"
#include "imagedata/BandIterator.h"
#include "imagedata/document/DocumentRowSource.h"
#include "imagedata/document/ImageDocument.h"
#include "jpeg/JPEGStreamFactories.h"
#include "pixels/MathRoutines.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Memory.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int16_t kJPEGNameIndex = 9;
constexpr int16_t kHighestQuality = 6;
// Points to the format that CreateRegisteredJPEGFormat made last, without owning it; that format's
// destructor clears it. Null means that no default instance exists.
TJPEGFormat* gRegistered = nullptr;

// A CMYK JPEG: the program opens greyscale and RGB files only.
constexpr int16_t kCMYKJPEGAlert = 3150;
// The estimate's allowance for the markers and tables around the data.
constexpr int64_t kMarkerAllowance = 2048;

bool ValidQuality(int32_t quality) { return quality >= 0 && quality <= kHighestQuality; }

// Raises kParamErr for a null document or one of another kind, so callers can use the reference
// without a test.
TImageDocument& ImageDocumentOf(TBaseDocument* document) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) RaiseFailure(kParamErr, 0);
  return *image;
}

// A band buffer's memory for its scope.
class TBandBufferLock : public TStackObject {
 public:
  // The address holds only while the lock does. Keep the object in a scope that ends before the
  // buffer is copied to or from channels, as Read and Write do.
  explicit TBandBufferLock(TPixelMap& map) : map_(map), address_(map.Lock()) {}
  ~TBandBufferLock() override { map_.Unlock(); }
  TBandBufferLock(const TBandBufferLock&) = delete;
  TBandBufferLock& operator=(const TBandBufferLock&) = delete;
  uint8_t* Address() const { return address_; }

 private:
  TPixelMap& map_;
  uint8_t* address_;
};

}  // namespace

TJPEGFormat::TJPEGFormat() {
  SetNameIndex(kJPEGNameIndex);
  SetFileType(kJPEGFileType);
  SetResourcesInline(true);
}

TJPEGFormat::~TJPEGFormat() {
  // Instances from NewInstance come and go during saves and opens; only the registered one may
  // clear the pointer.
  if (gRegistered == this) gRegistered = nullptr;
}

bool TJPEGFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const {
  return type == kJPEGFileType || type == FourCC("JFIF");
}

TFileExtension TJPEGFormat::GetExtension(int16_t) const { return TFileExtension("JPG"); }

bool TJPEGFormat::CanWriteDocument(TBaseDocument* document, bool asDocument) {
  const auto* image = dynamic_cast<const TImageDocument*>(document);
  if (image == nullptr) return false;
  // With asDocument set, layers or channels beyond the colour channels rule the format out,
  // because Write sends only the composite colour channels.
  if (asDocument && (!image->IsFlat() || image->ColorChannelCount() < image->CountChannels(2))) return false;
  if (image->Depth() == 16) return false;
  const ImageMode mode = image->Mode();
  return mode == kModeGrayscale || mode == kModeRGB || mode == kModeCMYK;
}

void TJPEGFormat::AskWriteOptions(TBaseDocument*, TFileObject*) {
  // The dialog changes quality_ in place. When it returns false, the registered format keeps its
  // earlier default.
  if (!AskJPEGOptions(quality_)) return;
  // The choice becomes the default of later saves.
  if (gRegistered != nullptr && gRegistered != this) gRegistered->SetQuality(quality_);
}

int16_t TJPEGFormat::CountChannelsToWrite() {
  const TImageDocument& document = ImageDocumentOf(Document());
  // Extra channels are not counted. The shared resource code runs its loops from the colour
  // channel count up to this number, so it writes no names or display records for them.
  switch (document.Mode()) {
    case kModeCMYK: return 4;
    case kModeRGB: return 3;
    default: return 1;
  }
}

std::unique_ptr<TFileFormat> TJPEGFormat::NewInstance() const { return std::make_unique<TJPEGFormat>(); }

void TJPEGFormat::CopySettingsFrom(const TFileFormat& other) {
  if (const auto* jpeg = dynamic_cast<const TJPEGFormat*>(&other)) quality_ = jpeg->quality_;
}

void TJPEGFormat::Read() {
  TImageDocument& document = ImageDocumentOf(Document());
  std::unique_ptr<TJPEGReader> reader = CreateJPEGReaderForStream(*File());
  JPEGHeaderInfo info;
  reader->ReadHeader(info, false);
  ImageMode mode = kModeGrayscale;
  switch (info.channels) {
    case 1: mode = kModeGrayscale; break;
    case 3: mode = kModeRGB; break;
    case 4:
      ConfirmWithAlertOrFail(kCMYKJPEGAlert);
      // The raise leaves the read even though its code is kNoErr, so a four-channel file does not
      // run on into the default case.
      RaiseFailure(kNoErr, 0);
    default: RaiseFailure(kJPEGReadErr, 0);
  }
  const int16_t channels = info.channels;
  document.SetImageAttributes({int32_t(info.height), int32_t(info.width)}, mode, 8, channels, kJPEGReadErr);
  document.AllocateChannels(false, false);

  const PlaneRef& first = document.GetChannelRef(0);
  const int32_t rowBytes = int32_t(channels) * int32_t(info.width);
  PixelMapRef buffer;
  int16_t rows = 0;
  // NewBandBuffer sets rows, the band height that the iterator is then built with. A row holds one
  // byte per channel and pixel: 3 channels at a width of 100 take 300 bytes.
  NewBandBuffer(buffer, first, rowBytes, 0, rows);
  TBandIterator bands(first, document.BoundsRef(), rows);
  TilePiece band;
  while (bands.Next(band)) {
    buffer->SetBounds(band.rect);
    {
      TProgressRange half(0.5);
      TBandBufferLock lock(*buffer);
      for (int32_t row = 0; row < band.rows; ++row) {
        PollEventsAndCheckCancel(true);
        // ReadRow takes no row number: rows come in the order of the file, so the bands must be
        // walked from top to bottom with none left out.
        reader->ReadRow(lock.Address() + size_t(row) * size_t(rowBytes));
      }
    }
    for (int16_t j = 0; j < channels; ++j) {
      TProgressRange step(j, channels);
      // Picks out channel j by stepping over the interleaved bytes. In an RGB row, channel 1 of
      // pixel 2 sits at 2 * 3 + 1 = 7.
      buffer->CopyToChannelAt(document.GetChannelRef(j), channels, j);
    }
  }
  reader->Finish();

  // The document keeps resolutions from 1 to 9999 pixels per inch.
  const int32_t resolution = reader->Resolution();
  if (resolution >= kMinResolution && resolution <= kMaxResolution) document.SetResolution(resolution);
  ReadMarkerResources(*reader);
  // Must follow ReadMarkerResources, which brings in the blocks that the quality is taken from.
  TakeQualityResource();
  UpdateProgress(1, 1);
}

void TJPEGFormat::EstimateSize() {
  AddBlockEstimate(kImageResourceSignature, 2, 0);
  const TImageDocument& document = ImageDocumentOf(Document());
  const LongRect& bounds = document.BoundsRef();
  const int64_t pixels = int64_t(bounds.bottom - bounds.top) * int64_t(bounds.right - bounds.left);
  const int64_t inlineSize = InlineResourceSize();
  // The upper figure allows one uncompressed byte per channel and pixel: 100 by 50 in RGB gives
  // 15000, plus the resources and 2048. The sum is made in 64 bits and cut to INT32_MAX, so a
  // large image cannot overflow it.
  const int64_t maximum = int64_t(CountChannelsToWrite()) * pixels + inlineSize + kMarkerAllowance;
  SetDataEstimates(int32_t(std::min<int64_t>(inlineSize + 1, INT32_MAX)),
                   int32_t(std::min<int64_t>(maximum, INT32_MAX)));
}

void TJPEGFormat::Write() {
  // Comes first so that the quality block is in place before the resource buffer is copied into
  // the writer.
  WriteQualityResource();
  TImageDocument& document = ImageDocumentOf(Document());
  const LongRect bounds = document.BoundsRef();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  // Checked before the request is filled, since width and height are narrowed to 16 bits there.
  CheckJPEGWriteSize(width, height);
  std::unique_ptr<TJPEGWriter> writer = CreateJPEGWriterForStream(*File());

  const int16_t channels = CountChannelsToWrite();
  const PlaneRef& first = document.GetCompositeChannelRef(0);
  const int32_t rowBytes = int32_t(channels) * width;
  PixelMapRef buffer;
  int16_t rows = 0;
  NewBandBuffer(buffer, first, rowBytes, 0, rows);

  JPEGWriteRequest request;
  request.qualityIndex = quality_;
  // The clamp makes the rounded value fit the request's 16-bit fields and keeps it from being
  // zero.
  const int32_t resolution = std::clamp(PixFixedRound(document.Resolution()), 1, 32767);
  request.xResolution = request.yResolution = int16_t(resolution);
  request.width = int16_t(width);
  request.height = int16_t(height);
  request.colours = channels;
  request.colourOption = channels == 1 ? 2 : channels == 3 ? 0 : 1;
  if (MemoryHandle resources = ResourceBuffer(); resources != nullptr) {
    const uint8_t* data = HandleData(resources);
    writer->SetImageResources(std::vector<uint8_t>(data, data + ResourceBufferSize()));
  }
  writer->WriteImage(request, false);

  // A document whose pixels stayed in its file gives its rows from there.
  TDocumentRowSource* source = document.RowSource();
  TBandIterator bands(first, first->Bounds(), rows);
  TilePiece band;
  while (bands.Next(band)) {
    buffer->SetBounds(band.rect);
    if (source != nullptr) {
      PollEventsAndCheckCancel(true);
      TBandBufferLock lock(*buffer);
      // ReadRows counts from the top of the image, so the document's own origin is taken off:
      // bounds.top 10 and a band at 74 ask for row 64. The rows arrive interleaved, and the
      // channel copies below are skipped.
      source->ReadRows(band.rect.top - bounds.top, band.rows, lock.Address(), rowBytes);
      writer->WritePixels(lock.Address(), size_t(band.rows) * size_t(rowBytes));
      continue;
    }
    // The composite must be up to date for this band before its channels are copied.
    document.EnsureCompositeRect(band.rect);
    {
      TProgressRange half(0.5);
      for (int16_t i = 0; i < channels; ++i) {
        TProgressRange step(i, channels);
        buffer->CopyFromChannelAt(document.GetCompositeChannelRef(i), channels, i);
      }
    }
    PollEventsAndCheckCancel(true);
    TBandBufferLock lock(*buffer);
    writer->WritePixels(lock.Address(), size_t(band.rows) * size_t(rowBytes));
  }
  writer->Finish();
  writer->FlushSink();
  UpdateProgress(1, 1);
  if (gApplication != nullptr) gApplication->ShowSaveClueCardIfWanted();
}

void TJPEGFormat::ReadHeaderAndResources() {
  std::unique_ptr<TJPEGReader> reader = CreateJPEGReaderForStream(*File());
  JPEGHeaderInfo info;
  reader->ReadHeader(info, false);
  // Finishes without reading a pixel row; only the markers are wanted here.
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
  // The stream reads from the handle, so it has to go before the handle is disposed.
  stream.reset();
  DisposeMemoryHandle(handle);
  frame.Pop();  // a damaged section passes on
}

void TJPEGFormat::TakeQualityResource() {
  ResourceData data = TakeResource(kImageResourceSignature, kJPEGQualityResource);
  const std::span<const uint8_t> bytes = ResourceBytes(data);
  if (bytes.size() < 2) return;
  // High byte first, as WriteQualityResource stores it: bytes 0 and 5 give 5. A short block or a
  // value outside 0 to 6 leaves the quality as it was.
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
  // Quality() answers from an already registered format if there is one, else from the
  // preferences, so this must run before gRegistered changes. The caller owns the result.
  format->SetQuality(JPEGPrefsUnit().Quality());
  gRegistered = format.get();
  return format;
}

TJPEGFormat* RegisteredJPEGFormat() { return gRegistered; }

TJPEGPrefsUnit::TJPEGPrefsUnit() : TPrefsUnit(FourCC("JPEG"), 1) {}

// A null reader or a value out of range gives the default quality. The value is kept in read_ as
// well, so a format registered later still picks it up.
void TJPEGPrefsUnit::ReadBlock(TStreamReader* reader) {
  read_ = kDefaultJPEGQuality;
  if (reader != nullptr) {
    const int16_t value = reader->ReadShort();
    if (ValidQuality(value)) read_ = value;
  }
  if (gRegistered != nullptr) gRegistered->SetQuality(read_);
}

void TJPEGPrefsUnit::WriteBlock(TStreamWriter& writer) { writer.WriteShort(Quality()); }

// The registered format's value wins, so a choice made in the options dialog is what gets saved to
// the preferences.
int16_t TJPEGPrefsUnit::Quality() const { return gRegistered != nullptr ? gRegistered->Quality() : read_; }

TJPEGPrefsUnit& JPEGPrefsUnit() {
  static TJPEGPrefsUnit unit;
  return unit;
}
