/*
 * Reads and writes the native layered document through one shared routine per direction,
 * ReadDocument and WriteDocument, with thin entry points that supply a file or an embedded
 * object's stream. A read checks the header, prepares the document, then hands over to the part,
 * layer or version 2 code. A save has two stages: EstimateSize builds the merged planes, row sizes
 * and layer records, and WriteDocument emits exactly those, so nothing may change between them.
 * The list of layer records serves both directions and is emptied when either ends.
 */
#include "formats/NativeFormat.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "formats/FormatErrors.h"
#include "formats/NativeRows.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/Picture.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int16_t kProductNameIndex = 1;
constexpr int16_t kProfessionalNameIndex = 2;
constexpr int16_t kWrittenVersion = 1;
constexpr int32_t kColourTableBytes = 768;
// Header, colour-table length, resource length, layer-section length and
// compression word.
constexpr int64_t kFixedHeaderBytes = 40;

// Releases the format's write data when its scope ends.
template <class Release>
class ScopeExit {
 public:
  explicit ScopeExit(Release release) : release_(std::move(release)) {}
  ~ScopeExit() { release_(); }
  // Copying is deleted because a copy would run the release a second time. The destructor also
  // runs it when an exception leaves the scope.
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Release release_;
};

// A document flattened for a save is written as it shows: without layers.
// An embedded object's stream, which its owner keeps.
class BorrowedStreamGlue final : public IStreamGlue {
 public:
  explicit BorrowedStreamGlue(TStreamBase& stream) : stream_(stream) {}
  int64_t Seek(int64_t offset, int origin) override {
    stream_.SetPosition(int32_t(origin == 0 ? offset : stream_.GetPosition() + offset));
    return stream_.GetPosition();
  }
  int64_t StatSize() override { return stream_.GetSize(); }
  void Read(void* buffer, uint32_t count) override { stream_.Read(buffer, int32_t(count)); }
  void Write(const void* buffer, uint32_t count) override { stream_.Write(buffer, int32_t(count)); }
  void Commit() override { stream_.Flush(); }
  void SetSize(int64_t size) override { stream_.SetSize(int32_t(size)); }

 private:
  TStreamBase& stream_;
};

bool DocumentHasLayers(const TImageDocument& document) { return !document.IsFlat(); }

