// The image-resource blocks of an image document: what a read applies to the
// document, and what a write prepares and estimates from it.
#include <algorithm>
#include <cstring>

#include "formats/FileFormat.h"
#include "formats/ImageResourceBlocks.h"
#include "formats/ImageResourceSection.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"

namespace {

// The name written for the merged transparency channel.
constexpr uint16_t kMergedTransparencyNameItem = 124;

TImageDocument* ImageDocumentOf(TBaseDocument* document) { return dynamic_cast<TImageDocument*>(document); }

// Runs the body on a reader over the block's data when the block is there.
template <class Body>
void WithBlock(TFileFormat& format, int16_t id, Body&& body) {
  // The data is held here while the body runs, and is declared before the reader so that the
  // reader on the same handle is destroyed first. A missing block is no error: the body is not
  // called and the document keeps its setting.
  ResourceData data = format.TakeResource(kImageResourceSignature, id);
  if (data == nullptr) return;
  const int32_t length = int32_t(ResourceBytes(data).size());
  StreamReaderHolder reader(NewHandleReadStream(data.get()));
  body(*reader, length);
}

// The same, with failures inside the body caught and ignored.
template <class Body>
void WithBlockCaught(TFileFormat& format, int16_t id, Body&& body) {
  IgnoreFailure([&] { WithBlock(format, id, body); });
}

// Builds a block's data with the body and hands it to the format.
template <class Body>
void WriteBlock(TFileFormat& format, int16_t id, Body&& body) {
  ResourceData data = NewResourceData(0);
  {
    StreamWriterHolder writer(NewHandleWriteStream(data.get()));
    body(*writer);
    // The order matters: the bytes are flushed and the length is taken while the writer is still
    // open, and the writer is closed before the handle is resized. The handle then has exactly the
    // length the body wrote.
    writer->Flush();
    const int32_t length = writer->GetLength();
    writer.Close();
    SetMemoryHandleSize(data.get(), length);
  }
  format.WriteResourceBlock(std::move(data), kImageResourceSignature, id, CountedString());
}

CountedString MergedTransparencyName() {
  return CountedString(IndexedString(kApplicationStringList, kMergedTransparencyNameItem));
}

// The names block 1006 carries: with the merged transparency its name
// first, then the extra channels' names when any is not empty.
std::vector<CountedString> ChannelNamesToWrite(const TImageDocument& document, int16_t channels, bool merged) {
  std::vector<CountedString> names;
  if (merged) names.push_back(MergedTransparencyName());
  int32_t sum = 0;
  for (int16_t i = document.ColorChannelCount(); i < channels; ++i) sum += document.GetChannelInfo(i)->name.Length();
  // The names are all written or none are, because a read matches them to channels by position.
  // With extra names "" and "Mask" the sum is 4 and both go out, the empty one holding the first
  // place.
  if (sum != 0)
    for (int16_t i = document.ColorChannelCount(); i < channels; ++i) names.push_back(document.GetChannelInfo(i)->name);
  return names;
}

// Bytes of block 1007.
int32_t ChannelDisplayBytes(const TImageDocument& document, int16_t channels, bool merged) {
  // Zero or negative when the format writes no extra channels; callers write and count the block
  // only above zero. With the merged transparency the product is clamped first, so that its record
  // counts in full: 3 colour channels and 5 written give 2 records, or 3 with the merged one.
  const int32_t product = (channels - document.ColorChannelCount()) * kChannelDisplayRecordSize;
  if (merged) return std::max(product, 0) + kChannelDisplayRecordSize;
  return product;
}

bool WritesGrayRangeOf(const TFileFormat& format, TImageDocument& document) {
  return format.WritesGrayRange() && document.Mode() == kModeCMYK && !(document.GrayRange() == DefaultGrayRange());
}

bool BackgroundIsWhite(const DocumentPrintSettings& settings) {
  // The comparison uses the 8-bit RGB form, so a colour kept in another space counts as white when
  // it converts to 255, 255, 255.
  const Levels8 rgb = settings.background.GetRGB8();
  return rgb.r == 255 && rgb.g == 255 && rgb.b == 255;
}

// Either a metric measure or a double-byte script is enough to give 2; the 1 is left for neither.
int16_t DisplayUnit() { return IsMetricMeasure() || IsDoubleByteScript() ? 2 : 1; }

// A document flattened for a save is written without its layers.
bool HasLayers(const TImageDocument& document) { return !document.IsFlat(); }

// The thumbnail block holds the preview picture as a 24-bit DIB does: rows
// top-down, blue, green and red, each row padded to 4 bytes.
ThumbnailPixels ThumbnailOf(const DocumentPreview& preview) {
  ThumbnailPixels thumbnail;
  thumbnail.width = preview.width;
  thumbnail.height = preview.height;
  // With a width of 5 a row has 15 bytes of colour and takes 16. The pixel at x 2, y 1 comes from
  // offset (1 * 5 + 2) * 3 = 21 in the preview and goes to 1 * 16 + 2 * 3 = 22 here. Padding stays
  // zero from the assign.
  thumbnail.rowBytes = ThumbnailRowBytes(preview.width);
  thumbnail.pixels.assign(size_t(thumbnail.rowBytes) * size_t(preview.height), 0);
  for (int32_t y = 0; y < preview.height; ++y)
    for (int32_t x = 0; x < preview.width; ++x) {
      const uint8_t* from = &preview.rgb[(size_t(y) * size_t(preview.width) + size_t(x)) * 3];
      uint8_t* to = &thumbnail.pixels[size_t(y) * size_t(thumbnail.rowBytes) + size_t(x) * 3];
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  return thumbnail;
}

DocumentPreview PreviewOf(const ThumbnailPixels& thumbnail) {
  // The initializer takes height before width. The loop undoes ThumbnailOf, dropping the row
  // padding and swapping red and blue back. It checks no bounds, so the pixels must hold rowBytes
  // times height bytes.
  DocumentPreview preview{thumbnail.height, thumbnail.width, {}};
  preview.rgb.resize(size_t(thumbnail.width) * size_t(thumbnail.height) * 3);
  for (int32_t y = 0; y < thumbnail.height; ++y)
    for (int32_t x = 0; x < thumbnail.width; ++x) {
      const uint8_t* from = &thumbnail.pixels[size_t(y) * size_t(thumbnail.rowBytes) + size_t(x) * 3];
      uint8_t* to = &preview.rgb[(size_t(y) * size_t(thumbnail.width) + size_t(x)) * 3];
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  return preview;
}

bool WritesThumbnail(const TImageDocument& document) {
  return document.GetSaveOptions()[kPreviewSaveOption] != 0 && !document.Preview().rgb.empty();
}

// Which screens a document's files carry.
bool UsesGrayScreen(const TImageDocument& document) {
  return document.Mode() == kModeGrayscale || document.Mode() == kModeMultichannel;
}
bool UsesColorScreens(const TImageDocument& document) {
  const ImageMode mode = document.Mode();
  return mode == kModeIndexed || mode == kModeRGB || mode == kModeCMYK || mode == kModeLab;
}

PrintFlags FlagsOf(const DocumentPrintSettings& settings) {
  // The copy here and the one back in ApplyImageResources check no sizes, so PrintFlags and the
  // settings' array must have the same length.
  PrintFlags flags{};
  std::copy(settings.flags.begin(), settings.flags.end(), flags.begin());
  return flags;
}

}  // namespace

// Sizes block 1006 by the rules of ChannelNamesToWrite and must change with it. A name costs its
// characters plus one byte, and extra names count only when one of them is not empty: lengths 5
// and 0 give 5 + 2 = 7. The merged name adds 1 plus its length. Zero means that no block is
// written.
int32_t TFileFormat::CountChannelNameBytes(bool withMergedTransparency) {
  TImageDocument* document = ImageDocumentOf(document_);
  if (document == nullptr) return 0;
  const int16_t channels = CountChannelsToWrite();
  int32_t sum = 0;
  for (int16_t i = document->ColorChannelCount(); i < channels; ++i) sum += document->GetChannelInfo(i)->name.Length();
  if (sum != 0) sum += std::max(channels - document->ColorChannelCount(), 0);
  if (withMergedTransparency) sum += 1 + MergedTransparencyName().Length();
  return sum;
}

// Asks for blocks by id, so the order of the steps is set here and not by the file. A failure in a
// WithBlock body leaves the method and skips all that follows, links included; one in a
// WithBlockCaught body costs only that block.
void TFileFormat::ApplyImageResources() {
  if (TImageDocument* document = ImageDocumentOf(document_)) {
    DocumentPrintSettings& print = document->PrintSettings();
    // The file information, unless the document has one already (a TIFF
    // file's own tags come first). What was read before a failure stays.
    if (document->FileInfo() == nullptr)
      WithBlockCaught(*this, kFileInfoResource, [&](TStreamReader& reader, int32_t) {
        // The record is installed before it is filled, which is what keeps the part read ahead of
        // a failure. It also makes FileInfo() non-null, so the older caption blocks further down
        // are then passed over.
        document->ExchangeFileInfo(std::make_unique<TFileInfo>());
        document->FileInfo()->ReadIPTC(reader);
      });
    // The print record.
    if (ResourceData data = TakeResource(kImageResourceSignature, kPrintRecordResource)) {
      // An existing record keeps its handle and has only its contents replaced. Otherwise the
      // document takes over the block's own handle, and release() keeps that from being disposed
      // at the end of the scope.
      if (MemoryHandle record = document->PrintRecord()) {
        const std::span<const uint8_t> bytes = ResourceBytes(data);
        SetMemoryHandleSize(record, int32_t(bytes.size()));
        // The resize can fail for lack of memory, and copying into a handle that did not grow
        // would run past its end.
        FailOnMemoryError();
        if (!bytes.empty()) std::memcpy(HandleData(record), bytes.data(), bytes.size());
      } else {
        document->SetPrintRecord(data.release());
      }
    }
    WithBlockCaught(*this, kResolutionResource, [&](TStreamReader& reader, int32_t) {
      const ResolutionSetting setting = ReadResolutionBlock(reader);
      document->SetResolution(setting.resolution);
      print.resolutionUnit = setting.unit;
    });
    // Extra channels follow the colour channels: with 3 colour channels and 5 stored, first is 3
    // and extra is 2, for indices 3 and 4. The clamp keeps a negative difference from turning into
    // a huge size_t.
    const int16_t first = document->ColorChannelCount();
    const int16_t stored = document->GetStoredChannelCount();
    const size_t extra = size_t(std::max(stored - first, 0));
    WithBlock(*this, kChannelNamesResource, [&](TStreamReader& reader, int32_t length) {
      // The loops here and for the display records use first + k without a check, so the readers
      // must return at most extra entries.
      const std::vector<CountedString> names = ReadChannelNamesBlock(reader, length, MergedHasTransparency(), extra);
      for (size_t k = 0; k < names.size(); ++k) {
        ChannelInfo record = *document->GetChannelInfo(int16_t(first + k));
        record.SetName(names[k]);
        document->SetChannelInfo(int16_t(first + k), record);
      }
    });
    WithBlock(*this, kChannelDisplayResource, [&](TStreamReader& reader, int32_t length) {
      const std::vector<ChannelDisplay> records =
          ReadChannelDisplayBlock(reader, length, MergedHasTransparency(), extra);
      for (size_t k = 0; k < records.size(); ++k) {
        ChannelInfo record = *document->GetChannelInfo(int16_t(first + k));
        record.colour = records[k].color;
        record.opacity = records[k].opacity;
        record.kind = records[k].kind;
        document->SetChannelInfo(int16_t(first + k), record);
      }
    });
    WithBlock(*this, kGrayRangeResource, [&](TStreamReader& reader, int32_t) {
      if (const std::optional<TGrayRange> range = ReadGrayRangeBlock(reader)) document->GrayRange() = *range;
    });
    // Captions of older files.
    if (document->FileInfo() == nullptr) {
      WithBlock(*this, kCaptionResource, [&](TStreamReader& reader, int32_t) {
        // The record is stored even when the caption is empty, with its caption left unset. If the
        // caption text block is there too and yields a caption, its record replaces this one.
        auto record = std::make_unique<TFileInfo>();
        std::vector<uint8_t> caption = ReadCaptionBlock(reader);
        if (!caption.empty()) record->caption = std::move(caption);
        document->ExchangeFileInfo(std::move(record));
      });
      WithBlock(*this, kCaptionTextResource, [&](TStreamReader& reader, int32_t length) {
        if (std::optional<std::vector<uint8_t>> caption = ReadCaptionTextBlock(reader, length)) {
          auto record = std::make_unique<TFileInfo>();
          record->caption = std::move(caption);
          document->ExchangeFileInfo(std::move(record));
        }
      });
    }
    WithBlock(*this, kBorderResource, [&](TStreamReader& reader, int32_t) {
      WidthSetting border{print.borderWidth, print.borderUnit};
      ReadBorderBlock(reader, border);
      print.borderWidth = border.width;
      print.borderUnit = border.unit;
    });
    WithBlockCaught(*this, kBackgroundColorResource, [&](TStreamReader& reader, int32_t) {
      TColorValue colour;
      colour.Read(reader);
      print.background = colour;
    });
    // Two blocks feed the same flags. They start from the document's values, the second block is
    // read over the result of the first, and the flags are stored once after both.
    PrintFlags flags = FlagsOf(print);
    WithBlock(*this, kPrintFlagsResource,
              [&](TStreamReader& reader, int32_t length) { ReadPrintFlagsBlock(reader, length, flags); });
    WithBlock(*this, kPrintFlagsAndBleedResource, [&](TStreamReader& reader, int32_t length) {
      WidthSetting bleed{print.bleedWidth, print.bleedUnit};
      ReadPrintFlagsAndBleedBlock(reader, length, flags, bleed);
      print.bleedWidth = bleed.width;
      print.bleedUnit = bleed.unit;
    });
    std::copy(flags.begin(), flags.end(), print.flags.begin());
    // Screens: a damaged record leaves the document's screens as they were.
    WithBlockCaught(*this, kGrayScreenResource, [&](TStreamReader& reader, int32_t) {
      // Reading goes into a copy because Read may fail halfway; the move back is reached only when
      // it has not. The screen sets below are handled the same way.
      THalftoneScreenSpec spec = print.grayScreen;
      spec.Read(reader);
      print.grayScreen = std::move(spec);
    });
    for (const auto& [id, screens] : {std::pair{kColorScreensResource, &print.colorScreens},
                                      std::pair{kDuotoneScreensResource, &print.duotoneScreens}})
      WithBlockCaught(*this, id, [&, screens = screens](TStreamReader& reader, int32_t) {
        TScreenSet set = *screens;
        set.Read(reader);
        *screens = std::move(set);
      });
    WithBlockCaught(*this, kQuickMaskResource, [&](TStreamReader& reader, int32_t length) {
      const QuickMaskSetting setting = ReadQuickMaskBlock(reader, length);
      // The mask must be the last stored channel and an extra one. With 3 colour channels and 4
      // stored, channel 3 passes (4 - 3 = 1) and channel 2 does not. With only 3 stored, channel 2
      // is the last but is a colour channel, so the second test refuses it.
      if (stored - setting.channel == 1 && setting.channel >= first) document->SetQuickMask(true, setting.kind);
    });
    if (HasLayers(*document)) {
      TLayeredImage& image = *document->GetLayeredImage();
      const int16_t layers = image.CountLayers();
      WithBlock(*this, kLayerNamesResource, [&](TStreamReader& reader, int32_t) {
        // Layers are looked up by index without a check, so the readers for names, groups and
        // clipping must return one entry for each layer they are told of.
        const std::vector<CountedString> names = ReadLayerNamesBlock(reader, size_t(layers));
        for (int16_t n = 0; n < layers; ++n) {
          // A plain layer is skipped but still uses up its entry, so the names after it stay with
          // their own layers.
          if (image.IsPlainLayer(n)) continue;
          SheetOptions options;
          image.GetLayerOptions(n, options);
          options.SetName(names[size_t(n)]);
          image.SetLayerOptions(n, options);
        }
      });
      WithBlock(*this, kCurrentLayerResource, [&](TStreamReader& reader, int32_t length) {
        const CurrentLayerSetting setting = ReadCurrentLayerBlock(reader, length, size_t(layers));
        // An index outside 0 to layers - 1 leaves the current layer alone, and an empty visible
        // list changes no layer's visibility.
        if (setting.index >= 0 && setting.index < layers) image.SetCurrentLayer(setting.index, true);
        for (size_t n = 0; n < setting.visible.size(); ++n) image.SetLayerVisible(int16_t(n), setting.visible[n]);
      });
      WithBlock(*this, kLayerGroupsResource, [&](TStreamReader& reader, int32_t) {
        const std::vector<int16_t> groups = ReadLayerGroupsBlock(reader, size_t(layers));
        for (int16_t n = 0; n < layers; ++n) image.GetSheet(n)->groupNumber = groups[size_t(n)];
      });
      WithBlock(*this, kLayerClippingResource, [&](TStreamReader& reader, int32_t) {
        const std::vector<bool> clipped = ReadLayerClippingBlock(reader, size_t(layers));
        for (int16_t n = 0; n < layers; ++n) image.SetLayerListFlag(n, clipped[size_t(n)] ? 1 : 0);
      });
    }
    WithBlock(*this, kThumbnailResource, [&](TStreamReader& reader, int32_t length) {
      if (const std::optional<ThumbnailPixels> thumbnail = ReadThumbnailBlock(reader, length))
        document->SetPreview(PreviewOf(*thumbnail));
    });
  }
  // The chain runs after the document's own blocks, and also when the document is null or not an
  // image, so a link must check what it is given. The next link is fetched after Apply returns; a
  // link must not be destroyed inside it.
  for (TFormatResourceLink* link = TFormatResourceLink::First(); link != nullptr; link = link->Next())
    link->Apply(document_, *this);
}

void TFileFormat::ApplyImageResourcesOnce() {
  if (resourcesApplied_) return;
  // The flag is set last, so a failure leaves it false and a later call tries again.
  ApplyImageResources();
  resourcesApplied_ = true;
}

// Hands the format one block per setting, leaving some out when they are empty, at their default
// or not meant for the mode. EstimateImageResources repeats the same conditions and sizes, so a
// block added to one must be added to the other.
void TFileFormat::PrepareImageResources() {
  if (TImageDocument* document = ImageDocumentOf(document_)) {
    const DocumentPrintSettings& print = document->PrintSettings();
    const bool merged = WritesMergedTransparency();
    const int16_t channels = CountChannelsToWrite();
    if (const TFileInfo* info = document->FileInfo())
      WriteResourceBlock(ResourceDataFromBytes(FileInfoBytes(*info)), kImageResourceSignature, kFileInfoResource,
                         CountedString());
    if (MemoryHandle record = document->PrintRecord()) {
      const int32_t size = GetHandleLogicalSize(record);
      WriteResourceBlock(ResourceDataFromBytes({HandleData(record), size_t(size)}), kImageResourceSignature,
                         kPrintRecordResource, CountedString());
    }
    WriteBlock(*this, kResolutionResource, [&](TStreamWriter& writer) {
      WriteResolutionBlock(writer, {document->Resolution(), print.resolutionUnit}, DisplayUnit());
    });
    // Above zero exactly when ChannelNamesToWrite has names to return. With merged set it is so
    // even without extra names, since the merged name counts at least one byte.
    if (CountChannelNameBytes(merged) > 0) {
      const std::vector<CountedString> names = ChannelNamesToWrite(*document, channels, merged);
      WriteBlock(*this, kChannelNamesResource, [&](TStreamWriter& writer) { WriteChannelNamesBlock(writer, names); });
    }
    if (ChannelDisplayBytes(*document, channels, merged) > 0) {
      std::vector<ChannelDisplay> records;
      // The merged transparency has no ChannelInfo to take values from, so its record is made up
      // here. It goes first, as its name does in block 1006, and the extra channels follow in
      // channel order.
      if (merged) {
        ChannelDisplay red;
        red.color.space = kRGBSpace;
        red.color.k1 = 65535;
        red.opacity = 100;
        red.kind = 1;
        records.push_back(red);
      }
      for (int16_t i = document->ColorChannelCount(); i < channels; ++i) {
        const ChannelInfo& info = *document->GetChannelInfo(i);
        records.push_back({info.colour, info.opacity, uint8_t(info.kind)});
      }
      WriteBlock(*this, kChannelDisplayResource,
                 [&](TStreamWriter& writer) { WriteChannelDisplayBlock(writer, records); });
    }
    if (WritesGrayRangeOf(*this, *document))
      WriteBlock(*this, kGrayRangeResource,
                 [&](TStreamWriter& writer) { WriteGrayRangeBlock(writer, document->GrayRange()); });
    if (print.borderWidth != 0)
      WriteBlock(*this, kBorderResource,
                 [&](TStreamWriter& writer) { WriteBorderBlock(writer, {print.borderWidth, print.borderUnit}); });
    if (!BackgroundIsWhite(print))
      WriteBlock(*this, kBackgroundColorResource, [&](TStreamWriter& writer) { print.background.Write(writer); });
    const PrintFlags flags = FlagsOf(print);
    WriteBlock(*this, kPrintFlagsResource, [&](TStreamWriter& writer) { WritePrintFlagsBlock(writer, flags); });
    WriteBlock(*this, kPrintFlagsAndBleedResource, [&](TStreamWriter& writer) {
      WritePrintFlagsAndBleedBlock(writer, flags, {print.bleedWidth, print.bleedUnit});
    });
    if (UsesGrayScreen(*document))
      WriteBlock(*this, kGrayScreenResource, [&](TStreamWriter& writer) { print.grayScreen.Write(writer); });
    else if (UsesColorScreens(*document))
      WriteBlock(*this, kColorScreensResource, [&](TStreamWriter& writer) { print.colorScreens.Write(writer); });
    // A quick mask is recorded only when its channel is among those written. A format writing 3
    // channels with the mask at index 3 leaves the block out, since 3 < 3 is false.
    if (document->QuickMaskOn() && document->QuickMaskChannelIndex() < channels)
      WriteBlock(*this, kQuickMaskResource, [&](TStreamWriter& writer) {
        WriteQuickMaskBlock(writer, {document->QuickMaskChannelIndex(), document->QuickMaskKind() != 0});
      });
    if (HasLayers(*document)) {
      TLayeredImage& image = *document->GetLayeredImage();
      WriteBlock(*this, kCurrentLayerResource,
                 [&](TStreamWriter& writer) { WriteCurrentLayerBlock(writer, image.GetCurrentLayerIndex()); });
      std::vector<int16_t> groups;
      for (int16_t n = 0; n < image.CountLayers(); ++n) groups.push_back(image.GetSheet(n)->groupNumber);
      WriteBlock(*this, kLayerGroupsResource, [&](TStreamWriter& writer) { WriteLayerGroupsBlock(writer, groups); });
    }
    if (WritesThumbnail(*document)) {
      const ThumbnailPixels thumbnail = ThumbnailOf(document->Preview());
      WriteBlock(*this, kThumbnailResource, [&](TStreamWriter& writer) { WriteThumbnailBlock(writer, thumbnail); });
    }
  }
  for (TFormatResourceLink* link = TFormatResourceLink::First(); link != nullptr; link = link->Next())
    link->Write(document_, *this);
}

// Adds up data sizes without building most of the blocks. The zero passed each time is the name
// length, because PrepareImageResources writes its blocks with empty names.
void TFileFormat::EstimateImageResources() {
  if (TImageDocument* document = ImageDocumentOf(document_)) {
    const DocumentPrintSettings& print = document->PrintSettings();
    const bool merged = WritesMergedTransparency();
    const int16_t channels = CountChannelsToWrite();
    // The file information is counted with the rest, so that the estimate is
    // the size written.
    if (const TFileInfo* info = document->FileInfo())
      AddBlockEstimate(kImageResourceSignature, int32_t(FileInfoBytes(*info).size()), 0);
    if (MemoryHandle record = document->PrintRecord())
      AddBlockEstimate(kImageResourceSignature, GetHandleLogicalSize(record), 0);
    AddBlockEstimate(kImageResourceSignature, kResolutionBlockSize, 0);
    if (const int32_t names = CountChannelNameBytes(merged); names > 0)
      AddBlockEstimate(kImageResourceSignature, names, 0);
    if (const int32_t display = ChannelDisplayBytes(*document, channels, merged); display > 0)
      AddBlockEstimate(kImageResourceSignature, display, 0);
    if (WritesGrayRangeOf(*this, *document)) AddBlockEstimate(kImageResourceSignature, 2, 0);
    if (print.borderWidth != 0) AddBlockEstimate(kImageResourceSignature, kBorderBlockSize, 0);
    if (!BackgroundIsWhite(print)) AddBlockEstimate(kImageResourceSignature, TColorValue::kStoredSize, 0);
    AddBlockEstimate(kImageResourceSignature, kPrintFlagsBlockSize, 0);
    AddBlockEstimate(kImageResourceSignature, kPrintFlagsAndBleedBlockSize, 0);
    if (UsesGrayScreen(*document))
      AddBlockEstimate(kImageResourceSignature, print.grayScreen.GetStoredSize(), 0);
    else if (UsesColorScreens(*document))
      AddBlockEstimate(kImageResourceSignature, print.colorScreens.GetStoredSize(), 0);
    // The quick-mask block too, so that the estimate is the size written.
    if (document->QuickMaskOn() && document->QuickMaskChannelIndex() < channels)
      AddBlockEstimate(kImageResourceSignature, 3, 0);
    if (HasLayers(*document)) {
      // Two bytes for the current layer's index, then two for each layer's group: 5 layers make
      // blocks of 2 and 10 bytes.
      AddBlockEstimate(kImageResourceSignature, 2, 0);
      AddBlockEstimate(kImageResourceSignature, 2 * document->GetLayeredImage()->CountLayers(), 0);
    }
    if (WritesThumbnail(*document)) {
      const DocumentPreview& preview = document->Preview();
      AddBlockEstimate(kImageResourceSignature,
                       ThumbnailRowBytes(preview.width) * preview.height + kThumbnailHeaderSize, 0);
    }
  }
  for (TFormatResourceLink* link = TFormatResourceLink::First(); link != nullptr; link = link->Next())
    link->Estimate(document_, *this);
}
