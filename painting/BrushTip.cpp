/*
 * Carries the state common to brushes: id, spacing, two images and a locked buffer of dab planes.
 * NewDabBuffer allocates and clears the buffer, DabPlane addresses a plane in it, and
 * RegisterDabBuffer hands it to the painting suite with the row bytes NewDabBuffer set.
 * ShiftDabPlanes spreads one rendered plane over sixteen quarter-pixel positions.
 */
#include "painting/BrushTip.h"

#include <algorithm>
#include <climits>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/VMBlock.h"
#include "painting/BrushList.h"
#include "pixels/PaintingSuite.h"
#include "toolbox/Failure.h"

TBrush::TBrush() : id_(TakeBrushId()) {}

TBrush::~TBrush() {
  ReleaseDabBuffer();
  ReleaseImages();
}

void TBrush::Free() {
  ReleaseImages();
  TBaseObject::Free();
}

LongRect TBrush::RenderDabMasks(bool, bool, int16_t, const LongRect&) { return {}; }

ErrorCode TBrush::Validate() {
  if (spacing_ < -999 || spacing_ > 999) return kBrushSettingOutOfRange;
  if (spacing_ == 0) spacing_ = -25;
  return 0;
}

void TBrush::Read(TStreamReader& reader) {
  const int32_t id = reader.ReadLong();
  // The id is taken from the stream even when it is not kept, so that the spacing is read from the
  // right place; the brush then stays with the id from its constructor.
  if (ReadingBrushesWithIds()) id_ = id;
  spacing_ = reader.ReadShort();
}

void TBrush::Write(TStreamWriter& writer) const {
  writer.WriteLong(id_);
  writer.WriteShort(spacing_);
}

int32_t TBrush::GetSpacingStep() const {
  if (spacing_ <= 0) return 0;
  // Four times the percentage of the short side, rounded up: spacing 25 on a size of 10 gives 274
  // / 25 = 10, and spacing 1 on a size of 1 gives 1 instead of 0.
  return (int32_t(spacing_) * GetShortSize() + 24) / 25;
}

void TBrush::ReleaseImages() {
  thumbnail_ = BrushImage{};
  outline_ = BrushImage{};
}

void TBrush::Rebuild() {
  ReleaseImages();
  FailureCleanup release([this] { ReleaseImages(); });
  RebuildImages();
}

bool TBrush::HasDabBuffer() const { return bool(dabBuffer_); }

void TBrush::ReleaseDabBuffer() {
  if (!dabBuffer_) return;
  pntg::Reserved4::Call();
  dabBuffer_->Unlock();
  dabBuffer_ = TRef<TVMBlock>();
  dabOwner_ = nullptr;
}

// A reduction rounds to the nearest and stops at 1: size 10 at zoom -4 gives (-2 - 10) / -4 = 3.
bool TBrush::FitsCursor(int16_t zoom) const {
  int32_t size = GetSize();
  // A zoom of 0 stands for 1:1; reductions divide by their own factor only.
  if (zoom > 1)
    size *= zoom;
  else if (zoom < 0)
    size = std::max<int32_t>(1, (zoom / 2 - size) / zoom);
  return kMaxCursorSize >= size;
}

uint8_t* TBrush::NewDabBuffer(const LongRect& rect, int16_t planes) {
  ReleaseDabBuffer();
  const int64_t height = RectRows(rect), width = RectColumns(rect);
  dabRowBytes_ = int16_t(BrushRowBytes(int32_t(width)));
  // Counted in 64 bits so that the test below catches an oversized request before it wraps; the
  // old buffer is already gone by then.
  const int64_t bytes = height * dabRowBytes_ * std::max<int16_t>(planes, 1);
  if (height <= 0 || width <= 0 || height > 32767 || width > 32000 || bytes > INT32_MAX / 2)
    RaiseFailure(kMemFullErr);
  TRef<TVMBlock> block = NewVMBlock(int32_t(bytes));
  block->Lock();
  block->Fill(0);
  dabBuffer_ = block;
  return static_cast<uint8_t*>(block->Address());
}

// Planes lie one after another, so the rect needs the same number of rows as in NewDabBuffer: with
// 10 rows of 16 bytes, plane 5 starts at byte 800.
uint8_t* TBrush::DabPlane(const LongRect& rect, int16_t plane) {
  return static_cast<uint8_t*>(dabBuffer_->Address()) + int64_t(plane) * RectRows(rect) * dabRowBytes_;
}

void TBrush::RegisterDabBuffer(const LongRect& rect, int16_t planes) {
  dabRows_ = int16_t(RectRows(rect));
  dabColumns_ = int16_t(RectColumns(rect));
  dabPlanes_ = planes;
  dabOwner_ = nullptr;
  ReregisterDabBuffer();
}

void TBrush::ReregisterDabBuffer() {
  if (!dabBuffer_) return;
  pntg::SetPaintBuffer::Call(static_cast<uint8_t*>(dabBuffer_->Address()), dabRows_, dabColumns_, dabRowBytes_,
                             dabPlanes_);
}

// Plane p lies p % 4 - 1 quarters across and p / 4 - 1 quarters down from plane 5, which must
// already hold the dab: plane 14 is a quarter right and a half down.
void ShiftDabPlanes(uint8_t* base, int32_t planeSize, int16_t rows, int16_t columns, int16_t rowBytes) {
  auto plane = [&](int p) { return base + int64_t(p) * planeSize; };
  if (rows < 2 || columns < 2) return;
  // Across: planes 4, 6 and 7 from plane 5, a quarter left, a quarter and a
  // half right (the right ones one column on).
  const uint8_t* centre = plane(5) + rowBytes;
  const int16_t innerRows = int16_t(rows - 2), innerColumns = int16_t(columns - 1);
  pntg::InterpolateColumns::Call(centre, plane(4) + rowBytes, innerRows, innerColumns, rowBytes, 1);
  pntg::InterpolateColumns::Call(centre, plane(6) + rowBytes + 1, innerRows, innerColumns, rowBytes, 3);
  pntg::InterpolateColumns::Call(centre, plane(7) + rowBytes + 1, innerRows, innerColumns, rowBytes, 2);
  // Down: from each of planes 4..7 the copies a quarter up, a quarter and a
  // half down.
  for (int q = 4; q <= 7; ++q) {
    // One row fewer, since the copies written one row on would otherwise run past the end of their
    // plane.
    const int16_t upperRows = int16_t(rows - 1);
    pntg::InterpolateRows::Call(plane(q), plane(q - 4), upperRows, columns, rowBytes, 1);
    pntg::InterpolateRows::Call(plane(q), plane(q + 4) + rowBytes, upperRows, columns, rowBytes, 3);
    pntg::InterpolateRows::Call(plane(q), plane(q + 8) + rowBytes, upperRows, columns, rowBytes, 2);
  }
}
