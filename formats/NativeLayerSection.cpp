// The layer and mask section of native files. Version 1, which the program
// writes and reads (big-endian):
//   section length S, layer-information length I (even), layer count
//   (negative when the merged image carries the merged transparency), one
//   record per layer, every layer's channel data, zero bytes up to I; then
//   the mask-information length M (14 when a layer has a mask, else 0) and
//   the mask information (the mask colour, opacity and kind).
// A layer record: rectangle (top, left, bottom, right), channel count and per
// channel its id (0.. colour, -1 transparency, -2 layer mask) and data
// length, "8RUZ" and the blend key, opacity, clipping, flags (bit 0
// transparency protected, bit 1 hidden), a filler, then the extra data: the
// mask data (its rectangle, default colour and flags), the ten blend-if
// ranges (8 and 9 first) and the name, padded to a multiple of 4.
// A channel's data: compression word, for packed data one 16-bit byte count
// per row, then the rows of its rectangle.
// Version 2, read only, holds one to six layers with a compact blend kind.
#include <algorithm>
#include <numeric>

#include "formats/FormatErrors.h"
#include "formats/NativeFormat.h"
#include "formats/NativeRows.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"

namespace {

// Carries a document's layers to and from the layer and mask section. For writing,
// PrepareLayerRecords measures the channels into layers_; LayerInformationSize and
// WriteLayerSection rely on those figures, so it must run first and the layers must not change in
// between. For reading, ReadLayerSection has ReadLayerRecords create a sheet and a record per
// layer, after which ReadLayerChannels walks the same records to fill the planes.
// ReadVersion2Section handles the compact form with a local list instead of layers_. Positions are
// compared in 64 bits, so a large stored length cannot wrap past a bound.
constexpr FourCharCode kBlendSignature = FourCC("8RUZ");
constexpr int16_t kTransparencyId = -1;
constexpr int16_t kMaskId = -2;
constexpr int32_t kMaskDataBytes = 20;
constexpr int32_t kBlendRangeBytes = 40;
constexpr int32_t kMaskInformationBytes = 14;
constexpr uint8_t kMaskInformationKind = 128;
constexpr int16_t kMaxVersion2Layers = 6;
// The blend-if ranges in the order they are stored.
constexpr int16_t kStoredRangeOrder[kBlendIfSlotCount] = {8, 9, 0, 1, 2, 3, 4, 5, 6, 7};

// Counts the length byte plus the text, rounded up to 4. A name of 5 letters gives (5 + 4) & ~3 =
// 8, which leaves 2 zero bytes; an empty name still takes 4.
int32_t PaddedNameSize(int32_t length) { return (length + 1 + 3) & ~3; }

bool IsLayerBlendMode(BlendMode mode) {
  return mode == kBlendNormal || mode == kBlendMultiply || mode == kBlendScreen || mode == kBlendOverlay ||
         mode == kBlendDifference || mode == kBlendColor;
}

// Rectangles of layers and masks: ordered, and no side above 30,000.
LongRect ReadBoundedRect(TStreamReader& reader) {
  LongRect rect;
  rect.top = reader.ReadLong();
  rect.left = reader.ReadLong();
  rect.bottom = reader.ReadLong();
  rect.right = reader.ReadLong();
  // The differences are taken in 64 bits because extreme corners, such as -2^31 and 2^31 - 1,
  // would overflow 32. Equal corners pass, so an empty rectangle is valid.
  const int64_t height = int64_t(rect.bottom) - rect.top, width = int64_t(rect.right) - rect.left;
  if (height < 0 || width < 0 || height > kMaxImageSide || width > kMaxImageSide) RaiseFailure(kDamagedFileError, 0);
  return rect;
}

void WriteRect(TStreamWriter& writer, const LongRect& rect) {
  writer.WriteLong(rect.top);
  writer.WriteLong(rect.left);
  writer.WriteLong(rect.bottom);
  writer.WriteLong(rect.right);
}

// Fails with 40486 unless n bytes are left before the end.
void Need(TStreamReader& reader, int64_t end, int64_t n) {
  // A negative n is refused on its own, since it would lower the sum and let the comparison pass.
  if (n < 0 || int64_t(reader.GetPosition()) + n > end) RaiseFailure(kDamagedFileError, 0);
}

// The stream position is 32 bits wide, so callers compare the target with the enclosing end before
// they come here.
void Seek(TStreamReader& reader, int64_t position) { reader.SetPosition(int32_t(position)); }

// The detour through uint32_t keeps a length with its top bit set large and positive: 0xFFFFFFFF
// becomes 4294967295 and fails the end checks, where -1 would slip under them.
int64_t ReadLength(TStreamReader& reader) { return uint32_t(reader.ReadLong()); }

// The index in BlendModeKeys is the mode itself, so the table's order must match the mode numbers.
// An unknown key gives -1, which the caller must test before using it.
int16_t BlendModeOfKey(FourCharCode key) {
  for (int16_t mode = 0; mode < 25; ++mode)
    if (BlendModeKeys[size_t(mode)] == key) return mode;
  return -1;
}

// Sizing and writing both take the name from here, so the cut to kLayerNameLimit cannot make the
// computed lengths differ from the bytes written.
CountedString StoredLayerName(const TLayeredImage& image, int16_t index) {
  CountedString name;
  image.GetLayerName(index, name);
  return CountedString(name.View().substr(0, kLayerNameLimit));
}

void FillIfAny(const PlaneRef& plane, uint8_t value) {
  if (plane) plane->FillAll(value);
}

// The compact blend kinds of version 2: the mode and whether the layer has a
// transparency channel.
struct Version2Kind {
  BlendMode mode;
  bool transparency;
};
// Indexed directly by the stored kind; ReadVersion2Section refuses values outside 0 to 15 first.
constexpr Version2Kind kVersion2Kinds[16] = {
    {kBlendNormal, false},   {kBlendNormal, true},       {kBlendMultiply, false},  {kBlendScreen, false},
    {kBlendOverlay, false},  {kBlendHardLight, false},   {kBlendSoftLight, false}, {kBlendMultiply, true},
    {kBlendDifference, false}, {kBlendMultiply, true},   {kBlendScreen, true},     {kBlendOverlay, true},
    {kBlendHardLight, true}, {kBlendSoftLight, true},    {kBlendDifference, true}, {kBlendDissolve, true},
};

}  // namespace

