/*
 * Converts single image-resource blocks between their stored bytes and the document's settings.
 * The functions keep no state: each works from the stream's current position, and the caller finds
 * the block, sets the byte order and passes the length or the layer count where one is needed.
 * Readers mend or ignore many odd values, by clamping, defaults or an empty optional, so that a
 * file still opens; a bad layer clipping value raises the damaged-file error instead. Writers
 * store values as given, so limits applied on reading are not applied on writing.
 */
#include "formats/ImageResourceBlocks.h"

#include <algorithm>
#include <string_view>

#include "formats/FormatErrors.h"
#include "formats/ImageResourceSection.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/document/FileInfo.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

namespace {

// A block 10000 with this version is read for flag 8 only; the writer here stores version 1.
constexpr int16_t kNoBleedVersion = 121;

// Bytes up to a fixed end position. It turns negative when the last item ran past the end, so
// callers test for more than 0, not for unequal to 0.
int64_t Left(TStreamReader& reader, int64_t end) { return end - reader.GetPosition(); }

// The whole string is consumed even when it is cut, so the next one starts at the right place: a
// name of 40 moves the stream by 41 bytes and keeps 31 characters. The buffer holds the length
// byte and the longest possible 255 characters.
CountedString ReadName(TStreamReader& reader) {
  uint8_t buffer[257] = {};
  reader.ReadPString(buffer, 0);
  const size_t length = std::min<size_t>(buffer[0], kStoredNameLimit);
  return CountedString(std::string_view(reinterpret_cast<const char*>(buffer + 1), length));
}

// Opacity, kind and the skipped pad byte take 4 of the record's 14 bytes, the colour the other 10.
// An opacity of 0 becomes 1 and one of 250 becomes 100.
void ReadDisplayRecord(TStreamReader& reader, ChannelDisplay& record) {
  record.color.Read(reader);
  record.opacity = std::clamp<int16_t>(reader.ReadShort(), 1, 100);
  const uint8_t kind = reader.ReadByte();
  record.kind = kind == 0 ? 0 : 1;
  reader.Skip(1);
}

}  // namespace

// Each pass writes 4 + 2 + 2 bytes, one for each direction, which makes the 16 of
// kResolutionBlockSize.
void WriteResolutionBlock(TStreamWriter& writer, const ResolutionSetting& setting,
                          int16_t displayUnit) {
  for (int i = 0; i < 2; ++i) {
    writer.WriteLong(setting.resolution);
    writer.WriteShort(setting.unit);
    writer.WriteShort(displayUnit);
  }
}

// Reads just the first direction's resolution and unit; the display unit and the second direction
// stay unread in the stream.
ResolutionSetting ReadResolutionBlock(TStreamReader& reader) {
  ResolutionSetting setting;
  const Fixed resolution = reader.ReadLong();
  const int16_t unit = reader.ReadShort();
  // The comparison is on the raw 16.16 number, so zero and negative values are replaced while one
  // half, stored as 32768, is kept.
  setting.resolution = resolution < 1 ? kUnknownResolutionDefault : resolution;
  setting.unit = unit == kPixelsPerInch || unit == kPixelsPerCentimetre ? unit : kPixelsPerInch;
  return setting;
}

void WriteChannelNamesBlock(TStreamWriter& writer, std::span<const CountedString> names) {
  for (const CountedString& name : names) writer.WritePString(name.View(), 0);
}

// Stops at `count` names or at the end of the data, whichever comes first, so the result can be
// shorter than `count` and callers must not index it by channel unchecked.
std::vector<CountedString> ReadChannelNamesBlock(TStreamReader& reader, int32_t length,
                                                 bool skipFirst, size_t count) {
  const int64_t end = int64_t(reader.GetPosition()) + length;
  // The skipped name does not count towards `count`.
  if (skipFirst && Left(reader, end) > 0) ReadName(reader);
  std::vector<CountedString> names;
  while (names.size() < count && Left(reader, end) > 0) names.push_back(ReadName(reader));
  return names;
}

void WriteChannelDisplayBlock(TStreamWriter& writer, std::span<const ChannelDisplay> records) {
  for (const ChannelDisplay& record : records) {
    record.color.Write(writer);
    writer.WriteShort(record.opacity);
    writer.WriteByte(record.kind);
    writer.WriteByte(0);
  }
}

// Stops like the channel names do; a skipped first record is passed over by its fixed size without
// being checked.
std::vector<ChannelDisplay> ReadChannelDisplayBlock(TStreamReader& reader, int32_t length,
                                                    bool skipFirst, size_t count) {
  const int64_t end = int64_t(reader.GetPosition()) + length;
  if (skipFirst && Left(reader, end) > 0) reader.Skip(kChannelDisplayRecordSize);
  std::vector<ChannelDisplay> records;
  while (records.size() < count && Left(reader, end) > 0) {
    ChannelDisplay record;
    ReadDisplayRecord(reader, record);
    records.push_back(record);
  }
  return records;
}

