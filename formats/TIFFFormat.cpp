/*
 * Connects the TIFF reader and writer to the file-format framework and keeps the two save options
 * in step between format objects and preferences. Read and ReadHeaderAndResources both go through
 * ReadFromFile, which takes the options from the file just read; EstimateSize and Write then use
 * them. One registered object, reached through gRegistered, holds the defaults: a confirmed
 * options dialog updates it, and the preference unit loads into it and saves from it.
 */
#include "formats/TIFFFormat.h"

#include "formats/TIFFOptionsDialog.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int16_t kTIFFNameIndex = 7;
constexpr int32_t kLargest = 2147483647;
TTIFFFormat* gRegistered = nullptr;
bool gRowsFromFile = false;

// Fails with kParamErr for a null document as well as for one of another kind, so callers can use
// the reference unchecked.
TImageDocument& ImageDocumentOf(TBaseDocument* document) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) RaiseFailure(kParamErr, 0);
  return *image;
}

}  // namespace

TTIFFFormat::TTIFFFormat() {
  SetNameIndex(kTIFFNameIndex);
  SetFileType(kTIFFFileType);
  SetResourcesInline(true);
}

TTIFFFormat::~TTIFFFormat() {
  // Other instances come and go, so only the registered one clears the pointer; left set, it would
  // dangle in the preference getters.
  if (gRegistered == this) gRegistered = nullptr;
}

bool TTIFFFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const { return type == kTIFFFileType; }

TFileExtension TTIFFFormat::GetExtension(int16_t) const { return TFileExtension("TIF"); }

bool TTIFFFormat::CanWriteDocument(TBaseDocument* document, bool asDocument) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) return false;
  if (asDocument && !image->IsFlat()) return false;
  switch (image->Mode()) {
    case kModeBitmap:
    case kModeGrayscale:
    case kModeIndexed:
    case kModeRGB:
    case kModeCMYK:
    case kModeLab: return true;
    default: return false;
  }
}

void TTIFFFormat::AskWriteOptions(TBaseDocument*, TFileObject*) {
  // The dialog works on copies: if it fails on a cancel, neither this format nor the registered
  // one has changed.
  bool littleEndian = littleEndian_, useLZW = useLZW_;
  AskTIFFOptions(littleEndian, useLZW);
  SetOptions(littleEndian, useLZW);
  // The choice becomes the default of later saves.
  if (gRegistered != nullptr && gRegistered != this) gRegistered->SetOptions(littleEndian, useLZW);
}

std::unique_ptr<TFileFormat> TTIFFFormat::NewInstance() const { return std::make_unique<TTIFFFormat>(); }

void TTIFFFormat::CopySettingsFrom(const TFileFormat& other) {
  if (const auto* tiff = dynamic_cast<const TTIFFFormat*>(&other)) SetOptions(tiff->littleEndian_, tiff->useLZW_);
}

void TTIFFFormat::ReadFromFile(bool pixels) {
  PollEventsAndCheckCancel(true);
  TImageDocument& document = ImageDocumentOf(Document());
  StreamReaderHolder reader(NewFileReadStream(File()));
  const TIFFReadResult result = ReadTIFF(document, *reader, this, pixels, gRowsFromFile);
  littleEndian_ = result.littleEndian;
  // Compression 5 is LZW; a file with any other scheme leaves the option off for a later save.
  useLZW_ = result.compression == 5;
}

void TTIFFFormat::SetRowsFromFile(bool on) { gRowsFromFile = on; }

void TTIFFFormat::Read() { ReadFromFile(true); }

void TTIFFFormat::ReadHeaderAndResources() { ReadFromFile(false); }

void TTIFFFormat::EstimateSize() {
  TImageDocument& document = ImageDocumentOf(Document());
  const LongRect& bounds = document.BoundsRef();
  // Rows are rounded up to whole bytes: one channel of 1 bit, 10 pixels wide, gives (10 + 7) / 8 =
  // 2 bytes a row. The 64-bit arithmetic keeps large images from overflowing before the clamp
  // below.
  const int64_t raw = (int64_t(document.CountChannels(2)) * document.Depth() * (bounds.right - bounds.left) + 7) /
                      8 * (bounds.bottom - bounds.top);
  int64_t minimum = int64_t(InlineResourceSize()) + 1;
  int64_t maximum = int64_t(InlineResourceSize()) + 8192;
  if (useLZW_) {
    // The LZW size is unknown beforehand, so the maximum allows twice the raw size and the minimum
    // counts no pixel data.
    maximum += 2 * raw;
  } else {
    minimum += raw;
    maximum += raw;
  }
  SetDataEstimates(int32_t(std::min<int64_t>(minimum, kLargest)), int32_t(std::min<int64_t>(maximum, kLargest)));
}

void TTIFFFormat::Write() {
  PollEventsAndCheckCancel(true);
  TImageDocument& document = ImageDocumentOf(Document());
  StreamWriterHolder writer(NewFileWriteStream(File()));
  TIFFWriteParameters parameters;
  parameters.littleEndian = littleEndian_;
  parameters.useLZW = useLZW_;
  parameters.extraSampleCode = 0;
  parameters.resources = ResourceBuffer();
  parameters.resourcesSize = ResourceBufferSize();
  WriteTIFF(document, *writer, parameters);
  writer.Close();
}

std::unique_ptr<TFileFormat> CreateRegisteredTIFFFormat() {
  auto format = std::make_unique<TTIFFFormat>();
  // The options must be read before gRegistered is set: afterwards the unit's getters would answer
  // with this new object's own defaults, and the stored preferences would be lost.
  format->SetOptions(TIFFPrefsUnit().LittleEndian(), TIFFPrefsUnit().UseLZW());
  gRegistered = format.get();
  return format;
}

TTIFFFormat* RegisteredTIFFFormat() { return gRegistered; }

TTIFFPrefsUnit::TTIFFPrefsUnit() : TPrefsUnit(FourCC("tiff"), 4, 4) {}

void TTIFFPrefsUnit::ReadBlock(TStreamReader* reader) {
  littleEndian_ = true;
  useLZW_ = false;
  // A null reader leaves the defaults, little-endian without LZW. The two booleans are read in the
  // order WriteBlock writes them.
  if (reader != nullptr) {
    littleEndian_ = reader->ReadBoolean() != 0;
    useLZW_ = reader->ReadBoolean() != 0;
  }
  if (gRegistered != nullptr) gRegistered->SetOptions(littleEndian_, useLZW_);
}

void TTIFFPrefsUnit::WriteBlock(TStreamWriter& writer) {
  writer.WriteBoolean(LittleEndian() ? 1 : 0);
  writer.WriteBoolean(UseLZW() ? 1 : 0);
}

// The registered format wins over the unit's own fields, so WriteBlock saves choices made since
// the preferences were read.
bool TTIFFPrefsUnit::LittleEndian() const { return gRegistered != nullptr ? gRegistered->LittleEndian() : littleEndian_; }
bool TTIFFPrefsUnit::UseLZW() const { return gRegistered != nullptr ? gRegistered->UseLZW() : useLZW_; }

TTIFFPrefsUnit& TIFFPrefsUnit() {
  static TTIFFPrefsUnit unit;
  return unit;
}