// ------------------------------------------------------------------ writing

void TNativeFormat::PrepareLayerRecords() {
  // The lengths stand in the file ahead of the channel data, so every channel is measured here
  // beforehand and the writer never has to go back and patch a length.
  TImageDocument* document = ImageDocument();
  const TLayeredImage& image = *document->GetLayeredImage();
  const int16_t count = image.CountLayers();
  layers_.clear();
  for (int16_t n = 0; n < count; ++n) {
    UpdateProgress(n, count);
    LayerRecord record;
    record.layer = image.GetSheet(n);
    const TSheet& layer = *record.layer;
    layer.GetBounds(record.rect);
    // An empty rectangle may still have odd corners; it is stored as four zeros.
    if (record.rect.IsEmpty()) record.rect = LongRect{};
    // The order built here, transparency, colours, then mask, becomes the order of both the
    // channel table and the channel data, because the writer walks the same list for each.
    std::vector<int16_t> ids;
    if (layer.HasTransparency()) ids.push_back(kTransparencyId);
    for (int16_t c = 0; c < 4; ++c)
      if (layer.GetColorRef(c, kLivePlanes)) ids.push_back(c);
    if (layer.HasLayerMask()) {
      record.hasMask = true;
      TProgressSuspension suspension;
      layer.GetLayerMaskBounds(record.maskRect);
      if (record.maskRect.IsEmpty()) record.maskRect = LongRect{};
      ids.push_back(kMaskId);
    }
    for (int16_t id : ids) {
      LayerChannel channel;
      channel.id = id;
      const LongRect& rect = id == kMaskId ? record.maskRect : record.rect;
      // The compression word alone. A channel with an empty rectangle keeps this length, and the
      // writer emits just that word for it.
      channel.length = 2;
      if (!rect.IsEmpty()) {
        // WriteLayerSection must ask for the same plane with kSavedIfAny, or the row sizes
        // measured here would not fit the rows it writes.
        const TTiledPlane& plane = *layer.GetChannelRef(id, kSavedIfAny);
        const int64_t raw = NativeRawSize(rect, plane.Depth());
        AddPackedRowSizes(plane, rect, channel.rowSizes);
        const int64_t packed = std::accumulate(channel.rowSizes.begin(), channel.rowSizes.end(), int64_t(0));
        // On a tie the raw form is kept. For 10 rows with 1000 raw and 400 packed bytes, the
        // channel is packed and its length is 2 + 2 * 10 + 400 = 422.
        channel.packed = packed < raw;
        if (channel.packed) {
          channel.length = int32_t(2 + 2 * int64_t(channel.rowSizes.size()) + packed);
        } else {
          // With no row sizes left, the writer's loop over them puts out no count table, as raw
          // data requires.
          channel.rowSizes.clear();
          channel.length = int32_t(2 + raw);
        }
      }
      record.channels.push_back(std::move(channel));
    }
    layers_.push_back(std::move(record));
  }
}

