#pragma once
// The data of the image-resource blocks the program reads and writes, block
// by block: each reader takes a stream over one block's data (big-endian) and
// its length, and applies the rules of reading that block; each writer
// writes the data as the program stores it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/ColorValue.h"
#include "color/GrayRange.h"
#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"

class TFileInfo;
class TStreamReader;
class TStreamWriter;

// Block ids.
enum ImageResourceId : int16_t {
  kPrintRecordResource = 1001,
  kResolutionResource = 1005,
  kChannelNamesResource = 1006,
  kChannelDisplayResource = 1007,
  kCaptionResource = 1008,
  kBorderResource = 1009,
  kBackgroundColorResource = 1010,
  kPrintFlagsResource = 1011,
  kGrayScreenResource = 1012,
  kColorScreensResource = 1013,
  kDuotoneScreensResource = 1014,
  kGrayRangeResource = 1019,
  kCaptionTextResource = 1020,
  kQuickMaskResource = 1022,
  kLayerNamesResource = 1023,
  kCurrentLayerResource = 1024,
  kLayerGroupsResource = 1026,
  kLayerClippingResource = 1027,
  kFileInfoResource = 1028,
  kThumbnailResource = 1031,
  kPrintFlagsAndBleedResource = 10000,
};

// Names of channels and layers are cut to this many characters.
constexpr int kStoredNameLimit = 31;
// Units of resolution: 1 pixels per inch, 2 pixels per centimetre.
constexpr int16_t kPixelsPerInch = 1;
constexpr int16_t kPixelsPerCentimetre = 2;
// What a resolution below 1 reads as: 72 pixels per inch.
constexpr Fixed kUnknownResolutionDefault = 72 << 16;

// 1005: one resolution for both directions and its unit; the block also
// holds the unit widths and heights are shown in (2 centimetres, 1 inches).
struct ResolutionSetting {
  Fixed resolution = kUnknownResolutionDefault;
  int16_t unit = kPixelsPerInch;
};
constexpr int32_t kResolutionBlockSize = 16;
void WriteResolutionBlock(TStreamWriter& writer, const ResolutionSetting& setting,
                          int16_t displayUnit);
// A resolution below 1 reads as 72 pixels per inch, a unit other than 1 or 2
// as 1.
ResolutionSetting ReadResolutionBlock(TStreamReader& reader);

// 1006: channel names, counted strings one after another.
void WriteChannelNamesBlock(TStreamWriter& writer, std::span<const CountedString> names);
// The names of at most `count` channels, as far as the data reaches, cut to
// 31 characters; with skipFirst the first name stored is passed over (the
// merged transparency's).
std::vector<CountedString> ReadChannelNamesBlock(TStreamReader& reader, int32_t length,
                                                 bool skipFirst, size_t count);

// 1007: how a channel is shown: colour, opacity in percent, kind (0 or 1).
struct ChannelDisplay {
  TColorValue color;
  int16_t opacity = 50;
  uint8_t kind = 0;
};
constexpr int32_t kChannelDisplayRecordSize = 14;
void WriteChannelDisplayBlock(TStreamWriter& writer, std::span<const ChannelDisplay> records);
// As the names: opacity clamped to 1..100, a kind other than 0 or 1 reads as
// 1; a colour space the colour value refuses fails the read.
std::vector<ChannelDisplay> ReadChannelDisplayBlock(TStreamReader& reader, int32_t length,
                                                    bool skipFirst, size_t count);

// 1009 and the bleed of 10000: a width in 16.16 and its unit (1 to 3).
struct WidthSetting {
  Fixed width = 0;
  int16_t unit = 1;
};
constexpr int32_t kBorderBlockSize = 6;
void WriteBorderBlock(TStreamWriter& writer, const WidthSetting& border);
// The unit replaces the setting's only when it is 1 to 3.
void ReadBorderBlock(TStreamReader& reader, WidthSetting& border);

