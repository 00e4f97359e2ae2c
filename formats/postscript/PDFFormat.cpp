/*
 * Connects the PDF export to the file format framework and keeps its encoding setting. Write opens
 * a stream on the file and hands the document to WritePDFExport; reading always fails. The
 * preference unit and the registered format share the encoding through gRegistered, so the setting
 * survives whether the preferences are read before or after the format is created.
 */
#include "formats/postscript/PDFFormat.h"

#include <algorithm>

#include "formats/postscript/PDFExport.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/RecentFiles.h"

namespace {

constexpr int16_t kPDFNameIndex = 10;
constexpr int32_t kTableAllowance = 10240;
// Not owned: the creator's caller holds the format, and the destructor clears this pointer.
TPDFFormat* gRegistered = nullptr;

}  // namespace

TPDFFormat::TPDFFormat() {
  SetNameIndex(kPDFNameIndex);
  SetFileType(kPDFFileType);
  SetCreator(kPDFCreator);
  SetResourcesInline(true);
}

TPDFFormat::~TPDFFormat() {
  // Other instances, such as those from NewInstance, come and go without touching the
  // registration.
  if (gRegistered == this) gRegistered = nullptr;
}

bool TPDFFormat::AcceptsContent(TFileObject&) { return false; }

void TPDFFormat::Read() { RaiseFailure(kNoFileFormatErr, 0); }

TFileExtension TPDFFormat::GetExtension(int16_t) const { return TFileExtension("PDF"); }

bool TPDFFormat::CanWriteDocument(TBaseDocument* document, bool) {
  const auto* image = dynamic_cast<const TImageDocument*>(document);
  // A null document or one that is not an image ends here.
  if (image == nullptr) return false;
  switch (image->Mode()) {
    case kModeBitmap:
    case kModeGrayscale:
    case kModeIndexed:
    case kModeRGB:
    case kModeCMYK:
    case kModeDuotone:
    case kModeLab: return true;
    // Multichannel, HSL and HSB documents are refused here.
    default: return false;
  }
}

bool TPDFFormat::RequiresSaveAs(TBaseDocument*) { return true; }

std::unique_ptr<TFileFormat> TPDFFormat::NewInstance() const { return std::make_unique<TPDFFormat>(); }

void TPDFFormat::CopySettingsFrom(const TFileFormat& other) {
  if (const auto* pdf = dynamic_cast<const TPDFFormat*>(&other)) encoding_ = pdf->encoding_;
}

// Estimates from the inline resource size. With 3200000 bytes, bytes is 6500000, and encoding 0
// raises it to 13203125. Encodings 2 to 5 give a minimum of 1, as their compressed size cannot be
// foreseen. The sums are made in 64 bits and cut to the 32-bit limit.
void TPDFFormat::EstimateSize() {
  const int64_t inlineSize = InlineResourceSize();
  int64_t bytes = 2 * inlineSize + inlineSize / 32;
  if (encoding_ == 0) bytes = 2 * bytes + bytes / 32;
  const int64_t minimum = encoding_ >= 2 && encoding_ <= 5 ? 1 : bytes + 1;
  SetDataEstimates(int32_t(std::min<int64_t>(minimum, INT32_MAX)),
                   int32_t(std::min<int64_t>(bytes + kTableAllowance, INT32_MAX)));
}

void TPDFFormat::Write() {
  PollEventsAndCheckCancel(true);
  auto* document = dynamic_cast<TImageDocument*>(Document());
  if (document == nullptr) RaiseFailure(kParamErr, 0);
  StreamWriterHolder writer(NewFileWriteStream(File()));
  writer->SetByteOrder(kLittleEndian);
  PDFExportRecord record;
  record.fileName = FileName();
  WritePDFExport(record, *document, *writer);
  // A failure before this point drops the writer unflushed; the save code
  // deals with the partial file.
  writer.Close();
}

std::unique_ptr<TFileFormat> CreateRegisteredPDFFormat() {
  auto format = std::make_unique<TPDFFormat>();
  // Takes over what the preference unit read while no format was registered, so this must come
  // before gRegistered is set; afterwards Encoding would return the new format's own default.
  format->SetEncoding(PDFPrefsUnit().Encoding());
  gRegistered = format.get();
  return format;
}

TPDFPrefsUnit::TPDFPrefsUnit() : TPrefsUnit(FourCC("pdf "), 9) {}

void TPDFPrefsUnit::ReadBlock(TStreamReader* reader) {
  // Without a stored block the encoding falls back to 0. The value is kept here as well, for a
  // format created later.
  read_ = reader != nullptr ? reader->ReadByte() : 0;
  if (gRegistered != nullptr) gRegistered->SetEncoding(read_);
}

void TPDFPrefsUnit::WriteBlock(TStreamWriter& writer) { writer.WriteByte(Encoding()); }

// The registered format's setting wins, so a change made since the read is what WriteBlock saves.
uint8_t TPDFPrefsUnit::Encoding() const { return gRegistered != nullptr ? gRegistered->Encoding() : read_; }

TPDFPrefsUnit& PDFPrefsUnit() {
  static TPDFPrefsUnit unit;
  return unit;
}