int64_t TNativeFormat::LayerInformationSize() const {
  const TLayeredImage& image = *ImageDocument()->GetLayeredImage();
  // Starts with the 2 bytes of the layer count.
  int64_t size = 2;
  for (size_t n = 0; n < layers_.size(); ++n) {
    const LayerRecord& record = layers_[n];
    // The 102 bytes are rectangle 16, channel count 2, signature to filler 12, extra length 4,
    // mask length and data 24, range length and ranges 44. With four channels, a 5-letter name and
    // no mask, a record takes 102 + 24 + 8 - 20 = 114 bytes. Any change to the record layout in
    // WriteLayerSection must be matched here.
    size += 102 + 6 * int64_t(record.channels.size()) + PaddedNameSize(StoredLayerName(image, int16_t(n)).Length());
    if (!record.hasMask) size -= kMaskDataBytes;
    for (const LayerChannel& channel : record.channels) size += channel.length;
  }
  // Rounds up to even, 115 to 116; WriteLayerSection fills the gap with a zero byte.
  return (size + 1) & ~int64_t(1);
}

bool TNativeFormat::MaskInformationWritten() const {
  return std::any_of(layers_.begin(), layers_.end(), [](const LayerRecord& r) { return r.hasMask; });
}

void TNativeFormat::WriteLayerSection(TStreamWriter& writer) {
  TImageDocument* document = ImageDocument();
  const TLayeredImage& image = *document->GetLayeredImage();
  const int64_t information = LayerInformationSize();
  const int32_t mask = MaskInformationWritten() ? kMaskInformationBytes : 0;
  // The 8 covers the two inner length fields; the section length does not count itself. With 1000
  // bytes of layer information and a mask it is 1000 + 14 + 8 = 1022.
  writer.WriteLong(int32_t(information + mask + 8));
  writer.WriteLong(int32_t(information));
  // Taken after the length field, because the information length counts from here; the padding
  // after the channel data is worked out from it.
  const int64_t start = writer.GetPosition();
  const int16_t count = int16_t(layers_.size());
  writer.WriteShort(WritesMergedTransparency() ? int16_t(-count) : count);
  for (int16_t n = 0; n < count; ++n) {
    const LayerRecord& record = layers_[size_t(n)];
    const TSheet& layer = *record.layer;
    WriteRect(writer, record.rect);
    writer.WriteShort(int16_t(record.channels.size()));
    for (const LayerChannel& channel : record.channels) {
      writer.WriteShort(channel.id);
      writer.WriteLong(channel.length);
    }
    writer.WriteLong(int32_t(kBlendSignature));
    // The clamp keeps an out-of-range mode from indexing outside the key table.
    writer.WriteLong(int32_t(BlendModeKeys[size_t(std::clamp<BlendMode>(layer.options.blendMode, 0, 24))]));
    writer.WriteByte(layer.options.opacity);
    writer.WriteByte(image.GetLayerListFlag(n) != 0 ? 1 : 0);
    writer.WriteByte(uint8_t((layer.protectTransparency ? 1 : 0) | (layer.visible ? 0 : 2)));
    writer.WriteByte(0);
    const CountedString name = StoredLayerName(image, n);
    const int32_t padded = PaddedNameSize(name.Length());
    // 48 is the mask length field, the range length field and 40 bytes of ranges; a mask adds its
    // 20. A 5-letter name therefore gives 56 or 76.
    writer.WriteLong((record.hasMask ? 68 : 48) + padded);
    if (record.hasMask) {
      writer.WriteLong(kMaskDataBytes);
      WriteRect(writer, record.maskRect);
      writer.WriteByte(record.defaultColour);
      // Bit 0 is stored inverted: it is set when the mask is not linked. A linked, disabled mask
      // that is not inverted gives 2. ReadLayerRecord undoes the same three bits.
      writer.WriteByte(uint8_t((layer.maskLinked ? 0 : 1) | (layer.maskDisabled ? 2 : 0) | (layer.maskInverted ? 4 : 0)));
      writer.WriteShort(0);
    } else {
      // The length field stays even without mask data, since the ranges are found by stepping over
      // it.
      writer.WriteLong(0);
    }
    writer.WriteLong(kBlendRangeBytes);
    for (int16_t slot : kStoredRangeOrder) {
      const BlendIfRange& range = layer.options.ranges[size_t(slot)];
      writer.WriteByte(uint8_t(range.blackLow));
      writer.WriteByte(uint8_t(range.blackHigh));
      writer.WriteByte(uint8_t(range.whiteLow));
      writer.WriteByte(uint8_t(range.whiteHigh));
    }
    writer.WriteByte(uint8_t(name.Length()));
    writer.WriteBytes(name.Length(), name.Text());
    writer.WriteZeros(padded - 1 - name.Length());
  }
  // The data can only start once all the records are out, and it follows their order of layers and
  // channels, because no offsets are stored.
  for (int16_t n = 0; n < count; ++n) {
    const LayerRecord& record = layers_[size_t(n)];
    for (const LayerChannel& channel : record.channels) {
      UpdateProgress(n, count);
      writer.WriteShort(channel.packed ? 1 : 0);
      const LongRect& rect = channel.id == kMaskId ? record.maskRect : record.rect;
      // The compression word is already written at this point, which makes up the 2 bytes measured
      // for an empty channel.
      if (rect.IsEmpty()) continue;
      for (uint16_t size : channel.rowSizes) writer.WriteShort(int16_t(size));
      WritePlaneRows(writer, *record.layer->GetChannelRef(channel.id, kSavedIfAny), rect, channel.packed);
    }
  }
  // Comes to 0 or 1 bytes when the measured lengths hold.
  writer.WriteZeros(int32_t(start + information - writer.GetPosition()));
  // Written even when it is zero; the section length has already counted these 4 bytes.
  writer.WriteLong(mask);
  if (mask != 0) {
    TColorValue colour;
    int16_t opacity = 0;
    document->GetMaskSlotColor(colour, opacity);
    colour.Write(writer);
    writer.WriteShort(opacity);
    writer.WriteByte(kMaskInformationKind);
    writer.WriteByte(0);
  }
}