void WriteBorderBlock(TStreamWriter& writer, const WidthSetting& border) {
  writer.WriteLong(border.width);
  writer.WriteShort(border.unit);
}

// The width is always replaced. A unit outside 1 to 3 leaves the caller's earlier unit standing,
// so the setting should hold a sensible one beforehand.
void ReadBorderBlock(TStreamReader& reader, WidthSetting& border) {
  border.width = reader.ReadLong();
  const int16_t unit = reader.ReadShort();
  if (unit >= 1 && unit <= 3) border.unit = unit;
}

void WritePrintFlagsBlock(TStreamWriter& writer, const PrintFlags& flags) {
  for (size_t i = 1; i <= 7; ++i) writer.WriteBoolean(flags[i]);
  writer.WriteBoolean(flags[0]);
}

// Flags the block does not reach keep the caller's values: 7 bytes set flags 1 to 7 and leave flag
// 0, and flag 8 is not touched here.
void ReadPrintFlagsBlock(TStreamReader& reader, int32_t length, PrintFlags& flags) {
  if (length <= 6) return;
  for (size_t i = 1; i <= 7; ++i) flags[i] = reader.ReadBoolean() != 0;
  if (length > 7) flags[0] = reader.ReadBoolean() != 0;
}

// Version 2, flag 1, pad 1, width 4 and unit 2 bytes add up to kPrintFlagsAndBleedBlockSize.
void WritePrintFlagsAndBleedBlock(TStreamWriter& writer, const PrintFlags& flags,
                                  const WidthSetting& bleed) {
  writer.WriteShort(1);
  writer.WriteBoolean(flags[8]);
  writer.WriteByte(0);
  writer.WriteLong(bleed.width);
  writer.WriteShort(bleed.unit);
}

void ReadPrintFlagsAndBleedBlock(TStreamReader& reader, int32_t length, PrintFlags& flags,
                                 WidthSetting& bleed) {
  if (length <= 2) return;
  const int16_t version = reader.ReadShort();
  flags[8] = reader.ReadBoolean() != 0;
  // Flag 8 is already taken at this point; only the bleed is left as the caller had it.
  if (version == kNoBleedVersion || length <= 9) return;
  // Passes the pad byte after the flag. The remaining 6 bytes have the border block's layout, so
  // its reader and its unit rule serve here too.
  reader.Skip(1);
  ReadBorderBlock(reader, bleed);
}

void WriteGrayRangeBlock(TStreamWriter& writer, const TGrayRange& range) {
  writer.WriteByte(range.low);
  writer.WriteByte(range.high);
}

std::optional<TGrayRange> ReadGrayRangeBlock(TStreamReader& reader) {
  const uint8_t black = reader.ReadByte();
  const uint8_t white = reader.ReadByte();
  // As a signed byte, 128 to 255 is negative, so black must be 0 to 127 and white 128 to 255; an
  // accepted range thus has black below white. 10 and 245 pass, 128 and 255 do not.
  if (int8_t(black) < 0 || white < 128) return std::nullopt;
  return TGrayRange{black, white};
}

void WriteQuickMaskBlock(TStreamWriter& writer, const QuickMaskSetting& setting) {
  writer.WriteShort(setting.channel);
  writer.WriteBoolean(setting.kind);
}

QuickMaskSetting ReadQuickMaskBlock(TStreamReader& reader, int32_t length) {
  QuickMaskSetting setting;
  setting.channel = reader.ReadShort();
  setting.kind = length > 2 && reader.ReadBoolean() != 0;
  return setting;
}

// Reads exactly one name per layer and is given no length, so the caller's layer count must match
// what the block holds.
std::vector<CountedString> ReadLayerNamesBlock(TStreamReader& reader, size_t layers) {
  std::vector<CountedString> names;
  for (size_t i = 0; i < layers; ++i) names.push_back(ReadName(reader));
  return names;
}

void WriteCurrentLayerBlock(TStreamWriter& writer, int16_t index) { writer.WriteShort(index); }

CurrentLayerSetting ReadCurrentLayerBlock(TStreamReader& reader, int32_t length, size_t layers) {
  CurrentLayerSetting setting;
  setting.index = reader.ReadShort();
  // One byte follows per layer: with 3 layers the block takes 2 + 3 bytes.
  if (length > 2)
    for (size_t i = 0; i < layers; ++i) setting.visible.push_back(reader.ReadBoolean() != 0);
  return setting;
}

