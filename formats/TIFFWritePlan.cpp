/*
 * Works out a TIFF file's layout before pixels are written. PlanTIFFStrips cuts the image into
 * strips and sizes the buffers; PlanTIFFDirectory takes that geometry, collects the directory
 * entries with their values already in the file's byte order, and serialises header, directory and
 * long values into one byte vector. Entry sizes must be settled before any offset is computed, so
 * strip offsets and counts start as zeros of the right length. The plan records where each entry's
 * values lie in those bytes.
 */
#include "formats/TIFFWritePlan.h"

#include <algorithm>
#include <cmath>

#include "formats/ImageResourceBlocks.h"
#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "formats/TIFFTags.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

namespace {

// The size an LZW strip aims at; a longer row still makes a strip of its own.
constexpr int32_t kLZWStripBytes = 8192;
using enum tiff::FieldType;

// Duotone shares the palette case, so its colour table is written too. Modes without a case of
// their own count as black is zero.
tiff::Photometric Photometric(ImageMode mode) {
  switch (mode) {
    case kModeBitmap: return tiff::kWhiteIsZero;
    case kModeIndexed:
    case kModeDuotone: return tiff::kPalette;
    case kModeRGB: return tiff::kRGB;
    case kModeCMYK: return tiff::kSeparated;
    case kModeLab: return tiff::kCIELab;
    default: return tiff::kBlackIsZero;
  }
}

}  // namespace

void TIFFEntryBuilder::Put16(std::vector<uint8_t>& out, uint32_t v) const {
  if (littleEndian_) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  } else {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  }
}

// Orders the two halves while Put16 orders the bytes in each: 0x00010203 becomes 03 02 01 00 in
// little-endian and 00 01 02 03 in big-endian.
void TIFFEntryBuilder::Put32(std::vector<uint8_t>& out, uint32_t v) const {
  if (littleEndian_) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
  } else {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
  }
}

// Put16 keeps the low 16 bits, so values must be below 65536.
TIFFEntry TIFFEntryBuilder::Shorts(uint16_t tag, const std::vector<uint32_t>& values) const {
  TIFFEntry entry{tag, kShort, uint32_t(values.size()), {}};
  for (uint32_t v : values) Put16(entry.values, v);
  return entry;
}

TIFFEntry TIFFEntryBuilder::Longs(uint16_t tag, const std::vector<uint32_t>& values) const {
  TIFFEntry entry{tag, kLong, uint32_t(values.size()), {}};
  for (uint32_t v : values) Put32(entry.values, v);
  return entry;
}

// The count is 1 although the pair takes 8 bytes, which puts it out of line in the directory.
TIFFEntry TIFFEntryBuilder::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) const {
  TIFFEntry entry{tag, kRational, 1, {}};
  Put32(entry.values, numerator);
  Put32(entry.values, denominator);
  return entry;
}

TIFFEntry TIFFEntryBuilder::Bytes(uint16_t tag, const uint8_t* bytes, size_t count) {
  return TIFFEntry{tag, kByte, uint32_t(count), std::vector<uint8_t>(bytes, bytes + count)};
}

TIFFStripGeometry PlanTIFFStrips(int32_t width, int32_t height, int16_t depth, int16_t samples, bool lzw,
                                 int64_t budget, int slots) {
  const int64_t rowBytes64 = (int64_t(depth) * width * samples + 7) / 8;
  // Bounding the whole image to 31 bits lets the row and strip sizes below fit in int32_t.
  if (height <= 0 || width <= 0 || samples <= 0 || rowBytes64 * height > 0x7FFFFFFF) RaiseFailure(kParamErr, 0);
  TIFFStripGeometry g;
  g.width = width;
  g.height = height;
  g.rowBytes = int32_t(rowBytes64);
  // With 3000-byte rows, 8192 / 3000 gives 2 rows a strip, and 101 rows make 100 / 2 + 1 = 51
  // strips. Without LZW the image is a single strip.
  g.rowsPerStrip = lzw ? std::clamp(kLZWStripBytes / g.rowBytes, 1, height) : height;
  g.strips = (height - 1) / g.rowsPerStrip + 1;
  // An LZW band is a group of strips, each coded into a buffer of its own.
  g.stripBytes = g.rowsPerStrip * g.rowBytes;
  g.codedBytes = LZWWorstCase(g.stripBytes);
  if (lzw) {
    // Half the budget goes to each of two sets of coded buffers. For 6000-byte strips codedBytes
    // is 13024, so a budget of 1048576 allows 40 strips, or 80 rows, a band. At least one strip is
    // taken even when the budget is smaller.
    g.bandRows = int32_t(std::clamp<int64_t>(budget / (2 * g.codedBytes), 1, g.strips)) * g.rowsPerStrip;
    // Two bands of coded strips, plus one uncoded strip for each worker slot.
    g.bandBuffers = 2 * (g.bandRows / g.rowsPerStrip) * g.codedBytes + slots * int64_t(g.stripBytes);
  }
  return g;
}