// ------------------------------------------------------------------ reading

void TNativeFormat::SetUpChannels(int32_t count, bool withTransparency) {
  // Allocation waits until the count covers the mode's colours and CheckLimits agrees, so damaged
  // sizes fail before any planes are reserved. channelsReady_ is set last, after AllocateChannels
  // has returned.
  TImageDocument* document = ImageDocument();
  document->SetChannelCount(int16_t(std::clamp<int32_t>(count, 1, kMaxStoredChannels)));
  if (document->GetStoredChannelCount() < document->ColorChannelCount()) RaiseFailure(kDamagedFileError, 0);
  if (!document->CheckLimits()) RaiseFailure(kDamagedFileError, 0);
  if (count > kMaxStoredChannels) WarnOnce(warnedChannels_, kTooManyChannelsAlert);
  document->AllocateChannels(false, withTransparency);
  channelsReady_ = true;
}

void TNativeFormat::ReadLayerSection(TStreamReader& reader) {
  RequireBytes(reader, 4);
  const int64_t length = ReadLength(reader);
  const int64_t start = reader.GetPosition();
  RequireBytes(reader, length);
  const int64_t end = start + length;
  // Fewer than 4 bytes cannot hold the inner length, so such a section counts as having no layers
  // and is stepped over.
  if (length > 3) {
    const int64_t information = ReadLength(reader);
    const int64_t informationStart = reader.GetPosition();
    const int64_t informationEnd = informationStart + information;
    if (informationEnd > end) RaiseFailure(kDamagedFileError, 0);
    if (information > 0) {
      TProgressRange range(0.9);
      ReadLayerRecords(reader, informationEnd);
      if (reader.GetPosition() > informationEnd) RaiseFailure(kDamagedFileError, 0);
      ReadLayerChannels(reader, informationEnd);
      // Steps over the padding and whatever else follows the last channel.
      Seek(reader, informationEnd);
    }
    // The mask information may be missing altogether; a remainder too short for its length field
    // is ignored.
    if (end - reader.GetPosition() >= 4) {
      const int64_t mask = ReadLength(reader);
      const int64_t maskStart = reader.GetPosition();
      if (maskStart + mask > end) RaiseFailure(kDamagedFileError, 0);
      if (mask > 0) {
        // A block of 1 to 13 bytes is refused. A longer one has its first 14 bytes read and the
        // rest skipped by the seek below.
        if (mask < kMaskInformationBytes) RaiseFailure(kDamagedFileError, 0);
        ReadMaskInformation(reader);
      }
      Seek(reader, maskStart + mask);
    }
  }
  if (reader.GetPosition() > end) RaiseFailure(kDamagedFileError, 0);
  Seek(reader, end);
}

void TNativeFormat::ReadLayerRecords(TStreamReader& reader, int64_t end) {
  Need(reader, end, 2);
  // Held in 32 bits so that the negation below also works for -32768. A count of 0 returns before
  // any channels are set up.
  int32_t count = reader.ReadShort();
  if (count == 0) return;
  int32_t channels = fileChannels_;
  if (count < 0) {
    SetMergedHasTransparency(true);
    count = -count;
    // The merged transparency takes up one of the file's channels but is not a channel of the
    // document. With 4 file channels and a count of -2, there are two layers and 3 document
    // channels.
    channels = std::max(fileChannels_ - 1, 1);
  }
  SetUpChannels(channels, true);
  for (int32_t n = 0; n < count; ++n) ReadLayerRecord(reader, int16_t(n), end);
}

