/*
 * Reads and writes EPS files for image documents, and offers the TIFF preview of such a file as a
 * format of its own. Read tries the image data, then a PICT preview, then a TIFF preview, and
 * notes in readPath_ which one worked so that later reads use the same. Write puts the preview and
 * the PostScript into the main file and leaves separate plates in plates_, to be put in place
 * after it. gRegistered points to the instance whose options are the defaults, shared by the save
 * dialog and the preferences block.
 */
#include "formats/eps/EPSFormat.h"

#include <algorithm>

#include "formats/eps/EPSDialog.h"
#include "formats/eps/EPSPlateFiles.h"
#include "formats/eps/EPSReader.h"
#include "formats/eps/EPSWriter.h"
#include "formats/pict/PICTReader.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int16_t kEPSNameIndex = 3;
constexpr int16_t kEPSPreviewNameIndex = 8;
constexpr int64_t kEstimateAllowance = 204800;
constexpr FourCharCode kPICTResourceType = FourCC("PICT");
// Not an owner: CreateRegisteredEpsFormat sets it and hands the object to its caller, and the
// destructor clears it.
TEPSFormat* gRegistered = nullptr;

TImageDocument& ImageDocumentOf(TBaseDocument* document) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) RaiseFailure(kParamErr, 0);
  return *image;
}

ImageMode ModeOf(TBaseDocument* document) {
  const auto* image = dynamic_cast<const TImageDocument*>(document);
  return image != nullptr ? image->Mode() : ImageMode(kModeRGB);
}

// An encoding as a document of the mode shows it: JPEG only where the mode
// takes it.
uint8_t ShownEncoding(uint8_t encoding, ImageMode mode) {
  return IsJPEGEncoding(encoding) && !ModeTakesJPEG(mode) ? uint8_t(kEPSHexEncoding) : encoding;
}

// The path the bound file takes once the save is complete: a save through a
// temporary file writes under another name than the one the file gets.
std::string TargetPath(TFileObject& file) {
  const std::string path = file.FullPath();
  const std::string& target = TDocumentFileHandler::SavingTarget();
  // Both tests are needed: the target may be empty, and the bound file may be a different one from
  // the save in progress, in which case its own path stands.
  if (!target.empty() && TDocumentFileHandler::IsTemporaryNameOf(StripPathToFileName(path), target)) return target;
  return path;
}

// The PICT preview on the file's resource side, read into the document.
bool ReadPICTPreview(TImageDocument& document, TFileObject& file, bool ask) {
  MemoryHandle picture = nullptr;
  if (file.GetResource(kPICTResourceType, kEPSPICTPreviewResource, picture) != 0 || picture == nullptr) return false;
  if (ask) ConfirmWithAlertOrFail(kEPSPICTPreviewAlert);
  StreamReaderHolder reader(NewHandleReadStream(picture));
  PICTReadResult result;
  ReadPICT(result, document, *reader);
  return true;
}

}  // namespace

// ------------------------------------------------------------------ TEPSFormat

TEPSFormat::TEPSFormat() {
  SetNameIndex(kEPSNameIndex);
  SetFileType(kEPSFileType);
  SetResourcesInline(true);
  SetAuxiliaryFlag(true);
  SetWritesGrayRange(true);
}

TEPSFormat::~TEPSFormat() {
  if (gRegistered == this) gRegistered = nullptr;
}

bool TEPSFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const {
  return MayAcceptType(type, creator);
}

bool TEPSFormat::MayAcceptType(FourCharCode type, FourCharCode) const {
  return type == kEPSFileType || type == kEPSPreviewFileType;
}

bool TEPSFormat::AcceptsContent(TFileObject& file) {
  bool accepted = false;
  IgnoreFailure([&] {
    if (!file.IsOpen()) FailIfErrorCode(file.OpenDataFile(kPermissionRead));
    StreamReaderHolder reader(NewFileReadStream(&file));
    EpsCheckHeader(*reader);
    accepted = true;
  });
  return accepted;
}

TFileExtension TEPSFormat::GetExtension(int16_t) const { return TFileExtension("EPS"); }