// The placeholder's pixels: the picture's bitmap, centred on the image, dark
// colours as 0 and light ones as 255 over white.
void DrawPlaceholder(TTiledPlane& plane, MemoryHandle picture) {
  const int32_t size = GetHandleLogicalSize(picture);
  const uint8_t* bytes = HandleData(picture);
  auto u32 = [](const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; };
  auto u16 = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
  // Each early return leaves the plane as the caller filled it, so an unusable picture gives a
  // blank placeholder and not a failed save.
  if (size < kPictureHeaderBytes + 40) return;
  const uint8_t* dib = bytes + kPictureHeaderBytes;
  const int64_t dibSize = size - kPictureHeaderBytes;
  if (u32(dib) != 40) return;
  const int32_t width = int32_t(u32(dib + 4));
  const int32_t rawHeight = int32_t(u32(dib + 8));
  const uint16_t bits = u16(dib + 14);
  // With 1, 4 or 8 bits a pixel never crosses a byte boundary, which the index extraction below
  // relies on.
  if (width <= 0 || rawHeight == 0 || (bits != 1 && bits != 4 && bits != 8)) return;
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  const int64_t colours = int64_t(1) << bits;
  // Bitmap rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 = 2 words,
  // 8 bytes.
  const int64_t rowBytes = (int64_t(width) * bits + 31) / 32 * 4;
  const int64_t bitsOffset = 40 + colours * 4;
  // Colour table and pixels must lie within the handle; the loops below read them without further
  // checks.
  if (bitsOffset + rowBytes * height > dibSize) return;
  std::vector<uint8_t> light(static_cast<size_t>(colours));
  for (int64_t c = 0; c < colours; ++c) {
    const uint8_t* entry = dib + 40 + c * 4;  // blue, green, red, 0
    // Weighted brightness in thousandths: pure green gives 255 * 587 / 1000 = 149 and counts as
    // light, pure red gives 76 and counts as dark.
    light[size_t(c)] = (entry[0] * 114 + entry[1] * 587 + entry[2] * 299) / 1000 >= 128 ? 255 : 0;
  }
  const LongRect& image = plane.Bounds();
  // An image 100 rows high and a picture of 40 give 50 - 20 = 30. A picture larger than the image
  // starts at 0 and loses its bottom and right edges in the intersection.
  const int32_t v = std::max((image.top + image.bottom) / 2 - height / 2, 0);
  const int32_t h = std::max((image.left + image.right) / 2 - width / 2, 0);
  const LongRect placed = LongRect{v, h, v + height, h + width}.Intersect(image);
  if (placed.IsEmpty()) return;
  const int32_t placedWidth = placed.right - placed.left;
  std::vector<uint8_t> rows(size_t(placedWidth) * size_t(placed.bottom - placed.top));
  for (int32_t y = placed.top; y < placed.bottom; ++y) {
    const int32_t row = y - v;
    // A positive height means the rows are stored bottom up, so row 0 of the picture is the last
    // one in the data; a negative height means top down.
    const uint8_t* source = dib + bitsOffset + rowBytes * (rawHeight > 0 ? height - 1 - row : row);
    for (int32_t x = placed.left; x < placed.right; ++x) {
      const int32_t column = x - h;
      const int32_t bit = column * bits;
      // The leftmost pixel sits in the highest bits. For 4 bits, column 3 starts at bit 12: byte
      // 1, shift 8 - 4 - 4 = 0, the low half of the byte.
      const uint8_t index = uint8_t((source[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
      rows[size_t(y - placed.top) * size_t(placedWidth) + size_t(x - placed.left)] = light[index];
    }
  }
  CopyPlaneRowsIn(plane, placed, rows.data(), placedWidth);
}

}  // namespace

TNativeFormat::TNativeFormat(Kind kind) : kind_(kind) {
  SetFileType(kNativeFileType);
  SetResourcesInline(true);
  SetWritesGrayRange(true);
  SetNameIndex(kind == Kind::kProduct ? kProductNameIndex : kProfessionalNameIndex);
}

TNativeFormat::~TNativeFormat() = default;

bool TNativeFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const {
  return type == kNativeFileType || type == kMultiPartFileType;
}

TFileExtension TNativeFormat::GetExtension(int16_t) const {
  return TFileExtension(kind_ == Kind::kProduct ? "KQD" : "TGD");
}

bool TNativeFormat::CanWriteDocument(TBaseDocument*, bool) { return true; }

void TNativeFormat::PrepareWrite(TFileObject* file, int16_t saveKind, bool& flag) {
  TFileFormat::PrepareWrite(file, saveKind, flag);
  // Set again after the base call, so the save carries this type whatever the base left there.
  SetFileType(kNativeFileType);
}

std::unique_ptr<TFileFormat> TNativeFormat::NewInstance() const {
  return std::make_unique<TNativeFormat>(kind_);
}

TImageDocument* TNativeFormat::ImageDocument() const {
  auto* document = dynamic_cast<TImageDocument*>(Document());
  // Callers use the result without a test, so a missing document or one of another class has to
  // fail here.
  if (document == nullptr) RaiseFailure(ErrorCode(-50), 0);
  return document;
}

void TNativeFormat::WarnOnce(bool& shown, int16_t alert) {
  if (shown) return;
  // Marked before the alert, because the alert may leave by a failure and must not come up again
  // in the same read.
  shown = true;
  ConfirmWithAlertOrFail(alert);
}

void TNativeFormat::AfterRead() {
  // The further parts come first, so the damage flag is tested only after the last of them.
  if (multiPart_) FinishMultiPartRead();
  if (!damaged_) return;
  // Cleared before the alert, which may not return; a later call then does not report the same
  // damage again.
  damaged_ = false;
  ConfirmWithAlertOrFail(kDamagedDataAlert);
}

// ------------------------------------------------------------------ reading

void TNativeFormat::Read() {
  PollEventsAndCheckCancel(true);
  // These flags live in the object, so each read has to start them afresh for its alerts to appear
  // once per read.
  damaged_ = warnedChannels_ = warnedBlendMode_ = warnedChannelId_ = false;
  multiPart_ = false;
  ScopeExit release([this] { layers_.clear(); });
  StreamReaderHolder reader(NewFileReadStream(File()));
  ReadDocument(*reader, false);
}

void TNativeFormat::ReadHeaderAndResources() {
  PollEventsAndCheckCancel(true);
  ScopeExit release([this] { layers_.clear(); });
  StreamReaderHolder reader(NewFileReadStream(File()));
  ReadDocument(*reader, true);
}

void TNativeFormat::ReadFromStream(TStreamBase& stream) {
  PollEventsAndCheckCancel(true);
  damaged_ = warnedChannels_ = warnedBlendMode_ = warnedChannelId_ = false;
  multiPart_ = false;
  ScopeExit release([this] { layers_.clear(); });
  // The glue refers to the caller's stream without owning it, so the stream has to outlive the
  // reader.
  StreamReaderHolder reader(NewOleReadStream(std::make_unique<BorrowedStreamGlue>(stream)));
  ReadDocument(*reader, false);
}

void TNativeFormat::ReadDocument(TStreamReader& reader, bool headerOnly) {
  TImageDocument* document = ImageDocument();
  reader.SetByteOrder(kBigEndian);
  channelsReady_ = false;
  layers_.clear();
  if (reader.GetLength() == 0) RaiseFailure(kEmptyFileError, 0);
  if (reader.GetLength() < 4) RaiseFailure(kUnknownSignatureError, 0);
  const FourCharCode signature = FourCharCode(reader.ReadLong());
  if (signature == kContinuationFileType) RaiseFailure(kContinuationFileError, 0);
  if (signature != kNativeFileType && signature != kMultiPartFileType) RaiseFailure(kUnknownSignatureError, 0);
  // The rest of the header is checked in one go: 2 + 4 + 2 + 2 + 4 + 4 + 2 + 2 = 22 bytes after
  // the signature.
  RequireBytes(reader, 22);
  version_ = reader.ReadShort();
  if (version_ != 1 && (version_ != 2 || signature == kMultiPartFileType)) RaiseFailure(kDamagedFileError, 0);
  setIdentifier_ = reader.ReadLong();
  partNumber_ = reader.ReadShort();
  fileChannels_ = reader.ReadShort();
  if (fileChannels_ < 1) RaiseFailure(kDamagedFileError, 0);
  // Only the document's count is cut. fileChannels_ keeps the number in the file, since the sizes
  // and the row table are counted in the planes actually stored.
  if (!headerOnly) document->SetChannelCount(int16_t(std::min<int32_t>(fileChannels_, kMaxStoredChannels)));
  rows_ = reader.ReadLong();
  columns_ = reader.ReadLong();
  if (rows_ < 1 || rows_ > kMaxImageSide || columns_ < 1 || columns_ > kMaxImageSide)
    RaiseFailure(kDamagedFileError, 0);
  document->SetBounds({0, 0, rows_, columns_});
  document->SetDepth(reader.ReadShort());
  const int16_t mode = reader.ReadShort();
  if (mode < 0 || mode > 9) RaiseFailure(kDamagedFileError, 0);
  if (mode == kModeCMYK || mode == kModeMultichannel || mode == kModeDuotone || mode == kModeLab) {
    // The alert is shown, and the read stops whatever the answer.
    if (!headerOnly && GetEngineServiceHooks().showAlertChecked)
      GetEngineServiceHooks().showAlertChecked(kModeNotSupportedAlert);
    // A header-only read stops here too, but without the alert.
    RaiseFailure(kNoErr, 0);
  }
  document->SetMode(ImageMode(mode));
  ReadTableAndResources(reader);
  if (headerOnly) return;
  if (signature == kMultiPartFileType) {
    StartMultiPartRead(reader);
  } else if (version_ == 1) {
    // The merged image follows the layers: a file too short to hold it is
    // damaged, and no image is reserved for it.
    RequireBytes(reader, 4 + 2 + fileChannels_ * NativeLeastSize({0, 0, rows_, columns_}, document->Depth()));
    ReadLayerSection(reader);
    ReadMergedImage(reader);
  } else {
    ReadVersion2Section(reader);
  }
  // Covers the paths that have not warned yet; if the alert has already been shown in this read,
  // the call does nothing.
  if (fileChannels_ > kMaxStoredChannels) WarnOnce(warnedChannels_, kTooManyChannelsAlert);
}

void TNativeFormat::ReadTableAndResources(TStreamReader& reader) {
  TImageDocument* document = ImageDocument();
  // Both lengths are unsigned, and neither may pass the end of the file.
  const int64_t table = uint32_t(reader.ReadLong());
  if (document->Mode() == kModeIndexed) {
    if (table != kColourTableBytes) RaiseFailure(kDamagedFileError, 0);
    RequireBytes(reader, table);
    reader.ReadBytes(kColourTableBytes, document->ColorTable().data());
  } else {
    RequireBytes(reader, table);
    reader.SetPosition(int32_t(reader.GetPosition() + table));
  }
  RequireBytes(reader, 4);
  const int64_t resources = uint32_t(reader.ReadLong());
  RequireBytes(reader, resources);
  if (resources > 0) ReadImageResources(reader, int32_t(resources));
}

std::vector<uint16_t> TNativeFormat::ReadMergedRowTable(TStreamReader& reader) {
  TImageDocument* document = ImageDocument();
  // A layer section may already have set up the channels; allocating them again would discard what
  // was read into them.
  if (!channelsReady_) {
    if (fileChannels_ > kMaxStoredChannels) WarnOnce(warnedChannels_, kTooManyChannelsAlert);
    if (!document->CheckLimits()) RaiseFailure(kDamagedFileError, 0);
    document->AllocateChannels(false, false);
    channelsReady_ = true;
  }
  RequireBytes(reader, 2);
  const int16_t compression = reader.ReadShort();
  if (compression != 0 && compression != 1) RaiseFailure(kDamagedFileError, 0);
  // Packing is not used for 16-bit data; EstimateSize keeps to the same rule when writing.
  if (compression == 1 && document->Depth() == 16) RaiseFailure(kDamagedFileError, 0);
  // The table holds a count for every row of the K planes written, whatever
  // number of them the document keeps.
  if (compression == 0) return {};
  return ReadRowCounts(reader, int64_t(fileChannels_) * rows_);
}

void TNativeFormat::ReadMergedImage(TStreamReader& reader) {
  TImageDocument* document = ImageDocument();
  const std::vector<uint16_t> counts = ReadMergedRowTable(reader);
  const LongRect bounds{0, 0, rows_, columns_};
  const int16_t depth = document->Depth();
  int32_t plane = 0;
  // Gives the row counts of one plane, or null for raw data. With 200 rows, plane 2 starts at
  // entry 400.
  auto countsOf = [&](int32_t p) { return counts.empty() ? nullptr : counts.data() + int64_t(p) * rows_; };
  if (MergedHasTransparency()) {
    SkipPlaneRows(reader, bounds, depth, countsOf(plane));
    ++plane;
  }
  const bool fromLayers = !layers_.empty();
  const int16_t channels = document->GetStoredChannelCount();
  // Ends with whichever runs out first, the document's channels or the file's planes; surplus
  // planes stay unread.
  for (int16_t c = 0; c < channels && plane < fileChannels_; ++c, ++plane) {
    UpdateProgress(c, channels);
    const PlaneRef& target = document->GetChannelRef(c);
    // With layers the colour comes from them, so only extra channels are taken from the merged
    // image. A null target still goes through the call, so that the reader moves past the plane.
    const bool read = target && (!fromLayers || document->IsExtraChannel(c));
    ReadPlaneRows(reader, read ? target.Get() : nullptr, bounds, depth, countsOf(plane), damaged_);
  }
}

// ------------------------------------------------------------------ writing

bool TNativeFormat::WritesMergedTransparency() {
  auto* document = dynamic_cast<TImageDocument*>(Document());
  if (document == nullptr || !CurrentPreferences().compositeOption || !DocumentHasLayers(*document)) return false;
  const TLayeredImage& image = *document->GetLayeredImage();
  for (int16_t n = 0; n < image.CountLayers(); ++n) {
    const SheetRef& layer = image.GetSheet(n);
    // One visible, fully opaque layer in normal mode without an active mask covers everything
    // beneath it, so the composite has no transparent pixel and needs no plane for it.
    if (layer->visible && layer->options.blendMode == kBlendNormal && layer->options.opacity == 255 &&
        !layer->HasTransparency() && (!layer->HasLayerMask() || layer->maskDisabled))
      return false;
  }
  return true;
}

void TNativeFormat::PrepareMergedImage() {
  TImageDocument* document = ImageDocument();
  const LongRect bounds = document->BoundsRef();
  const int16_t colours = document->ColorChannelCount();
  const int16_t channels = CountChannelsToWrite();
  ClearChannelPlanes(mergedPlanes_);
  mergedCount_ = 0;
  if (CurrentPreferences().compositeOption || !DocumentHasLayers(*document)) {
    ChannelPlanes flattened;
    document->GetFlattenedChannelRefs(flattened, false);
    for (int16_t c = 0; c < colours; ++c) mergedPlanes_[mergedCount_++] = flattened[c];
    if (WritesMergedTransparency()) {
      PlaneRef transparency = document->GetLayeredImage()->GetCompositeTransparency();
      // No composite transparency plane means opaque throughout, written as a constant 255.
      if (!transparency) transparency = NewSingleBlockPlane(bounds, 8, 255);
      mergedPlanes_[mergedCount_++] = transparency;
    }
    for (int16_t c = colours; c < channels; ++c) mergedPlanes_[mergedCount_++] = flattened[c];
  } else {
    MemoryHandle picture = GetPictureResource(kPlaceholderPicture);
    if (picture == nullptr) RaiseFailure(kMemFullErr, 0);
    // One plane is shared by several entries of mergedPlanes_, so the entries must be treated as
    // read only from here on.
    PlaneRef placeholder = NewTiledPlane(bounds, 8);
    placeholder->FillAll(255);
    DrawPlaceholder(*placeholder, picture);
    const ImageMode mode = document->Mode();
    for (int16_t c = 0; c < colours; ++c) {
      // The placeholder is drawn in lightness alone for Lab and in black alone for CMYK; the other
      // colour channels get their background value. In RGB all three channels share it and it
      // appears grey.
      const bool background = (mode == kModeLab && c > 0) || (mode == kModeCMYK && c < 3);
      if (background)
        mergedPlanes_[mergedCount_++] = NewSingleBlockPlane(bounds, 8, document->ChannelBackgroundValue(0, c));
      else
        mergedPlanes_[mergedCount_++] = placeholder;
    }
    // Extra channels do not depend on the layers, so their real data is kept even without a
    // composite.
    for (int16_t c = colours; c < channels; ++c) mergedPlanes_[mergedCount_++] = document->GetChannelRef(c);
  }
}

void TNativeFormat::EstimateSize() {
  // Drops the result of an earlier estimate, since row sizes are appended below and would
  // otherwise pile up.
  ReleaseWriteData();
  TImageDocument* document = ImageDocument();
  const LongRect bounds = document->BoundsRef();
  const int16_t depth = document->Depth();
  PrepareMergedImage();
  const bool layered = DocumentHasLayers(*document);
  const int16_t layers = layered ? document->GetLayeredImage()->CountLayers() : 0;
  const int64_t rows = bounds.bottom - bounds.top;
  const int64_t totalRows = int64_t(mergedCount_) * rows;
  const int64_t rawSize = int64_t(mergedCount_) * NativeRawSize(bounds, depth);
  packed_ = false;
  mergedDataSize_ = rawSize;
  if (depth != 16) {
    // The merged image counts as one more layer in the progress: with 3 layers it takes a quarter,
    // and the rest is left for the layer records.
    TProgressRange range(layered ? 1.0 / (layers + 1) : 1.0);
    for (int16_t p = 0; p < mergedCount_; ++p) {
      UpdateProgress(p, mergedCount_);
      AddPackedRowSizes(*mergedPlanes_[p], bounds, rowSizes_);
    }
    const int64_t packedBytes = std::accumulate(rowSizes_.begin(), rowSizes_.end(), int64_t(0));
    // One choice holds for all planes, and the row table counts against packing. For 3 planes of
    // 100 by 100 bytes, 30000 raw, the table takes 600, so the packed rows must total less than
    // 29400; a tie stays raw.
    packed_ = 2 * totalRows + packedBytes < rawSize;
    if (packed_)
      mergedDataSize_ = packedBytes;
    else
      rowSizes_.clear();
  }
  if (layered) PrepareLayerRecords();
  int64_t header = kFixedHeaderBytes + InlineResourceSize();
  if (document->Mode() == kModeIndexed) header += kColourTableBytes;
  if (layered) header += LayerInformationSize() + (MaskInformationWritten() ? 14 : 0) + 8;
  if (packed_) header += 2 * totalRows;
  // Summed in 64 bits and capped, because the estimate is passed on as a 32-bit value.
  const int32_t total = int32_t(std::min<int64_t>(header + mergedDataSize_, INT32_MAX));
  SetDataEstimates(total, total);
  prepared_ = true;
}

void TNativeFormat::ReleaseWriteData() {
  prepared_ = false;
  ClearChannelPlanes(mergedPlanes_);
  mergedCount_ = 0;
  packed_ = false;
  rowSizes_.clear();
  mergedDataSize_ = 0;
  layers_.clear();
}

void TNativeFormat::Write() {
  ScopeExit release([this] { ReleaseWriteData(); });
  // The planes and row sizes of an earlier EstimateSize are used as they are; without one, they
  // are made now.
  if (!prepared_) EstimateSize();
  StreamWriterHolder writer(NewFileWriteStream(File()));
  WriteDocument(*writer);
  writer->Flush();
  writer.Close();
}

void TNativeFormat::WriteToStream(TStreamBase& stream) {
  ScopeExit release([this] { ReleaseWriteData(); });
  if (!prepared_) EstimateSize();
  StreamWriterHolder writer(NewOleWriteStream(std::make_unique<BorrowedStreamGlue>(stream)));
  WriteDocument(*writer);
  writer->Flush();
  writer.Close();
}

void TNativeFormat::WriteDocument(TStreamWriter& writer) {
  TImageDocument* document = ImageDocument();
  const LongRect bounds = document->BoundsRef();
  writer.SetByteOrder(kBigEndian);
  writer.WriteLong(int32_t(kNativeFileType));
  writer.WriteShort(kWrittenVersion);
  writer.WriteLong(0);
  writer.WriteShort(0);
  // This is the number of planes prepared, which may exceed the document's own channel count by
  // the transparency plane.
  writer.WriteShort(mergedCount_);
  writer.WriteLong(bounds.bottom - bounds.top);
  writer.WriteLong(bounds.right - bounds.left);
  writer.WriteShort(document->Depth());
  writer.WriteShort(int16_t(document->Mode()));
  if (document->Mode() == kModeIndexed) {
    writer.WriteLong(kColourTableBytes);
    writer.WriteBytes(kColourTableBytes, document->ColorTable().data());
  } else {
    writer.WriteLong(0);
  }
  const int32_t resources = ResourceBufferSize();
  writer.WriteLong(resources);
  if (resources > 0) writer.WriteBytes(resources, HandleData(ResourceBuffer()));
  if (DocumentHasLayers(*document))
    WriteLayerSection(writer);
  else
    writer.WriteLong(0);
  writer.WriteShort(packed_ ? 1 : 0);
  // The table is empty for raw data, so nothing is written then. The cast keeps the bit pattern:
  // 40000 goes out as the bytes 9C 40 and has to be read back as unsigned.
  for (uint16_t size : rowSizes_) writer.WriteShort(int16_t(size));
  for (int16_t p = 0; p < mergedCount_; ++p) {
    UpdateProgress(p, mergedCount_);
    WritePlaneRows(writer, *mergedPlanes_[p], bounds, packed_);
  }
}
