/*
 * Connects PICT files to the format framework and keeps the options for saving. Read passes the
 * file header, lets ReadPICT fill the document and takes the options from what was found; Write
 * puts the header down and hands the options to WritePICT. The registered object holds the live
 * options, and the preference unit feeds them in and reads them back, so either may come into
 * being first. Options from files and preferences go through Checked, while SetOptions and
 * CopySettingsFrom take them as given.
 */
#include "formats/pict/PICTFormat.h"

#include <algorithm>

#include "formats/pict/PICTReader.h"
#include "formats/pict/PICTWriter.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int16_t kPICTNameIndex = 4;
constexpr int32_t kLargest = 2147483647;
constexpr int32_t kHighestQuality = 1023;
TPICTFormat* gRegistered = nullptr;

TImageDocument& ImageDocumentOf(TBaseDocument* document) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  // A null document fails here too, as the cast then gives null.
  if (image == nullptr) RaiseFailure(kParamErr, 0);
  return *image;
}

// Options from outside (a preference file) within what the writer takes.
PICTOptions Checked(PICTOptions options) {
  // Out-of-range values fall back to the default and are not clamped: quality 2000 becomes 768,
  // not 1023.
  if (options.quality < 0 || options.quality > kHighestQuality) options.quality = kDefaultPICTQuality;
  if (options.rgbPixelSize != 16 && options.rgbPixelSize != 32) options.rgbPixelSize = kDefaultPICTRGBPixelSize;
  const int16_t grey = options.grayPixelSize;
  if (grey != 1 && grey != 2 && grey != 4 && grey != 8) options.grayPixelSize = kDefaultPICTGrayPixelSize;
  return options;
}

}  // namespace

bool PICTCompressionAvailable() { return false; }

TPICTFormat::TPICTFormat() {
  SetNameIndex(kPICTNameIndex);
  SetFileType(kPICTFileType);
}

TPICTFormat::~TPICTFormat() {
  // Short-lived instances are destroyed too and must leave the registered pointer alone.
  if (gRegistered == this) gRegistered = nullptr;
}

bool TPICTFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const { return type == kPICTFileType; }

TFileExtension TPICTFormat::GetExtension(int16_t index) const {
  return TFileExtension(index == 1 ? "PCT" : "PIC");
}

bool TPICTFormat::CanWriteDocument(TBaseDocument* document, bool asDocument) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) return false;
  const ImageMode mode = image->Mode();
  if (asDocument) {
    if (!image->IsFlat()) return false;
    const int16_t channels = image->GetStoredChannelCount();
    // RGB passes with up to 4 channels and fails with 5; the other modes need exactly 1.
    if (mode == kModeRGB ? channels > 4 : channels != 1) return false;
  }
  if (image->Depth() == 16) return false;
  return mode == kModeBitmap || mode == kModeGrayscale || mode == kModeIndexed || mode == kModeRGB;
}

int16_t TPICTFormat::CountChannelsToWrite() {
  const TImageDocument& document = ImageDocumentOf(Document());
  if (document.Mode() != kModeRGB) return 1;
  const bool compressed = options_.compression && PICTCompressionAvailable();
  // The condition covers both tests: 16-bit gives 3, and so would 32-bit with compression.
  return options_.rgbPixelSize != 32 || compressed ? 3 : 4;
}

std::unique_ptr<TFileFormat> TPICTFormat::NewInstance() const { return std::make_unique<TPICTFormat>(); }

void TPICTFormat::CopySettingsFrom(const TFileFormat& other) {
  if (const auto* pict = dynamic_cast<const TPICTFormat*>(&other)) options_ = pict->options_;
}