// Entries are gathered first, then measured, then written out, since an out-of-line offset depends
// on the number of entries and on the sizes of the values before it.
TIFFDirectory PlanTIFFDirectory(TImageDocument& document, const TIFFWriteParameters& parameters,
                                const TIFFStripGeometry& strips) {
  const ImageMode mode = document.Mode();
  const int16_t depth = document.Depth();
  const int16_t samples = document.CountChannels(2);
  const int16_t colours = std::max<int16_t>(1, document.ColorChannelCount());
  const bool lzw = parameters.useLZW;
  const int32_t width = strips.width, height = strips.height, rowBytes = strips.rowBytes;
  TIFFDirectory plan;
  // Differencing is for 8-bit samples under LZW; indexed images are left out, as their samples are
  // palette indices and not tones.
  plan.predict = lzw && depth == 8 && mode != kModeIndexed;
  // The directory, in ascending tag order.
  const TIFFEntryBuilder build(parameters.littleEndian);
  std::vector<TIFFEntry>& entries = plan.entries;
  entries.push_back(build.Longs(tiff::kNewSubfileType, {0}));
  entries.push_back(build.Short(tiff::kImageWidth, uint32_t(width)));
  entries.push_back(build.Short(tiff::kImageLength, uint32_t(height)));
  entries.push_back(build.Shorts(tiff::kBitsPerSample, std::vector<uint32_t>(size_t(samples), uint32_t(depth))));
  entries.push_back(build.Short(tiff::kCompression, lzw ? kTIFFLZW : kTIFFNoCompression));
  entries.push_back(build.Short(tiff::kPhotometric, uint32_t(Photometric(mode))));
  const TFileInfo* info = document.FileInfo();
  if (info != nullptr && info->caption.has_value()) {
    // The count includes the terminating zero added below.
    TIFFEntry description{tiff::kImageDescription, kAscii, uint32_t(info->caption->size() + 1), *info->caption};
    description.values.push_back(0);
    entries.push_back(std::move(description));
  }
  // The index is kept because the entries before this one vary: the caption is optional.
  plan.offsetsEntry = entries.size();
  entries.push_back(build.Longs(tiff::kStripOffsets, std::vector<uint32_t>(size_t(strips.strips), 0)));
  entries.push_back(build.Short(tiff::kSamplesPerPixel, uint32_t(samples)));
  entries.push_back(build.Short(tiff::kRowsPerStrip, uint32_t(strips.rowsPerStrip)));
  plan.countsEntry = entries.size();
  entries.push_back(build.Longs(tiff::kStripByteCounts, std::vector<uint32_t>(size_t(strips.strips), 0)));
  const bool centimetres = document.ResolutionUnit() == 2;
  // The resolution is 16.16 fixed point per inch. At 72 per inch a file in centimetres stores 72 /
  // 2.54 x 10000, rounded to 283465, over 10000.
  const double perInch = double(document.Resolution()) / 65536.0;
  const double numerator = std::round((centimetres ? perInch / 2.54 : perInch) * 10000.0);
  entries.push_back(build.Rational(tiff::kXResolution, uint32_t(numerator), 10000));
  entries.push_back(build.Rational(tiff::kYResolution, uint32_t(numerator), 10000));
  if (samples != 1) entries.push_back(build.Short(tiff::kPlanarConfiguration, tiff::kChunky));
  entries.push_back(build.Short(tiff::kResolutionUnit, centimetres ? tiff::kCentimetre : tiff::kInch));
  if (lzw && mode != kModeBitmap)
    entries.push_back(build.Short(tiff::kPredictor, plan.predict ? kTIFFHorizontalDifferencing : kTIFFNoPredictor));
  if (mode == kModeIndexed || mode == kModeDuotone) {
    std::vector<uint32_t> map(768);
    const auto& table = document.ColorTable();
    // Multiplying by 257 spreads a byte over the full 16-bit range: 255 becomes 65535 and 0 stays
    // 0.
    for (size_t i = 0; i < 768; ++i) map[i] = uint32_t(table[i]) * 257;
    entries.push_back(build.Shorts(tiff::kColorMap, map));
  }
  if (mode == kModeCMYK) {
    const TGrayRange& range = document.GrayRange();
    // The complement of a byte is 255 minus it, which reverses the order, so high goes first: a
    // range of 5 to 250 is written as 5, 250.
    const uint8_t dots[2] = {uint8_t(~range.high), uint8_t(~range.low)};
    entries.push_back(TIFFEntryBuilder::Bytes(tiff::kDotRange, dots, 2));
  }
  if (samples != colours)
    entries.push_back(build.Shorts(tiff::kExtraSamples, std::vector<uint32_t>(size_t(std::max(0, samples - colours)),
                                                              uint32_t(uint16_t(parameters.extraSampleCode)))));
  if (info != nullptr && !info->IsEmpty()) {
    // The datasets as LONG values: their bytes, zero-padded to 4.
    std::vector<uint8_t> iptc = FileInfoBytes(*info);
    // Ten bytes become twelve, which the entry counts as 3 LONGs.
    iptc.resize((iptc.size() + 3) & ~size_t(3), 0);
    entries.push_back(TIFFEntry{tiff::kIPTC, kLong, uint32_t(iptc.size() / 4), std::move(iptc)});
  }
  if (parameters.resources != nullptr && parameters.resourcesSize > 0) {
    const auto* bytes = static_cast<const uint8_t*>(HandleData(parameters.resources));
    entries.push_back(TIFFEntryBuilder::Bytes(tiff::kImageResources, bytes, size_t(parameters.resourcesSize)));
  }

  // Layout: header, directory, out-of-line values (each even), pixels.
  const int64_t directoryEnd = 14 + 12 * int64_t(entries.size());
  int64_t dataSize = directoryEnd;
  for (const TIFFEntry& entry : entries)
    if (entry.values.size() > 4) dataSize += (int64_t(entry.values.size()) + 1) & ~int64_t(1);
  if (dataSize > 0x7FFFFFFF) RaiseFailure(kParamErr, 0);
  if (!lzw) {
    // The single strip begins right after the values. Replacing one LONG by another leaves
    // dataSize valid; with LZW the zeros stay in place.
    entries[plan.offsetsEntry] = build.Longs(tiff::kStripOffsets, {uint32_t(dataSize)});
    entries[plan.countsEntry] = build.Longs(tiff::kStripByteCounts, {uint32_t(int64_t(height) * rowBytes)});
  }

  std::vector<uint8_t>& header = plan.bytes;
  header.reserve(size_t(dataSize));
  header.push_back(parameters.littleEndian ? 'I' : 'M');
  header.push_back(parameters.littleEndian ? 'I' : 'M');
  build.Put16(header, 42);
  build.Put32(header, 8);
  build.Put16(header, uint32_t(entries.size()));
  int64_t outOfLine = directoryEnd;
  plan.valuePositions.assign(entries.size(), 0);
  for (size_t k = 0; k < entries.size(); ++k) {
    const TIFFEntry& entry = entries[k];
    build.Put16(header, entry.tag);
    build.Put16(header, uint16_t(entry.type));
    build.Put32(header, entry.count);
    if (entry.values.size() > 4) {
      // Position of the values themselves, not of the entry, so they can be found again whether
      // they are inline or not.
      plan.valuePositions[k] = outOfLine;
      build.Put32(header, uint32_t(outOfLine));
      outOfLine += (int64_t(entry.values.size()) + 1) & ~int64_t(1);
    } else {
      plan.valuePositions[k] = int64_t(header.size());
      std::vector<uint8_t> field = entry.values;
      // Short values sit at the start of the field: a big-endian SHORT 5 is 00 05 00 00.
      field.resize(4, 0);
      header.insert(header.end(), field.begin(), field.end());
    }
  }
  // A zero link ends the chain of directories.
  build.Put32(header, 0);
  // Must follow the same order, size test and even padding as the loop above, or the offsets
  // already written would point at the wrong bytes.
  for (const TIFFEntry& entry : entries) {
    if (entry.values.size() <= 4) continue;
    header.insert(header.end(), entry.values.begin(), entry.values.end());
    if (entry.values.size() % 2 != 0) header.push_back(0);
  }
  return plan;
}
