/*
 * Holds a grey picture as a brush tip and turns it into dab masks, a thumbnail and an outline, and
 * reads and writes it as a record. The sample plane is the single source for all of these: the
 * brush's size comes from its bounds, and its pixels are copied out tile by tile through
 * CopySample. Whatever replaces the sample has to call Rebuild afterwards, as Init and Read do, or
 * the images would still show the old picture.
 */
#include "painting/SampledBrush.h"

#include <algorithm>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "toolbox/Failure.h"

namespace {
constexpr int32_t kThumbnailSide = 29;
}  // namespace

void TSampledBrush::Init(const PlaneRef& sample, bool antiAliased) {
  SetSpacing(25);
  antiAliased_ = antiAliased;
  sample_ = sample;
  Rebuild();
}

// Without a sample the rectangle is empty, so GetSize answers 0 while GetShortSize still answers
// 1.
LongRect TSampledBrush::SampleRect() const {
  if (!sample_) return {};
  return LongRect::FromShortRect(sample_->Bounds().ToShortRect());
}

bool TSampledBrush::IsSmall() const {
  const LongRect r = SampleRect();
  return RectRows(r) <= 32 && RectColumns(r) <= 32;
}

bool TSampledBrush::WantsSubPixel() const { return antiAliased_ && IsSmall(); }

int16_t TSampledBrush::GetSize() const {
  const LongRect r = SampleRect();
  return int16_t(std::max(RectRows(r), RectColumns(r)));
}

int16_t TSampledBrush::GetShortSize() const {
  const LongRect r = SampleRect();
  return int16_t(std::max(std::min(RectRows(r), RectColumns(r)), 1));
}

void TSampledBrush::CopySample(uint8_t* destination, int32_t stride, const LongRect& part) const {
  TTileIterator tiles(sample_, part);
  TilePiece piece;
  while (tiles.Next(piece)) {
    TTileReadLock lock(sample_.Get(), piece);
    const uint8_t* source = lock.Pixels();
    // Each piece lies in one tile, and its offset from the part's corner gives its place in the
    // destination; the two strides are independent.
    for (int16_t y = 0; y < piece.rows; ++y)
      std::copy_n(source + y * lock.RowStride(), piece.columns,
                  destination + (piece.rect.top - part.top + y) * stride + (piece.rect.left - part.left));
  }
}

LongRect TSampledBrush::RenderDabMasks(bool soft, bool subPixel, int16_t planes, const LongRect& margin) {
  const LongRect sample = SampleRect();
  LongRect rect = sample;
  // The extra pixel on each side leaves room for the shifted copies; the sample itself then goes
  // into plane 5 instead of plane 0.
  if (subPixel) rect = {rect.top - 1, rect.left - 1, rect.bottom + 1, rect.right + 1};
  rect = rect.AddSides(margin);
  NewDabBuffer(rect, planes);
  const int16_t plane = subPixel ? 5 : 0;
  uint8_t* target = DabPlane(rect, plane) + (sample.top - rect.top) * DabRowBytes() + (sample.left - rect.left);
  CopySample(target, DabRowBytes(), sample);
  if (!soft)
    for (int32_t y = 0; y < RectRows(sample); ++y) {
      uint8_t* row = target + y * DabRowBytes();
      // A hard brush keeps no greys: 127 becomes 0 and 128 becomes 255.
      for (int32_t x = 0; x < RectColumns(sample); ++x) row[x] = row[x] < 128 ? 0 : 255;
    }
  if (subPixel)
    ShiftDabPlanes(DabPlane(rect, 0), RectRows(rect) * DabRowBytes(), int16_t(RectRows(rect)),
                   int16_t(RectColumns(rect)), DabRowBytes());
  RegisterDabBuffer(rect, planes);
  // The sample's centre lands on the dab position.
  rect.OffsetBack({rect.top, rect.left});
  // The rectangle now starts at 0, 0, so moving it back by half its size centres it: 10 rows by 7
  // columns becomes -5, -3, 5, 4. Halves round down.
  rect.OffsetBack({RectRows(rect) / 2, RectColumns(rect) / 2});
  return rect;
}

void TSampledBrush::Read(TStreamReader& reader) {
  TBrush::Read(reader);
  antiAliased_ = reader.ReadBoolean() != 0;
  const LongRect rect = LongRect::FromShortRect(reader.ReadRect());
  if (const ErrorCode error = Validate()) RaiseFailure(error);
  // The rectangle sizes the plane before anything is read into it.
  if (rect.IsEmpty() || RectRows(rect) > kMaxSampleSide || RectColumns(rect) > kMaxSampleSide)
    RaiseFailure(kBrushSettingOutOfRange);
  // The record is read into a local plane, and sample_ changes only after that read has returned.
  // The order of fields must match Write.
  PlaneRef plane = NewTiledPlane(rect, 8);
  plane->Read(reader);
  sample_ = plane;
  Rebuild();
}

void TSampledBrush::Write(TStreamWriter& writer) const {
  TBrush::Write(writer);
  writer.WriteBoolean(antiAliased_ ? 1 : 0);
  writer.WriteRect(sample_->Bounds().ToShortRect());
  sample_->Write(writer);
}

void TSampledBrush::RebuildImages() {
  if (!sample_) return;
  const LongRect sample = SampleRect();
  // The thumbnail is the sample's top left corner, cropped and not scaled down.
  const LongRect part{sample.top, sample.left, sample.top + std::min(RectRows(sample), kThumbnailSide),
                      sample.left + std::min(RectColumns(sample), kThumbnailSide)};
  thumbnail_.height = int16_t(RectRows(part));
  thumbnail_.width = int16_t(RectColumns(part));
  thumbnail_.rowBytes = BrushRowBytes(thumbnail_.width);
  thumbnail_.pixels.assign(size_t(thumbnail_.rowBytes) * size_t(thumbnail_.height), 0);
  CopySample(thumbnail_.pixels.data(), thumbnail_.rowBytes, part);
  outline_.height = thumbnail_.height;
  outline_.width = thumbnail_.width;
  outline_.rowBytes = BrushBitRowBytes(outline_.width);
  outline_.pixels.assign(size_t(outline_.rowBytes) * size_t(outline_.height), 0);
  // Sets a bit for each pixel below 128, leftmost pixel in the highest bit: column 10 falls in
  // byte 1 with mask 0x20.
  for (int32_t y = 0; y < outline_.height; ++y)
    for (int32_t x = 0; x < outline_.width; ++x)
      if (thumbnail_.pixels[size_t(y * thumbnail_.rowBytes + x)] < 128)
        outline_.pixels[size_t(y * outline_.rowBytes + x / 8)] |= uint8_t(0x80 >> (x & 7));
}

std::unique_ptr<TSampledBrush> NewSampledBrush(const PlaneRef& sample) {
  auto brush = std::make_unique<TSampledBrush>();
  // Anti-aliasing is switched on whatever the size; WantsSubPixel still refuses it for samples
  // over 32 pixels on a side.
  brush->Init(sample, true);
  return brush;
}