void TPICTFormat::Read() {
  PollEventsAndCheckCancel(true);
  TImageDocument& document = ImageDocumentOf(Document());
  StreamReaderHolder reader(NewFileReadStream(File()));
  // A file shorter than its header ends here, before the skip.
  if (reader->GetLength() < kPICTFileHeaderBytes) RaiseFailure(kEofErr, 0);
  reader->Skip(kPICTFileHeaderBytes);
  PICTReadResult result;
  ReadPICT(result, document, *reader);
  // Save repeats what the file has.
  const ImageMode mode = document.Mode();
  if (mode == kModeGrayscale || mode == kModeRGB) {
    const bool grey = mode == kModeGrayscale;
    int16_t& size = grey ? options_.grayPixelSize : options_.rgbPixelSize;
    // A pixel size of 0 means none was noted. A picture with a 2-bit grey table is saved with 2
    // bits again.
    size = result.pixelSize != 0 ? result.pixelSize : grey ? kDefaultPICTGrayPixelSize : kDefaultPICTRGBPixelSize;
    options_.compression = result.compressed;
    if (result.compressed) options_.quality = result.quality;
    options_ = Checked(options_);
  } else {
    options_.compression = false;
  }
}

void TPICTFormat::EstimateSize() {
  const TImageDocument& document = ImageDocumentOf(Document());
  const LongRect& bounds = document.BoundsRef();
  // Worked in 64 bits and cut to the largest 32-bit value at the end. An RGB document of 1000 by
  // 800 with 4 channels gives 3200000 + 400000 + 102400 + 512 = 3702912.
  int64_t n = int64_t(bounds.bottom - bounds.top) * int64_t(bounds.right - bounds.left);
  n = document.Depth() == 1 ? n / 8 : n * CountChannelsToWrite();
  const int64_t maximum = kPICTFileHeaderBytes + n + n / 8 + 102400;
  SetDataEstimates(kPICTFileHeaderBytes, int32_t(std::min<int64_t>(maximum, kLargest)));
}

void TPICTFormat::Write() {
  PollEventsAndCheckCancel(true);
  TImageDocument& document = ImageDocumentOf(Document());
  StreamWriterHolder writer(NewFileWriteStream(File()));
  writer->WriteZeros(kPICTFileHeaderBytes);
  PICTWriterState state;
  state.Initialize();
  // Bitmap and indexed documents keep the pixel size Initialize left.
  if (document.Mode() == kModeGrayscale) state.pixelSize = options_.grayPixelSize;
  if (document.Mode() == kModeRGB) state.pixelSize = options_.rgbPixelSize;
  state.compression = options_.compression;
  WritePICT(state, document, *writer);
  writer.Close();
}

void TPICTFormat::ReadOptions(TStreamReader& reader) {
  // Read in the order WriteOptions writes; options_ changes only once the whole record is in.
  PICTOptions options;
  options.compression = reader.ReadBoolean() != 0;
  options.quality = reader.ReadLong();
  options.rgbPixelSize = reader.ReadShort();
  options.grayPixelSize = reader.ReadShort();
  options_ = Checked(options);
}

void TPICTFormat::WriteOptions(TStreamWriter& writer) const {
  writer.WriteBoolean(options_.compression ? 1 : 0);
  writer.WriteLong(options_.quality);
  writer.WriteShort(options_.rgbPixelSize);
  writer.WriteShort(options_.grayPixelSize);
}

std::unique_ptr<TFileFormat> CreateRegisteredPICTFormat() {
  auto format = std::make_unique<TPICTFormat>();
  format->SetOptions(PICTPrefsUnit().Options());
  // Only borrowed: the caller owns the object, and its destructor clears this pointer.
  gRegistered = format.get();
  return format;
}

TPICTFormat* RegisteredPICTFormat() { return gRegistered; }

TPICTPrefsUnit::TPICTPrefsUnit() : TPrefsUnit(FourCC("pict"), 6, 6) {}

void TPICTPrefsUnit::ReadBlock(TStreamReader* reader) {
  TPICTFormat format;
  // Without a record the defaults of a new object are used.
  if (reader != nullptr) format.ReadOptions(*reader);
  read_ = format.Options();
  // A registered object made before the preferences were read still gets them.
  if (gRegistered != nullptr) gRegistered->SetOptions(read_);
}

void TPICTPrefsUnit::WriteBlock(TStreamWriter& writer) {
  TPICTFormat format;
  format.SetOptions(Options());
  format.WriteOptions(writer);
}

// The registered object's options count once it exists, since they may have changed after the
// preferences were read.
PICTOptions TPICTPrefsUnit::Options() const { return gRegistered != nullptr ? gRegistered->Options() : read_; }

TPICTPrefsUnit& PICTPrefsUnit() {
  static TPICTPrefsUnit unit;
  return unit;
}