bool TEPSFormat::CanWriteDocument(TBaseDocument* document, bool asDocument) {
  const auto* image = dynamic_cast<const TImageDocument*>(document);
  if (image == nullptr) return false;
  // Layers or missing colour channels rule out saving as the document; the depth and mode tests
  // below apply in either case.
  if (asDocument && (!image->IsFlat() || image->ColorChannelCount() < image->CountChannels(2))) return false;
  if (image->Depth() == 16) return false;
  switch (image->Mode()) {
    case kModeBitmap:
    case kModeGrayscale:
    case kModeIndexed:
    case kModeRGB:
    case kModeCMYK:
    case kModeDuotone:
    case kModeLab: return true;
    default: return false;
  }
}

bool TEPSFormat::RequiresSaveAs(TBaseDocument* document) { return ModeOf(document) != kModeGrayscale; }

void TEPSFormat::AskWriteOptions(TBaseDocument* document, TFileObject*) {
  const ImageMode mode = ModeOf(document);
  const bool bitmap = mode == kModeBitmap;
  TTemplateWindow window(EPSOptionsTemplateFor(mode));
  auto* dialog = dynamic_cast<TEPSDialog*>(window.Get());
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  dialog->ShowOptions(options_, mode);
  // Bitmap documents and the others use different templates, so each keeps its own dialog
  // position, 1 or 3.
  EPSDialogPosition(bitmap ? 1 : 3).PoseModalExpectOK(dialog);
  const EPSOptions read = dialog->ReadOptions(options_);

  // The registered format keeps the choices as later saves' defaults; what
  // a document of this mode could only show differently stays as it was.
  TEPSFormat* registered = gRegistered != this ? gRegistered : nullptr;
  options_.previewKind = read.previewKind;
  // The default changes only if the choice differs from how the default itself would appear in
  // this mode.
  if (registered != nullptr && ConstrainEpsEncoding(registered->options_.previewKind, mode) != read.previewKind)
    registered->options_.previewKind = read.previewKind;
  if (mode == kModeCMYK) {
    options_.dcsMode = read.dcsMode;
    if (registered != nullptr) registered->options_.dcsMode = read.dcsMode;
  }
  options_.encoding = read.encoding;
  // With a JPEG default, a document whose mode takes no JPEG shows hex. If the user leaves hex,
  // the shown value equals the one read and the default stays JPEG; another encoding replaces it.
  if (registered != nullptr && ShownEncoding(registered->options_.encoding, mode) != read.encoding)
    registered->options_.encoding = read.encoding;
  // These options have an item in just one of the two templates, so the fields of the other are
  // not touched.
  for (EPSOptions* options : {&options_, registered != nullptr ? &registered->options_ : nullptr}) {
    if (options == nullptr) continue;
    if (bitmap) {
      options->transparentWhites = read.transparentWhites;
    } else {
      options->includeTransfer = read.includeTransfer;
      options->includeScreens = read.includeScreens;
    }
  }
}

void TEPSFormat::PutCompanionFilesInPlace() {
  if (!plates_) return;
  DefaultFailureMessage message(kEPSPlateWriteMessage);
  // plates_ is kept, because AfterWrite still has to commit it.
  plates_->PutInPlace();
}

void TEPSFormat::AfterWrite() {
  if (!plates_) return;
  // Moved out first, so that the format holds no plates even when a later step raises.
  std::unique_ptr<TEPSPlateFiles> plates = std::move(plates_);
  DefaultFailureMessage message(kEPSPlateWriteMessage);
  // A save written over its file in place puts them there now.
  plates->PutInPlace();
  plates->Commit();
}

int16_t TEPSFormat::CountChannelsToWrite() { return ImageDocumentOf(Document()).ColorChannelCount(); }

std::unique_ptr<TFileFormat> TEPSFormat::NewInstance() const { return std::make_unique<TEPSFormat>(); }

void TEPSFormat::CopySettingsFrom(const TFileFormat& other) {
  // Another kind of format has no EPS options to give, and only the common settings are copied.
  if (const auto* eps = dynamic_cast<const TEPSFormat*>(&other)) options_ = eps->options_;
  TFileFormat::CopySettingsFrom(other);
}

void TEPSFormat::TakeOptionsResource() {
  ResourceData data = TakeResource(kImageResourceSignature, kEPSOptionsResource);
  // Decoding depends on the document's mode, so this follows the reading of the image.
  EPSOptionsFromResource(ResourceBytes(data), ModeOf(Document()), options_);
}

