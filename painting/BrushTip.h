#pragma once
// The brush: the tip the painting tools lay along a stroke. The base answers
// the stroke engine (spacing step, sub-pixel placement, scatter, the least
// size under pen pressure, the dab masks), the brush list and palette (a
// thumbnail and a 1-bit outline image), the brush cursor (size) and the
// brush record of the preferences and of brush files.
#include <cstdint>
#include <vector>

#include "framework/commands/Command.h"
#include "framework/objects/RefCounted.h"
#include "framework/objects/RootObject.h"
#include "toolbox/ErrorCodes.h"
#include "painting/RectExtents.h"
#include "toolbox/LongRect.h"

class TStreamReader;
class TStreamWriter;
class TVMBlock;
struct ColorTable;

// A brush number out of its range.
constexpr ErrorCode kBrushSettingOutOfRange = ErrorCode(39916);
// The largest cursor the cursor routines can show.
constexpr int32_t kMaxCursorSize = 256;

// An 8-bit or 1-bit image of a brush, rows padded to four bytes.
struct BrushImage {
  int16_t height = 0, width = 0;
  int32_t rowBytes = 0;
  std::vector<uint8_t> pixels;
  bool Empty() const { return pixels.empty(); }
};

class TBrush : public TBaseObject {
 public:
  TBrush();
  ~TBrush() override;
  void Free() override;

  // Draws the thumbnail (soft) or the outline into the current port,
  // centred on the cell and cut to it.
  virtual void DrawThumbnail(const LongRect& cell, bool soft);
  virtual void EditOptions(CommandNumber) {}
  virtual TBrush* Duplicate() const { return nullptr; }
  virtual bool WantsSubPixel() const { return false; }
  // Pixels.
  virtual int16_t GetScatterRadius() const { return 0; }
  // 0..255.
  virtual uint8_t GetMinimumSizeFraction() const { return 32; }
  // Renders the dab masks into a new painting buffer of `planes` planes and
  // registers it with the painting routines; answers the dab rectangle,
  // relative to the dab position, widened by the margin.
  virtual LongRect RenderDabMasks(bool soft, bool subPixel, int16_t planes, const LongRect& margin);
  // 0 or the error of the first number out of range; spacing 0 becomes -25.
  virtual ErrorCode Validate();
  // The brush record; reading validates (raising its error) and rebuilds.
  virtual void Read(TStreamReader& reader);
  virtual void Write(TStreamWriter& writer) const;
  // 1 computed, 2 sampled.
  virtual int16_t GetKind() const { return 0; }
  virtual void RebuildImages() {}
  virtual int16_t GetSize() const { return 0; }
  virtual bool SetSize(int16_t) { return false; }
  virtual int16_t GetShortSize() const { return 1; }

  // Quarter pixels: 0 while spacing is off.
  int32_t GetSpacingStep() const;
  // Releases the images, then rebuilds them; a failure leaves none.
  void Rebuild();
  bool HasDabBuffer() const;
  void ReleaseDabBuffer();
  // The painter whose planes the held buffer has (none after the brush
  // cursor rendered it); a painter renders again when it is not the owner.
  const void* DabOwner() const { return dabOwner_; }
  void SetDabOwner(const void* owner) { dabOwner_ = owner; }
  // Registers the held buffer with the painting routines again.
  void ReregisterDabBuffer();
  // The first plane of the held buffer for the rectangle RenderDabMasks
  // answered; rows DabRowBytes apart.
  uint8_t* DabMask(const LongRect& rect) { return DabPlane(rect, 0); }
  // Whether the brush's outline fits the cursor at the zoom factor (n > 1
  // magnifies n times, n < 0 reduces 1:-n; 0 counts as 1).
  bool FitsCursor(int16_t zoom) const;

  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  int16_t Spacing() const { return spacing_; }
  void SetSpacing(int16_t spacing) { spacing_ = spacing; }
  const BrushImage& Thumbnail() const { return thumbnail_; }
  const BrushImage& Outline() const { return outline_; }
  int16_t DabRowBytes() const { return dabRowBytes_; }

 protected:
  void ReleaseImages();
  // A new zeroed painting buffer of the planes for a rectangle; its planes
  // start at the answer, each height x DabRowBytes bytes.
  uint8_t* NewDabBuffer(const LongRect& rect, int16_t planes);
  // Registers the held buffer with the painting routines.
  void RegisterDabBuffer(const LongRect& rect, int16_t planes);
  uint8_t* DabPlane(const LongRect& rect, int16_t plane);
  void DrawImage(const LongRect& cell, bool soft) const;

  BrushImage thumbnail_;
  BrushImage outline_;

 private:
  int32_t id_;
  int16_t spacing_ = 25;
  TRef<TVMBlock> dabBuffer_;
  int16_t dabRowBytes_ = 0;
  int16_t dabRows_ = 0, dabColumns_ = 0, dabPlanes_ = 0;
  const void* dabOwner_ = nullptr;
};

// Row bytes of an 8-bit image or plane: (width + 3) rounded down to four.
inline int32_t BrushRowBytes(int32_t width) { return (width + 3) & ~3; }
// Row bytes of a 1-bit image.
inline int32_t BrushBitRowBytes(int32_t width) { return ((width + 7) / 8 + 3) & ~3; }

// The 256 greys of brush thumbnails: white at 0, black at 255.
ColorTable* BrushGreyTable();

// Makes the 16 sub-pixel copies of the mask in plane 5 of a buffer whose
// planes are `planeSize` bytes apart.
void ShiftDabPlanes(uint8_t* base, int32_t planeSize, int16_t rows, int16_t columns, int16_t rowBytes);