void WriteLayerGroupsBlock(TStreamWriter& writer, std::span<const int16_t> groups) {
  for (int16_t group : groups) writer.WriteShort(group);
}

std::vector<int16_t> ReadLayerGroupsBlock(TStreamReader& reader, size_t layers) {
  std::vector<int16_t> groups;
  for (size_t i = 0; i < layers; ++i) groups.push_back(reader.ReadShort());
  return groups;
}

std::vector<bool> ReadLayerClippingBlock(TStreamReader& reader, size_t layers) {
  std::vector<bool> clipped;
  for (size_t i = 0; i < layers; ++i) {
    const int16_t value = reader.ReadShort();
    if (value < 0 || value > 1) RaiseFailure(kDamagedFileError, 0);
    clipped.push_back(value == 1);
  }
  return clipped;
}

std::vector<uint8_t> ReadCaptionBlock(TStreamReader& reader) {
  uint8_t text[257];
  reader.ReadPString(text, 0);
  // Copies only the counted characters, so the unset rest of the buffer is not used; a count of 0
  // gives an empty caption.
  return std::vector<uint8_t>(text + 1, text + 1 + text[0]);
}

std::optional<std::vector<uint8_t>> ReadCaptionTextBlock(TStreamReader& reader, int32_t length) {
  if (length < 1 || length > kLongestCaptionText) return std::nullopt;
  // A block of 5000 bytes gives a caption of 2000, and the other 3000 stay unread in the stream.
  std::vector<uint8_t> caption(size_t(std::min(length, kCaptionTextKept)));
  reader.ReadBytes(int32_t(caption.size()), caption.data());
  return caption;
}

std::vector<uint8_t> FileInfoBytes(const TFileInfo& record) {
  ResourceData data = NewResourceData(0);
  {
    StreamWriterHolder writer(NewHandleWriteStream(data.get()));
    record.WriteIPTC(*writer);
    // Flushing comes before asking for the length, and the stream is closed before its handle is
    // resized. The handle is then set to exactly the bytes written, since its full size is what
    // gets copied out below.
    writer->Flush();
    const int32_t length = writer->GetLength();
    writer.Close();
    SetMemoryHandleSize(data.get(), length);
  }
  const std::span<const uint8_t> bytes = ResourceBytes(data);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int32_t ThumbnailRowBytes(int32_t width) {
  // Rounds the row's bits up to whole 32-bit units: width 5 has 120 bits, (120 + 31) / 32 is 4,
  // and 4 units are 16 bytes for 15 of pixels. The 64-bit product keeps a large width from
  // overflowing.
  return int32_t((int64_t(width) * 24 + 31) / 32 * 4);
}

// Four longs and two shorts make the 20-byte header. The row bytes and pixels are stored as given,
// so they must already agree, or the reader below will reject the block.
void WriteThumbnailBlock(TStreamWriter& writer, const ThumbnailPixels& thumbnail) {
  writer.WriteLong(thumbnail.width);
  writer.WriteLong(thumbnail.height);
  writer.WriteLong(thumbnail.rowBytes);
  writer.WriteLong(int32_t(thumbnail.pixels.size()));
  writer.WriteShort(24);
  writer.WriteShort(1);
  writer.WriteBytes(int32_t(thumbnail.pixels.size()), thumbnail.pixels.data());
}

std::optional<ThumbnailPixels> ReadThumbnailBlock(TStreamReader& reader, int32_t length) {
  if (length < kThumbnailHeaderSize) return std::nullopt;
  ThumbnailPixels thumbnail;
  thumbnail.width = reader.ReadLong();
  thumbnail.height = reader.ReadLong();
  thumbnail.rowBytes = reader.ReadLong();
  const int32_t count = reader.ReadLong();
  const int16_t bits = reader.ReadShort();
  const int16_t planes = reader.ReadShort();
  if (planes != 1 || bits != 24 || thumbnail.width <= 0 || thumbnail.height <= 0) return std::nullopt;
  // The same rounding as ThumbnailRowBytes, but compared in 64 bits so that a huge width from the
  // file cannot match by truncation.
  if (int64_t(thumbnail.rowBytes) != (int64_t(thumbnail.width) * 24 + 31) / 32 * 4) return std::nullopt;
  if (int64_t(count) != int64_t(thumbnail.height) * thumbnail.rowBytes) return std::nullopt;
  // A 5 by 2 thumbnail needs 16 bytes a row and a count of 32, so the block must be at least 52
  // bytes long. Extra bytes after the pixels are accepted and left unread.
  if (count > length - kThumbnailHeaderSize) return std::nullopt;
  thumbnail.pixels.resize(size_t(count));
  reader.ReadBytes(count, thumbnail.pixels.data());
  return thumbnail;
}