void TEPSFormat::WriteOptionsResource() {
  uint8_t bytes[kEPSOptionsResourceSize];
  EPSOptionsToResource(options_, bytes);
  WriteResourceBlock(ResourceDataFromBytes(bytes), kImageResourceSignature, kEPSOptionsResource, CountedString());
}

void TEPSFormat::Read() {
  PollEventsAndCheckCancel(true);
  TImageDocument& document = ImageDocumentOf(Document());
  StreamReaderHolder reader(NewFileReadStream(File()));
  if (readPath_ == kEPSNotRead || readPath_ == kEPSReadImageData) {
    // A file that was read from its image data before goes no further than this attempt. On a
    // first read just kEPSNoImageDataError leads on to the previews; other failures are not
    // swallowed.
    FailureFrame frame;
    if (frame.Try([&] { EpsReadDocument(document, *reader, this, File()->FullPath()); })) {
      frame.Pop();
      TakeOptionsResource();
      readPath_ = kEPSReadImageData;
      return;
    }
    // Without image data a file may still have a preview to offer.
    frame.Catch(readPath_ == kEPSNotRead && frame.Error() == kEPSNoImageDataError);
    frame.Pop();
  }
  if (readPath_ == kEPSNotRead || readPath_ == kEPSReadPICTPreview) {
    // The user is asked only while no source is settled; a later read repeats a choice already
    // made.
    if (ReadPICTPreview(document, *File(), readPath_ == kEPSNotRead)) {
      readPath_ = kEPSReadPICTPreview;
      return;
    }
    // A reread stays with the source it had, rather than filling the document from a different
    // one.
    if (readPath_ == kEPSReadPICTPreview) RaiseFailure(kEPSNoPICTPreviewError, 0);
  }
  if (readPath_ == kEPSNotRead || readPath_ == kEPSReadTIFFPreview) {
    // The attempt at the image data may have left the reader elsewhere and in hex mode, while the
    // search for the TIFF preview begins at the file's start.
    reader->SetHexMode(0);
    reader->SetPosition(0);
    if (EpsReadTiffPreview(document, *reader, readPath_ == kEPSNotRead)) {
      readPath_ = kEPSReadTIFFPreview;
      return;
    }
    if (readPath_ == kEPSReadTIFFPreview) RaiseFailure(kEPSNoTIFFPreviewError, 0);
  }
  RaiseFailure(kEPSNoImageDataError, 0);
}

void TEPSFormat::ReadHeaderAndResources() {
  // A document that came from a preview takes no resources here.
  if (readPath_ != kEPSNotRead && readPath_ != kEPSReadImageData) return;
  StreamReaderHolder reader(NewFileReadStream(File()));
  FailureFrame frame;
  if (frame.Try([&] { EpsReadResourcesOnly(*reader, this); })) readPath_ = kEPSReadImageData;
  frame.Catch(readPath_ == kEPSNotRead && frame.Error() == kEPSNoImageDataError);
  frame.Pop();
}

void TEPSFormat::EstimateSize() {
  AddBlockEstimate(kImageResourceSignature, kEPSOptionsResourceSize, 0);
  const TImageDocument& document = ImageDocumentOf(Document());
  const LongRect& bounds = document.BoundsRef();
  const int64_t height = bounds.bottom - bounds.top, width = bounds.right - bounds.left;
  const PreviewSize size = ComputePreviewSize(int32_t(height), int32_t(width), document.Resolution());
  const int64_t e = height * width, f = 4 * e;
  // Pixels of the preview, with each side held to the document's own, so that it does not count
  // more than the image has.
  const int64_t g = std::min<int64_t>(size.height, height) * std::min<int64_t>(size.width, width);
  int64_t value = e;
  switch (document.Mode()) {
    case kModeBitmap: value = e / 8; break;
    case kModeCMYK: {
      static constexpr int64_t kPreviews[4] = {0, 0, 1, 5};
      const uint8_t dcs = std::min<uint8_t>(options_.dcsMode, kEPSDCSColorComposite);
      // A single file counts 5 bytes per pixel, 5000000 for 1000 x 1000. Separate plates count 4
      // per pixel plus 0, 1 or 5 per preview pixel.
      value = dcs == kEPSSingleFile ? 5 * e : kPreviews[dcs] * g + f;
      break;
    }
    case kModeIndexed:
    case kModeRGB: value = f; break;
    case kModeLab: value = 3 * e; break;
    default: break;
  }
  // Hex takes two digits for a byte and one byte more per 32: 3200 bytes become 6500.
  if (options_.encoding == kEPSHexEncoding) value = 2 * value + value / 32;
  const int32_t preview = GetEncodingCode();
  if (preview == kEPSTIFF1BitPreview) value += g / 8;
  if (preview == kEPSTIFF8BitPreview) value += g;
  const int64_t r = InlineResourceSize();
  value += 2 * r + r / 32;
  // The size of JPEG data is not known ahead, so the lower estimate is 1; otherwise it is just
  // above the computed size. Both are capped to fit int32_t.
  const int64_t minimum = IsJPEGEncoding(options_.encoding) ? 1 : value + 1;
  SetDataEstimates(int32_t(std::min<int64_t>(minimum, INT32_MAX)),
                   int32_t(std::min<int64_t>(value + kEstimateAllowance, INT32_MAX)));
}