void TNativeFormat::ReadLayerRecord(TStreamReader& reader, int16_t index, int64_t end) {
  TImageDocument* document = ImageDocument();
  LayerRecord record;
  // The rectangle's 16 bytes and the channel count's 2.
  Need(reader, end, 18);
  record.rect = ReadBoundedRect(reader);
  // Stands in when the mask data is missing or too short to hold a rectangle of its own.
  record.maskRect = record.rect;
  const int16_t channelCount = reader.ReadShort();
  if (channelCount < 0) RaiseFailure(kDamagedFileError, 0);
  // 6 bytes per channel, then signature, key, four single bytes and the extra length, 16 in all.
  // Checking before the loop stops an inflated count before the channel list grows.
  Need(reader, end, 6 * int64_t(channelCount) + 16);
  for (int16_t c = 0; c < channelCount; ++c) {
    LayerChannel channel;
    channel.id = reader.ReadShort();
    channel.length = reader.ReadLong();
    // A negative length would put the channel's end before its start in ReadLayerChannels.
    if (channel.length < 0) RaiseFailure(kDamagedFileError, 0);
    if (channel.id == kTransparencyId) record.hasTransparency = true;
    if (channel.id == kMaskId) record.hasMask = true;
    record.channels.push_back(channel);
  }
  const FourCharCode signature = FourCharCode(reader.ReadLong());
  const FourCharCode key = FourCharCode(reader.ReadLong());
  // A wrong signature, an unknown key and a mode that IsLayerBlendMode turns down all end the same
  // way: one warning, and the layer becomes normal instead of the file failing.
  int16_t mode = signature == kBlendSignature ? BlendModeOfKey(key) : -1;
  if (mode < 0 || !IsLayerBlendMode(mode)) {
    WarnOnce(warnedBlendMode_, kUnknownBlendModeAlert);
    mode = kBlendNormal;
  }
  const uint8_t opacity = reader.ReadByte();
  const bool clipped = reader.ReadByte() == 1;
  const uint8_t flags = reader.ReadByte();
  reader.Skip(1);

  SheetOptions options;
  // Affects only the default name: an opaque, normal bottom layer without transparency or mask is
  // named as a background. A stored name replaces it further down.
  const bool background = index == 0 && !record.hasTransparency && !record.hasMask && mode == kBlendNormal &&
                          opacity == 255;
  MakeDefaultLayerName(options, index, background);
  uint8_t maskFlags = 0;
  // The extra data: mask data, blend-if ranges, name.
  const int64_t extra = ReadLength(reader);
  const int64_t extraStart = reader.GetPosition();
  const int64_t extraEnd = extraStart + extra;
  if (extraEnd > end) RaiseFailure(kDamagedFileError, 0);
  if (extra > 3) {
    const int64_t maskLength = ReadLength(reader);
    const int64_t maskStart = reader.GetPosition();
    if (maskStart + maskLength > extraEnd) RaiseFailure(kDamagedFileError, 0);
    // Each field is read only if the stored length reaches it: 16 bytes give the rectangle, 17
    // also the colour, 18 also the flags. The seek then steps over the rest, such as the last 2
    // bytes of a 20-byte block.
    if (maskLength > 15) record.maskRect = ReadBoundedRect(reader);
    if (maskLength > 16) record.defaultColour = reader.ReadByte();
    if (maskLength > 17) maskFlags = reader.ReadByte();
    Seek(reader, maskStart + maskLength);
    if (extraEnd - reader.GetPosition() > 3) {
      const int64_t rangeLength = ReadLength(reader);
      const int64_t rangeStart = reader.GetPosition();
      const int64_t rangeEnd = rangeStart + rangeLength;
      if (rangeEnd > extraEnd) RaiseFailure(kDamagedFileError, 0);
      for (int16_t slot : kStoredRangeOrder) {
        // A shorter block fills just the first stored slots. 12 bytes set slots 8, 9 and 0, and
        // the others keep the values SheetOptions started with.
        if (rangeEnd - reader.GetPosition() < 4) break;
        BlendIfRange& range = options.ranges[size_t(slot)];
        range.blackLow = reader.ReadByte();
        range.blackHigh = reader.ReadByte();
        range.whiteLow = reader.ReadByte();
        range.whiteHigh = reader.ReadByte();
      }
      Seek(reader, rangeEnd);
    }
    if (reader.GetPosition() < extraEnd) {
      const int64_t left = extraEnd - reader.GetPosition();
      const uint8_t length = reader.ReadByte();
      // The remainder includes the length byte, so equality is already too long: with 6 bytes
      // left, a name of 5 fits and one of 6 fails.
      if (length >= left) RaiseFailure(kDamagedFileError, 0);
      std::string name(length, '\0');
      reader.ReadBytes(length, name.data());
      // An empty stored name leaves the default name in place.
      if (length > 0) options.SetName(CountedString(std::string_view(name).substr(0, kLayerNameLimit)));
    }
  }
  if (reader.GetPosition() > extraEnd) RaiseFailure(kDamagedFileError, 0);
  Seek(reader, extraEnd);

  options.blendMode = mode;
  options.opacity = opacity;
  NewSheetFromOptions(record.layer, *document, options, record.hasTransparency, false, record.hasMask);
  TSheet& layer = *record.layer;
  layer.visible = (flags & 2) == 0;
  layer.protectTransparency = (flags & 1) != 0;
  layer.maskLinked = (maskFlags & 1) == 0;
  layer.maskDisabled = (maskFlags & 2) != 0;
  layer.maskInverted = (maskFlags & 4) != 0;
  // A layer reaching beyond the canvas keeps the part outside in saved planes.
  const LongRect& bounds = document->BoundsRef();
  if (!record.rect.IsEmpty() && !bounds.ContainsRect(record.rect)) layer.AllocateSavedPlanes(record.rect);
  if (record.hasMask && !record.maskRect.IsEmpty() && !bounds.ContainsRect(record.maskRect))
    layer.AllocateSavedMask(record.maskRect);
  // Channel data covers only the stored rectangles, and a record may lack channels. Filling first
  // gives the rest defined contents: white colours, full transparency and the mask's default
  // colour. This has to happen before ReadLayerChannels.
  for (int16_t kind : {kLivePlanes, kSavedPlanes}) {
    for (int16_t c = 0; c < 4; ++c) FillIfAny(layer.GetColorRef(c, kind), 255);
    FillIfAny(layer.GetTransparencyRef(kind), 0);
    FillIfAny(layer.GetLayerMaskRef(kind), record.defaultColour);
  }
  // Records arrive from index 0 upward, so each insertion goes on top of the layers already read.
  // It must come before the move below, which empties the record.
  document->GetLayeredImage()->InsertLayer(index, record.layer, clipped ? 1 : 0);
  layers_.push_back(std::move(record));
}

