#pragma once
// The effective mask of one piece of a compositing run. It is kept lazily:
// as a uniform factor alone, as a plane whose tile is the mask (pending, not
// yet copied), or as a buffer of rows x columns bytes, always with the
// uniform factor on top. The representation only moves forward within one
// run (uniform, then pending plane, then buffer); ResetMask returns it to
// uniform 255. The buffer is one of the shared page buffers, taken on first
// need and given back by ResetMask or the destructor.
//
// Callers make a state on the stack for one piece (which lies in one tile of
// every plane involved), fold in opacity, transparency, masks, blend-if
// ranges, the Dissolve pattern and the option flag's curve, and hand it to
// CompositeChannels.
#include <cstdint>

#include "imagedata/BlendIfTables.h"
#include "imagedata/ImageMode.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/Failure.h"

struct BlendParams;
class TTileLock;

class TCompositeState : public TStackObject {
 public:
  explicit TCompositeState(const TilePiece& piece);
  ~TCompositeState() override;

  const TilePiece& Piece() const { return piece_; }
  const PlaneRef& MaskPlane() const { return maskPlane_; }
  uint8_t Uniform() const { return uniform_; }
  void SetUniform(uint8_t value) { uniform_ = value; }
  bool BufferActive() const { return bufferActive_; }
  const uint8_t* MaskBuffer() const { return maskBuffer_; }
  int16_t MaskRowBytes() const { return maskRowBytes_; }

  // Takes the other's piece, pending plane and factor, and a copy of its
  // buffer when it has one.
  void CopyFrom(const TCompositeState& other);
  // uniform = round(value x uniform / 255); answers whether any is left.
  bool CombineMask(uint8_t value);
  // Folds the plane's tile at the piece (255 - its values with invert);
  // answers whether any coverage can remain.
  bool MaskValueAt(const PlaneRef& plane, bool invert);
  // The option flag's curve over the mask.
  void StepRow();
  // Dissolve: every non-zero mask value becomes 0 or 255 against the noise
  // pattern anchored to plane coordinates, so the result does not depend on
  // how the area was cut; (v, h) is added to the piece's top-left.
  void BeginRow(int16_t v, int16_t h);
  // Folds a blend-if range tested against the plane's values, weighted by
  // the transparency where one is given. Answers whether any coverage is
  // left.
  bool ApplyBlendIf(const BlendIfRange& range, int16_t slot, const PlaneRef& plane, const PlaneRef& transparency);
  // The same against the composite grey of three (RGB) or four (CMYK)
  // planes.
  void ApplyGreyBlendIf(const BlendIfRange& range, int16_t slot, const PlaneRef* planes, ImageMode mode,
                        const PlaneRef& transparency);

  bool IsUniform() const { return !bufferActive_ && !maskPlane_; }
  bool IsFullyOpaque() const { return IsUniform() && uniform_ == 255; }
  // Uniform 255 again; the buffer goes back to the pool.
  void ResetMask();
  // Copies a pending plane's tile into the buffer.
  void LoadMaskPlane();
  // Makes the mask an explicit buffer with the factor folded in; without
  // force nothing happens while the factor is 255.
  void RealiseMask(bool force);
  // A buffer, even for a uniform mask.
  void EnsureMaskBuffer();
  // The mask's pixels: the buffer, or else the lock's (null and 0 for none).
  void GetMaskPixels(TTileLock& maskLock, const uint8_t*& pixels, int16_t& rowBytes);
  // The kernel block's mask and opacity; the lock is on the mask plane.
  void SetParamsMask(BlendParams& params, TTileLock& maskLock);
  // The transparency tile at the piece becomes the mask.
  void WriteMaskTo(const PlaneRef& transparency);
  // In a copy of a transparency tile, 255 wherever the mask is 0.
  void FillOutsideMask(uint8_t* buffer, int16_t rowBytes);

  // Transparency updates of the destination T at the piece. Union (Normal,
  // Dissolve): T takes the mask's coverage and the mask becomes the colour
  // weight. Add (the other modes): T takes the coverage, the mask stays.
  void UnionTransparency(const PlaneRef& transparency);
  void AddToTransparency(const PlaneRef& transparency);
  // Clear: T loses the mask's coverage; answers whether colour is written.
  bool ClearTransparency(const PlaneRef& transparency);
  // Revert: T moves toward the saved source transparency; answers whether
  // colour is written.
  bool RevertTransparency(const PlaneRef& transparency, const PlaneRef& source);
  // Behind: coverage is added under T; the mask becomes the new coverage's
  // share. Answers whether colour is written.
  bool BehindTransparency(const PlaneRef& transparency);

 private:
  uint8_t* TakeBuffer();
  void Activate(int16_t rowBytes);

  TilePiece piece_;
  uint8_t* maskBuffer_ = nullptr;
  PlaneRef maskPlane_;
  int16_t bufferIndex_ = -1;
  int16_t maskRowBytes_ = 0;
  bool bufferActive_ = false;
  uint8_t uniform_ = 255;
};

// The value of the plane's tile at the piece when the tile is uniform, else
// -1.
int16_t UniformTileValue(const PlaneRef& plane, const TilePiece& piece);