// Gives the preview kind the mode allows, not options_.encoding; EstimateSize and Write both go by
// it.
int32_t TEPSFormat::GetEncodingCode() { return ConstrainEpsEncoding(options_.previewKind, ModeOf(Document())); }

// True for a bitmap document with transparent whites; Write passes it on as the mask.
bool TEPSFormat::QueryWriterOptionA() {
  return ModeOf(Document()) == kModeBitmap && options_.transparentWhites != 0;
}

void TEPSFormat::Write() {
  PollEventsAndCheckCancel(true);
  // Must precede the record below, which takes the resource buffer and its size.
  WriteOptionsResource();
  TImageDocument& document = ImageDocumentOf(Document());
  const ImageMode mode = document.Mode();
  const LongRect& bounds = document.BoundsRef();
  // Plates from an earlier write must not be put in place with this one.
  plates_.reset();
  StreamWriterHolder writer(NewFileWriteStream(File()));
  writer->SetByteOrder(kLittleEndian);

  const int32_t preview = GetEncodingCode();
  const bool tiffPreview = preview == kEPSTIFF1BitPreview || preview == kEPSTIFF8BitPreview;
  if (tiffPreview) {
    TProgressRange third(1.0 / 3);
    // The position is kept because the header is completed only after the PostScript has been
    // written behind it.
    binaryHeaderPosition_ = EpsWriteTiffPreview(document, *writer, preview);
  }
  EPSWriterRecord record;
  // The record holds what suits the mode, whatever options_ says: a DCS choice made for CMYK
  // counts as a single file in RGB.
  record.dcsMode = mode == kModeCMYK ? options_.dcsMode : uint8_t(kEPSSingleFile);
  record.encoding = ShownEncoding(options_.encoding, mode);
  record.transfer = mode != kModeBitmap && options_.includeTransfer != 0;
  record.screens = mode != kModeBitmap && options_.includeScreens != 0;
  record.mask = QueryWriterOptionA();
  record.fileName = TargetPath(*File());
  record.resources = ResourceBuffer();
  record.resourcesSize = ResourceBufferSize();
  const PreviewSize size = ComputePreviewSize(bounds.bottom - bounds.top, bounds.right - bounds.left,
                                              document.Resolution());
  record.heightPoints = size.heightPoints;
  record.widthPoints = size.widthPoints;
  // Held in a local until the main file is complete: if writing raises, plates_ stays empty and
  // AfterWrite has nothing to put in place.
  std::unique_ptr<TEPSPlateFiles> plates;
  if (record.dcsMode != kEPSSingleFile) {
    plates = std::make_unique<TEPSPlateFiles>();
    record.plates = plates.get();
  }
  // Line ends are CR LF: a PICT preview, which would want CR alone, is
  // never written here.
  const bool crlf = !(preview >= kEPSPICT1BitPreview && preview <= kEPSPICTJPEGPreview);
  {
    TProgressRange rest(tiffPreview ? 2.0 / 3 : 1.0);
    EpsWriteDocument(record, document, *writer, crlf);
  }
  if (tiffPreview) EpsFinishBinaryHeader(*writer, binaryHeaderPosition_);
  writer.Close();
  // The plates wait beside their targets until the main file is in place.
  plates_ = std::move(plates);
  readPath_ = kEPSReadImageData;
  UpdateProgress(1, 1);
}