void TNativeFormat::ReadLayerChannels(TStreamReader& reader, int64_t end) {
  const int32_t count = int32_t(layers_.size());
  for (int32_t n = 0; n < count; ++n) {
    UpdateProgress(n, count);
    const LayerRecord& record = layers_[size_t(n)];
    TSheet& layer = *record.layer;
    for (const LayerChannel& channel : record.channels) {
      const int64_t start = reader.GetPosition();
      // The stored length, not the amount read, decides where the next channel starts, so one
      // skipped channel does not shift those after it.
      const int64_t channelEnd = start + channel.length;
      if (channelEnd > end) RaiseFailure(kDamagedFileError, 0);
      const LongRect& rect = channel.id == kMaskId ? record.maskRect : record.rect;
      // Ids outside the range from the mask id to kMaxStoredChannels - 1 never reach
      // GetChannelRef; they give an empty plane, and the data is skipped.
      const PlaneRef plane = channel.id < kMaskId || channel.id >= kMaxStoredChannels
                                 ? PlaneRef()
                                 : layer.GetChannelRef(channel.id, kSavedIfAny);
      if (channel.id < kMaskId) WarnOnce(warnedChannelId_, kBadChannelIdAlert);
      if (channel.id >= kMaxStoredChannels) WarnOnce(warnedChannels_, kTooManyChannelsAlert);
      if (!plane || rect.IsEmpty()) {
        Seek(reader, channelEnd);
        continue;
      }
      Need(reader, channelEnd, 2);
      const int16_t compression = reader.ReadShort();
      if (compression != 0 && compression != 1) RaiseFailure(kDamagedFileError, 0);
      std::vector<uint16_t> counts;
      if (compression == 1) {
        // A rectangle of 300 rows needs 600 bytes of counts, checked against this channel's own
        // end and not just the section's.
        Need(reader, channelEnd, 2 * int64_t(rect.bottom - rect.top));
        counts = ReadRowCounts(reader, rect.bottom - rect.top);
      }
      ReadPlaneRows(reader, plane.Get(), rect, plane->Depth(), counts.empty() ? nullptr : counts.data(), damaged_);
      if (reader.GetPosition() > channelEnd) RaiseFailure(kDamagedFileError, 0);
      const PlaneRef& live = layer.GetChannelRef(channel.id, kLivePlanes);
      // If the rows went into a saved plane, the live plane still lacks them, so the shared part
      // is copied across. Without a saved plane both are the same object and nothing is copied.
      if (live && live.Get() != plane.Get()) plane->CopyOverlapTo(live, rect, false);
      Seek(reader, channelEnd);
    }
    // Waits for the layer's last channel, because the file may list colours and transparency in
    // any order.
    layer.WhitenTransparentAreas();
  }
}