// 1011 and 10000: the document's nine print flags (0 to 8). Block 1011 holds
// flags 1 to 7 and then flag 0; flag 8 travels in block 10000 with the bleed.
using PrintFlags = std::array<bool, 9>;
constexpr int32_t kPrintFlagsBlockSize = 8;
constexpr int32_t kPrintFlagsAndBleedBlockSize = 10;
void WritePrintFlagsBlock(TStreamWriter& writer, const PrintFlags& flags);
// Nothing unless the block is longer than 6 bytes; flag 0 only when longer
// than 7.
void ReadPrintFlagsBlock(TStreamReader& reader, int32_t length, PrintFlags& flags);
void WritePrintFlagsAndBleedBlock(TStreamWriter& writer, const PrintFlags& flags,
                                  const WidthSetting& bleed);
// Nothing unless longer than 2 bytes; the bleed only when the version is not
// 121 and the block is longer than 9 bytes.
void ReadPrintFlagsAndBleedBlock(TStreamReader& reader, int32_t length, PrintFlags& flags,
                                 WidthSetting& bleed);

// 1019: black and white of the gray range.
void WriteGrayRangeBlock(TStreamWriter& writer, const TGrayRange& range);
// The range when its black (signed) is 0 or more and its white 128 or more.
std::optional<TGrayRange> ReadGrayRangeBlock(TStreamReader& reader);

// 1022: the quick mask's channel and kind.
struct QuickMaskSetting {
  int16_t channel = 0;
  bool kind = false;
};
void WriteQuickMaskBlock(TStreamWriter& writer, const QuickMaskSetting& setting);
// The kind is 0 when the block holds only the channel.
QuickMaskSetting ReadQuickMaskBlock(TStreamReader& reader, int32_t length);

// 1023, 1024, 1026 and 1027: the state of a document's N layers.
// Counted names, cut to 31 characters.
std::vector<CountedString> ReadLayerNamesBlock(TStreamReader& reader, size_t layers);
struct CurrentLayerSetting {
  int16_t index = 0;
  std::vector<bool> visible;  // empty when the block holds only the index
};
void WriteCurrentLayerBlock(TStreamWriter& writer, int16_t index);
CurrentLayerSetting ReadCurrentLayerBlock(TStreamReader& reader, int32_t length, size_t layers);
void WriteLayerGroupsBlock(TStreamWriter& writer, std::span<const int16_t> groups);
std::vector<int16_t> ReadLayerGroupsBlock(TStreamReader& reader, size_t layers);
// One value per layer, 1 clipped to the layer below, 0 not; others fail
// with 40486.
std::vector<bool> ReadLayerClippingBlock(TStreamReader& reader, size_t layers);

// 1008 and 1020: a caption as one counted string, or as raw characters.
// 1020 is taken when it holds 1 to 32767 bytes, and cut to 2000.
constexpr int32_t kLongestCaptionText = 32767;
constexpr int32_t kCaptionTextKept = 2000;
std::vector<uint8_t> ReadCaptionBlock(TStreamReader& reader);
std::optional<std::vector<uint8_t>> ReadCaptionTextBlock(TStreamReader& reader, int32_t length);

// 1028 (and the TIFF IPTC tag): the file information as IPTC record 2
// datasets.
std::vector<uint8_t> FileInfoBytes(const TFileInfo& record);

// 1031: the document's thumbnail, 24-bit rows padded to 4 bytes.
struct ThumbnailPixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  std::vector<uint8_t> pixels;  // height x rowBytes
};
constexpr int32_t kThumbnailHeaderSize = 20;
int32_t ThumbnailRowBytes(int32_t width);
void WriteThumbnailBlock(TStreamWriter& writer, const ThumbnailPixels& thumbnail);
// None for a thumbnail the document would not keep: not 24 bits in one
// plane, an empty size, row bytes that do not fit the width, or a byte count
// other than height x row bytes or beyond the block. Nothing is allocated
// before these checks, and a bad thumbnail never fails the read.
std::optional<ThumbnailPixels> ReadThumbnailBlock(TStreamReader& reader, int32_t length);