std::unique_ptr<TFileFormat> CreateRegisteredEpsFormat() {
  auto format = std::make_unique<TEPSFormat>();
  // Asked for before gRegistered is set: Defaults would otherwise answer with the new format's own
  // options instead of those from the preferences.
  EPSOptions options = EPSPrefsUnit().Defaults();
  // The preview kind is not among the five stored bytes, so it gets its start value here.
  options.previewKind = kEPSTIFF1BitPreview;
  format->SetOptions(options);
  gRegistered = format.get();
  return format;
}

TEPSFormat* RegisteredEpsFormat() { return gRegistered; }

// ------------------------------------------------------------------ TEPSPreviewFormat

TEPSPreviewFormat::TEPSPreviewFormat() {
  SetNameIndices(kEPSPreviewNameIndex, kEPSNameIndex);
  SetFileType(kEPSFileType);
}

bool TEPSPreviewFormat::MayAcceptType(FourCharCode type, FourCharCode) const { return type == kEPSPreviewFileType; }

TFileExtension TEPSPreviewFormat::GetExtension(int16_t) const { return TFileExtension("EPS"); }

std::unique_ptr<TFileFormat> TEPSPreviewFormat::NewInstance() const { return std::make_unique<TEPSPreviewFormat>(); }

void TEPSPreviewFormat::Read() {
  PollEventsAndCheckCancel(true);
  TImageDocument& document = ImageDocumentOf(Document());
  StreamReaderHolder reader(NewFileReadStream(File()));
  if (!EpsReadTiffPreview(document, *reader, false)) RaiseFailure(kEPSNoTIFFPreviewError, 0);
}

std::unique_ptr<TFileFormat> CreateEpsPreviewFormat() { return std::make_unique<TEPSPreviewFormat>(); }

// ------------------------------------------------------------------ preferences

TEPSPrefsUnit::TEPSPrefsUnit() : TPrefsUnit(FourCC("epsf"), 9) {}

void TEPSPrefsUnit::ReadBlock(TStreamReader* reader) {
  // Without a reader these defaults remain, so no value from an earlier block lingers.
  read_ = EPSOptions{};
  if (reader != nullptr) {
    // A value the dialog never gives takes its default.
    const uint8_t encoding = reader->ReadByte();
    // The order of these reads must match WriteBlock.
    const uint8_t transfer = reader->ReadByte();
    const uint8_t screens = reader->ReadByte();
    const uint8_t whites = reader->ReadByte();
    const uint8_t dcs = reader->ReadByte();
    read_.encoding = encoding <= kEPSJPEGMaximumEncoding ? encoding : uint8_t(kEPSHexEncoding);
    read_.includeTransfer = transfer <= 1 ? transfer : 0;
    read_.includeScreens = screens <= 1 ? screens : 0;
    read_.transparentWhites = whites <= 1 ? whites : 0;
    read_.dcsMode = dcs <= kEPSDCSColorComposite ? dcs : uint8_t(kEPSSingleFile);
  }
  if (gRegistered != nullptr) {
    EPSOptions options = read_;
    // The block has no preview kind; the registered format's own is carried over, or the
    // assignment would reset it.
    options.previewKind = gRegistered->Options().previewKind;
    gRegistered->SetOptions(options);
  }
}

void TEPSPrefsUnit::WriteBlock(TStreamWriter& writer) {
  // Comes from the registered format when there is one, so choices made in the save dialog are
  // what gets stored.
  const EPSOptions options = Defaults();
  writer.WriteByte(options.encoding);
  writer.WriteByte(options.includeTransfer);
  writer.WriteByte(options.includeScreens);
  writer.WriteByte(options.transparentWhites);
  writer.WriteByte(options.dcsMode);
}

EPSOptions TEPSPrefsUnit::Defaults() const { return gRegistered != nullptr ? gRegistered->Options() : read_; }

TEPSPrefsUnit& EPSPrefsUnit() {
  static TEPSPrefsUnit unit;
  return unit;
}

TDialogPosition& EPSDialogPosition(int n) {
  static TDialogPosition positions[4] = {TDialogPosition(FourCC("eps1")), TDialogPosition(FourCC("eps2")),
                                         TDialogPosition(FourCC("eps3")), TDialogPosition(FourCC("eps4"))};
  // The numbers run from 1 to 4; others go to the nearest end, 0 to the first and 9 to the fourth.
  return positions[std::clamp(n, 1, 4) - 1];
}