void TNativeFormat::ReadMaskInformation(TStreamReader& reader) {
  TImageDocument* document = ImageDocument();
  TColorValue colour;
  // Relies on the caller having checked for 14 bytes: 10 of colour, 2 of opacity, the kind and a
  // filler.
  colour.Read(reader);
  const int16_t opacity = reader.ReadShort();
  const uint8_t stored = reader.ReadByte();
  reader.Skip(1);
  document->SetMaskSlotColor(colour, opacity);
  // With this kind, the inversion flags read from the layer records stand. Any other value
  // overrides them for every layer: 0 makes all masks inverted, anything else makes none inverted.
  if (stored == kMaskInformationKind) return;
  const uint8_t kind = stored == 0 ? 0 : 1;
  for (const LayerRecord& record : layers_) record.layer->maskInverted = kind == 0;
}

void TNativeFormat::ReadVersion2Section(TStreamReader& reader) {
  TImageDocument* document = ImageDocument();
  if (!document->CheckLimits()) RaiseFailure(kDamagedFileError, 0);
  struct Version2Layer {
    BlendMode mode = kBlendNormal;
    uint8_t opacity = 255;
    bool transparency = false;
    LongRect rect;
    SheetRef layer;
  };
  std::vector<Version2Layer> layers;
  RequireBytes(reader, 4);
  const int64_t length = ReadLength(reader);
  const int64_t start = reader.GetPosition();
  RequireBytes(reader, length);
  const int64_t end = start + length;
  // Stays 0 for an empty section too, which selects the path for a file without layers.
  int64_t information = 0;
  if (length != 0) {
    Need(reader, end, 4);
    information = ReadLength(reader);
  }
  const ImageMode imageMode = document->Mode();
  const LongRect bounds = document->BoundsRef();
  if (information != 0) {
    if (imageMode == kModeBitmap || imageMode == kModeIndexed || imageMode == kModeMultichannel)
      RaiseFailure(kDamagedFileError, 0);
    const int64_t informationEnd = reader.GetPosition() + information;
    if (informationEnd > end) RaiseFailure(kDamagedFileError, 0);
    Need(reader, informationEnd, 2);
    const int16_t count = reader.ReadShort();
    if (count < 1 || count > kMaxVersion2Layers) RaiseFailure(kDamagedFileError, 0);
    // Every layer must name exactly the document's composite channels; the planes are later laid
    // out on that assumption.
    const ChannelMaskBits composite = ChannelMask(document->CompositeChannel());
    for (int16_t n = 0; n < count; ++n) {
      // Kind 2, opacity 2, channel mask 4, rectangle 16 and 4 skipped bytes.
      Need(reader, informationEnd, 28);
      Version2Layer layer;
      const int16_t kind = reader.ReadShort();
      if (kind < 0 || kind > 15) RaiseFailure(kDamagedFileError, 0);
      layer.mode = kVersion2Kinds[kind].mode;
      layer.transparency = kVersion2Kinds[kind].transparency;
      const int16_t opacity = reader.ReadShort();
      if (opacity < 0 || opacity > 255) RaiseFailure(kDamagedFileError, 0);
      layer.opacity = uint8_t(opacity);
      if (ChannelMaskBits(reader.ReadLong()) != composite) RaiseFailure(kDamagedFileError, 0);
      layer.rect = ReadBoundedRect(reader);
      reader.Skip(4);
      layers.push_back(layer);
    }
    // The rows of version 2 lie after the section, not inside it, so reading goes on from its end.
    Seek(reader, end);
  } else {
    Seek(reader, end);
    // A file without layers gets one entry covering the canvas, so the loop below can read both
    // forms. Its sheet stays empty, which is why sheet access below depends on layered.
    layers.push_back({kBlendNormal, 255, false, bounds, SheetRef()});
  }
  const bool layered = information != 0;
  // The bottom layer's transparency is counted among the stored channels but belongs to its sheet,
  // so it is taken off before channels are allocated.
  if (layers[0].transparency)
    document->SetChannelCount(int16_t(document->GetStoredChannelCount() - 1));
  if (document->GetStoredChannelCount() < std::max<int16_t>(document->ColorChannelCount(), 1) ||
      !document->CheckLimits())
    RaiseFailure(kDamagedFileError, 0);
  {
    // The file must hold every layer's rows before the image is reserved.
    const int16_t depth = document->Depth();
    const int64_t colours = document->ColorChannelCount(), channels = document->GetStoredChannelCount();
    int64_t least = 0;
    for (size_t n = 0; n < layers.size(); ++n) {
      const LongRect& rect = layered ? layers[n].rect : bounds;
      // A layer stores its colours and perhaps transparency; an image without layers stores all
      // its channels. The bottom layer also carries the channels beyond the colours, at canvas
      // size, which are added below.
      const int64_t planes = (layered ? colours : channels) + (layered && layers[n].transparency ? 1 : 0);
      least += 2 + planes * NativeLeastSize(rect, depth);
      if (layered && n == 0) least += (channels - colours) * NativeLeastSize(bounds, depth);
    }
    RequireBytes(reader, least);
  }
  document->AllocateChannels(false, layered);
  channelsReady_ = true;
  const int16_t colours = document->ColorChannelCount();
  const int16_t channels = document->GetStoredChannelCount();
  TLayeredImage& image = *document->GetLayeredImage();
  if (layered) {
    for (int16_t n = 0; n < int16_t(layers.size()); ++n) {
      Version2Layer& layer = layers[size_t(n)];
      // Only a plain bottom layer goes without a transparency channel. Any other layer gets one,
      // even if the file holds none for it.
      const bool plain = n == 0 && layer.mode == kBlendNormal && layer.opacity == 255 && !layer.transparency;
      SheetOptions options;
      MakeDefaultLayerName(options, n, plain);
      options.blendMode = layer.mode;
      options.opacity = layer.opacity;
      NewSheetFromOptions(layer.layer, *document, options, !plain, false, false);
      image.InsertLayer(n, layer.layer, 0);
      if (!layer.rect.IsEmpty() && !bounds.ContainsRect(layer.rect)) layer.layer->AllocateSavedPlanes(layer.rect);
    }
  }
  const int16_t depth = document->Depth();
  for (int16_t n = 0; n < int16_t(layers.size()); ++n) {
    UpdateProgress(n, int32_t(layers.size()));
    Version2Layer& layer = layers[size_t(n)];
    // The planes in slot order, each with its rectangle.
    std::vector<std::pair<PlaneRef, LongRect>> planes;
    for (int16_t c = 0; c < (layered ? colours : channels); ++c)
      planes.emplace_back(layered ? layer.layer->GetColorRef(c, kSavedIfAny) : document->GetChannelRef(c),
                          layered ? layer.rect : bounds);
    if (layered && n == 0)
      for (int16_t c = colours; c < channels; ++c) planes.emplace_back(document->GetChannelRef(c), bounds);
    if (layered && layer.transparency) {
      planes.emplace_back(layer.layer->GetTransparencyRef(kSavedIfAny), layer.rect);
    } else if (layered && layer.layer->HasTransparency()) {
      // The layer has a channel the file did not supply, so it is made up here: opaque inside the
      // layer's rectangle, cut to the canvas, and transparent elsewhere.
      const PlaneRef& transparency = layer.layer->GetTransparencyRef(kLivePlanes);
      transparency->FillAll(0);
      transparency->FillRect(layer.rect.Intersect(bounds), 255);
    }
    // Each layer's data starts at an even position, so an odd one means a filler byte to step
    // over.
    if (reader.GetPosition() % 2 != 0) reader.Skip(1);
    RequireBytes(reader, 2);
    const int16_t compression = reader.ReadShort();
    if (compression != 0 && compression != 1) RaiseFailure(kDamagedFileError, 0);
    if (compression == 1 && depth == 16) RaiseFailure(kDamagedFileError, 0);
    std::vector<uint16_t> counts;
    if (compression == 1) {
      int64_t rows = 0;
      // One count table serves all planes of the layer: four planes of 100 rows make 400 counts.
      // Empty rectangles have none, and the pointer advance below must follow the same rule or
      // later planes would use the wrong counts.
      for (const auto& [plane, rect] : planes) rows += rect.IsEmpty() ? 0 : rect.bottom - rect.top;
      counts = ReadRowCounts(reader, rows);
    }
    const uint16_t* at = counts.data();
    for (const auto& [plane, rect] : planes) {
      ReadPlaneRows(reader, plane.Get(), rect, plane ? plane->Depth() : depth, counts.empty() ? nullptr : at,
                    damaged_);
      if (!counts.empty() && !rect.IsEmpty()) at += rect.bottom - rect.top;
    }
    if (layered) {
      TSheet& sheet = *layer.layer;
      // Starts at -1 to include the transparency along with the colours.
      for (int16_t c = -1; c < colours; ++c) {
        const PlaneRef& saved = sheet.GetChannelRef(c, kSavedIfAny);
        const PlaneRef& live = sheet.GetChannelRef(c, kLivePlanes);
        if (saved && live && saved.Get() != live.Get()) saved->CopyOverlapTo(live, layer.rect, false);
      }
      sheet.WhitenTransparentAreas();
    }
  }
  // The version-2 layer data is the document's now.
}
