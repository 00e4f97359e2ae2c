/*
 * Blends one tile piece of a source channel set into a destination set. CompositeChannels drives
 * the work: it picks kernels, folds the source transparency into the caller's TCompositeState,
 * settles the cases that need no kernel, updates the destination transparency and then blends the
 * colour. The order matters, because colour is weighted by the old coverage before the blend and
 * divided by the new coverage after it. The helpers share the state and may change its form or
 * value, so using it for a second composite would fold the source transparency in twice.
 */
#include "imagedata/CompositeChannels.h"

#include "imagedata/SharedBufferPool.h"
#include "imagedata/TileLock.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendRoutines.h"
#include "pixels/BlendSuite.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/NormalOverRows.h"

namespace {

// A channel's bit survives only where both sets hold a plane, so code that tests this mask may
// dereference source[c] and destination[c] without a null check.
ChannelMaskBits SharedChannels(const ChannelPlanes& a, const ChannelPlanes& b) {
  return ChannelPlanesMask(a) & ChannelPlanesMask(b);
}

// A copy of the transparency tile at the piece in a shared buffer, 255
// wherever the mask is 0 (those pixels are then left as they are).
void TakeCoverage(TSharedBufferLock& buffer, const PlaneRef& transparency, TCompositeState& state,
                  const TilePiece& piece, int16_t& rowBytes) {
  buffer.Acquire();
  {
    // The lock is confined to this block, so the tile is released before the caller goes on to
    // change the same transparency plane.
    TTileReadLock lock(transparency.Get(), piece);
    // The copy keeps the tile's own row stride; the caller gets it back and must pass it on
    // together with the buffer.
    rowBytes = lock.RowStride();
    memo::CopyArea::Call(lock.Pixels(), buffer.Buffer(), piece.rows, piece.columns, rowBytes, rowBytes);
  }
  state.FillOutsideMask(buffer.Buffer(), rowBytes);
}

// Each colour channel's destination tile moved toward (premultiply) or away
// from (divide) its neutral value by the weights.
void ApplyWeights(const ChannelPlanes& destination, const ChannelKernelTable& table, int16_t colourChannels,
                  const uint8_t* weights, int16_t weightRowBytes, const TilePiece& piece, bool divide) {
  // The second bound keeps the index inside the 25-entry tables whatever colourChannels says.
  for (int16_t c = 0; c < colourChannels && c < kKernelChannelCount; ++c) {
    if (!destination.Holds(c)) continue;
    const int16_t neutral = table.neutral[size_t(c)];
    // Only the neutral values 0, 128 and 255 have routines. With another value, such as -1, the
    // routine stays null and the channel keeps its pixels.
    CoverageRoutine* routine = nullptr;
    if (neutral == 0) routine = divide ? blnd::DivideBlack::Current() : blnd::MultiplyBlack::Current();
    else if (neutral == 128) routine = divide ? blnd::DivideGrey::Current() : blnd::MultiplyGrey::Current();
    else if (neutral == 255) routine = divide ? blnd::DivideWhite::Current() : blnd::MultiplyWhite::Current();
    if (routine == nullptr) continue;
    TTileWriteLock lock(destination[c].Get(), piece);
    uint8_t* pixels = lock.Pixels();
    // Input and output are the same tile, so the weighting is done in place.
    routine(pixels, pixels, weights, piece.rows, piece.columns, lock.RowStride(), lock.RowStride(), weightRowBytes);
  }
}

// Normal over a destination with transparency, one pass a row: the coverage
// union and every channel's blend read and write each row once, with no
// mask buffer between them. Only the plain case (the source's transparency
// tile is the whole mask, every colour tile has pixels of its own, every
// plane has bytes, the program's own routines); answers false, having done
// nothing, for anything else.
bool NormalOverInOnePass(const ChannelPlanes& source, const ChannelPlanes& destination, const PlaneRef& transparency,
                         const ChannelKernelTable& table, ChannelMaskBits shared, const TCompositeState& state,
                         const TilePiece& piece) {
  const PlaneRef& mask = state.MaskPlane();
  // The row pass has no opacity argument and reads the mask straight from its plane. A pending
  // factor such as 128, or a mask already moved to the buffer, therefore goes to the general path.
  if (!mask || state.BufferActive() || state.Uniform() != 255) return false;
  if (mask->Depth() != 8 || transparency->Depth() != 8) return false;
  // This pass bypasses the suite, so it may run only while the suite's current entries are the
  // built-in functions; a substituted routine has to be called through its entry.
  if (blnd::CoverageUnion::Current() != &::CoverageUnion || blnd::NormalKernel::Current() != &::NormalKernel ||
      blnd::MaskedNormal::Current() != &::MaskedNormal)
    return false;
  int16_t channels[4];
  int count = 0;
  for (int16_t c = 0; c < kKernelChannelCount; ++c) {
    if ((shared & ChannelMask(c)) == 0 || table.kernels[size_t(c)] == nullptr) continue;
    // A fifth channel or a different kernel refuses the whole piece, because a partly handled
    // piece could not be passed on to the general path.
    if (table.kernels[size_t(c)] != &::NormalKernel || count == 4) return false;
    // Uniform source tiles are refused here because BlendChannelTile hands the kernel a single
    // colour for them instead of pixels.
    if (source[c]->Depth() != 8 || destination[c]->Depth() != 8 || UniformTileValue(source[c], piece) >= 0)
      return false;
    channels[count++] = c;
  }
  if (count == 0) return false;
  // Every refusal lies above this line, so nothing has been locked or written when the caller
  // falls back to the general path.
  TTileReadLock maskLock(mask.Get(), piece);
  TTileWriteLock transparencyLock(transparency.Get(), piece);
  // Channels past the count lock nothing.
  auto from = [&](int i) { return i < count ? source[channels[i]].Get() : nullptr; };
  auto to = [&](int i) { return i < count ? destination[channels[i]].Get() : nullptr; };
  TTileReadLock s0(from(0), piece), s1(from(1), piece), s2(from(2), piece), s3(from(3), piece);
  TTileWriteLock d0(to(0), piece), d1(to(1), piece), d2(to(2), piece), d3(to(3), piece);
  // The locks are separate variables that live until the function returns, which keeps the pixel
  // pointers in the set valid during NormalOverRows. These arrays only let the loop reach them by
  // index.
  TTileReadLock* sources[4] = {&s0, &s1, &s2, &s3};
  TTileWriteLock* destinations[4] = {&d0, &d1, &d2, &d3};
  NormalOverRowSet set{};
  set.mask = maskLock.Pixels();
  set.maskRowBytes = maskLock.RowStride();
  set.transparency = transparencyLock.Pixels();
  set.transparencyRowBytes = transparencyLock.RowStride();
  set.channels = count;
  for (int i = 0; i < count; ++i) {
    set.source[i] = sources[i]->Pixels();
    set.sourceRowBytes[i] = sources[i]->RowStride();
    set.destination[i] = destinations[i]->Pixels();
    set.destinationRowBytes[i] = destinations[i]->RowStride();
  }
  if (auto hook = core::RoutineEntryHook::Current()) hook();
  NormalOverRows(set, piece.rows, piece.columns);
  // True means that colour and transparency are both finished; running the union or the kernels
  // afterwards would apply the source twice.
  return true;
}

}  // namespace

// A missing plane counts as uniform here, whereas UniformTileValue answers -1 for it.
// BlendColourModelTile relies on this so that a channel it leaves out does not stop the others
// from being treated as constant.
int16_t UniformTileValueOrNeutral(const PlaneRef& plane, const TilePiece& piece) {
  if (!plane) return 128;
  return UniformTileValue(plane, piece);
}

void BlendChannelTile(const PlaneRef& source, const PlaneRef& destination, BlendKernel* kernel, int16_t skipValue,
                      TCompositeState& state, const TilePiece& piece) {
  // Normal under full coverage replaces the destination, so the tile is copied without preparing
  // kernel arguments.
  if (kernel == blnd::NormalKernel::Current() && state.IsFullyOpaque()) {
    source->CopyTo(destination, piece.rect, false);
    return;
  }
  BlendParams params;
  InitBlendParams(params, piece.rows, piece.columns);
  const TTiledPlane* sourcePlane = source.Get();
  const int16_t uniform = UniformTileValue(source, piece);
  if (uniform >= 0) {
    // A skipValue of -1 cannot match, since the uniform value is at least 0 here; callers pass it
    // to rule the shortcut out.
    if (uniform == skipValue) return;  // the blend would change nothing
    SetBlendParamsColour(params, uint8_t(uniform));
    // With a null plane the source lock holds nothing, and the kernel works from the colour set
    // above.
    sourcePlane = nullptr;
  }
  TTileReadLock sourceLock(sourcePlane, piece);
  // This lock must outlive the kernel call: while the mask is still a plane, SetParamsMask stores
  // a pointer to the locked pixels in params.
  TTileReadLock maskLock(state.MaskPlane().Get(), piece);
  TTileWriteLock destinationLock(destination.Get(), piece);
  state.SetParamsMask(params, maskLock);
  SetBlendParamsSource(params, sourceLock);
  SetBlendParamsDest(params, destinationLock);
  kernel(&params);
}

// Blends the colour channels with one routine call, because these modes compute each result from
// several channels together. Depending on the mode there are up to three variants: a constant
// source colour under a mask, source pixels without a mask for full coverage, and source pixels
// under a mask.
void BlendColourModelTile(const ChannelPlanes& source, const ChannelPlanes& destination, BlendMode mode,
                          ImageMode imageMode, TCompositeState& state, const TilePiece& piece) {
  const bool lab = imageMode == kModeLab;
  const bool sponge = mode == kBlendDesaturate || mode == kBlendSaturate;
  // Lab routines work on channels 1 and 2, and desaturate and saturate read no source colour. The
  // references left null are not locked and count as the value 128.
  PlaneRef s0 = lab || sponge ? PlaneRef() : source[0];
  PlaneRef s1 = sponge ? PlaneRef() : source[1];
  PlaneRef s2 = sponge ? PlaneRef() : source[2];
  const PlaneRef d0 = lab ? PlaneRef() : destination[0];
  const int16_t v0 = UniformTileValueOrNeutral(s0, piece);
  const int16_t v1 = UniformTileValueOrNeutral(s1, piece);
  const int16_t v2 = UniformTileValueOrNeutral(s2, piece);
  // In Lab, channel 0 is left out, so channels 1 and 2 uniform at 90 and 200 give 128, 90 and 200.
  // None is negative, and the piece counts as constant.
  const bool constant = v0 >= 0 && v1 >= 0 && v2 >= 0;
  const bool colourConstant = constant && (mode == kBlendHue || mode == kBlendColor || mode == kBlendLuminosity);
  // The constant variants take the colour by value, so the source tiles need no lock. Saturation
  // has no such variant and keeps its planes even when they are uniform.
  if (colourConstant) s0 = s1 = s2 = PlaneRef();
  const bool hasOpaqueRoutine =
      lab ? mode == kBlendHue : (mode == kBlendHue || mode == kBlendColor || mode == kBlendLuminosity);
  // Taken before EnsureMaskBuffer, which turns a uniform state into a buffer; the zero mask stride
  // below depends on this earlier answer.
  const bool opaque = state.IsFullyOpaque();
  const bool opaqueRoutine = !constant && opaque && hasOpaqueRoutine;
  // All variants but the opaque ones read a mask buffer, so a constant colour needs one even under
  // full coverage.
  if (!opaqueRoutine) state.EnsureMaskBuffer();

  TTileReadLock l0(s0.Get(), piece), l1(s1.Get(), piece), l2(s2.Get(), piece);
  TTileWriteLock w0(d0.Get(), piece), w1(destination[1].Get(), piece), w2(destination[2].Get(), piece);
  const uint8_t* a = l0.Pixels();
  const uint8_t* b = l1.Pixels();
  const uint8_t* c = l2.Pixels();
  uint8_t* x = w0.Pixels();
  uint8_t* y = w1.Pixels();
  uint8_t* z = w2.Pixels();
  const int16_t sourceRowBytes = b != nullptr ? l1.RowStride() : 0;
  // Channel 1 supplies the stride because channel 0 is not locked in Lab. One value serves all the
  // destination tiles, which must therefore share the same row layout; the same holds for the
  // source tiles.
  const int16_t rowBytes = w1.RowStride();
  const uint8_t* mask = state.MaskBuffer();
  // A fully opaque mask is one row of 255s read again for every row.
  const int16_t maskRowBytes = opaque ? 0 : state.MaskRowBytes();
  const int16_t rows = piece.rows, columns = piece.columns;
  // These are meaningful only for the constant variants. A mixed tile's -1 turns into 255 here,
  // but the other variants do not read it.
  const auto u0 = uint8_t(v0), u1 = uint8_t(v1), u2 = uint8_t(v2);

  if (lab) {
    switch (mode) {
      case kBlendHue:
        if (colourConstant) blnd::LabMaskedHueConstant::Call(u1, u2, y, z, mask, rows, columns, rowBytes, maskRowBytes);
        else if (opaqueRoutine) blnd::LabHue::Call(b, c, y, z, rows, columns, sourceRowBytes, rowBytes);
        else blnd::LabMaskedHue::Call(b, c, y, z, mask, rows, columns, sourceRowBytes, rowBytes, maskRowBytes);
        break;
      case kBlendSaturation:
        blnd::LabMaskedSaturation::Call(b, c, y, z, mask, rows, columns, sourceRowBytes, rowBytes, maskRowBytes);
        break;
      case kBlendSaturate: blnd::LabSaturate::Call(y, z, mask, rows, columns, rowBytes, maskRowBytes); break;
      default: break;
    }
    return;
  }
  switch (mode) {
    case kBlendHue:
      if (colourConstant) blnd::RGBHueConstant::Call(u0, u1, u2, x, y, z, mask, rows, columns, rowBytes, maskRowBytes);
      else if (opaqueRoutine) blnd::RGBHue::Call(a, b, c, x, y, z, rows, columns, sourceRowBytes, rowBytes);
      else blnd::RGBMaskedHue::Call(a, b, c, x, y, z, mask, rows, columns, sourceRowBytes, rowBytes, maskRowBytes);
      break;
    case kBlendSaturation:
      blnd::RGBMaskedSaturation::Call(a, b, c, x, y, z, mask, rows, columns, sourceRowBytes, rowBytes, maskRowBytes);
      break;
    case kBlendColor:
      if (colourConstant) blnd::RGBColorConstant::Call(u0, u1, u2, x, y, z, mask, rows, columns, rowBytes, maskRowBytes);
      else if (opaqueRoutine) blnd::RGBColor::Call(a, b, c, x, y, z, rows, columns, sourceRowBytes, rowBytes);
      else blnd::RGBMaskedColor::Call(a, b, c, x, y, z, mask, rows, columns, sourceRowBytes, rowBytes, maskRowBytes);
      break;
    case kBlendLuminosity:
      if (colourConstant)
        blnd::RGBLuminosityConstant::Call(u0, u1, u2, x, y, z, mask, rows, columns, rowBytes, maskRowBytes);
      else if (opaqueRoutine) blnd::RGBLuminosity::Call(a, b, c, x, y, z, rows, columns, sourceRowBytes, rowBytes);
      else
        blnd::RGBMaskedLuminosity::Call(a, b, c, x, y, z, mask, rows, columns, sourceRowBytes, rowBytes, maskRowBytes);
      break;
    case kBlendDesaturate: blnd::RGBDesaturate::Call(x, y, z, mask, rows, columns, rowBytes, maskRowBytes); break;
    case kBlendSaturate: blnd::RGBSaturate::Call(x, y, z, mask, rows, columns, rowBytes, maskRowBytes); break;
    default: break;
  }
}

// Combines 1-bit tiles under the mask, without kernels and without changing any transparency. A
// missing plane in slot 0 of either set leaves the destination as it is.
void CompositeBitmapTile(const ChannelPlanes& source, const ChannelPlanes& destination, BlendMode mode,
                         TCompositeState& state, const TilePiece& piece) {
  if (!source.Holds(0) || !destination.Holds(0)) return;
  // The bit routines take a mask but no opacity, so a pending factor has to be multiplied into the
  // buffer first.
  state.EnsureMaskBuffer();
  TTileReadLock sourceLock(source[0].Get(), piece);
  TTileWriteLock destinationLock(destination[0].Get(), piece);
  TTileReadLock maskLock(state.MaskPlane().Get(), piece);
  const uint8_t* mask = nullptr;
  int16_t maskRowBytes = 0;
  state.GetMaskPixels(maskLock, mask, maskRowBytes);
  // Source and destination are asked separately, since the left column need not fall on the same
  // bit in both planes.
  const int16_t sourceBit = source[0]->BitOffset(piece.rect.left);
  const int16_t destinationBit = destination[0]->BitOffset(piece.rect.left);
  // Darken sets bits and Lighten clears them; every other mode ends as a masked copy.
  BitMaskedRoutine* routine = mode == kBlendDarken    ? blnd::BitMaskedSet::Current()
                              : mode == kBlendLighten ? blnd::BitMaskedClear::Current()
                                                      : blnd::BitMaskedCopy::Current();
  routine(sourceLock.Pixels(), destinationLock.Pixels(), mask, piece.rows, piece.columns, sourceBit, destinationBit,
          sourceLock.RowStride(), destinationLock.RowStride(), maskRowBytes);
}

void CompositeChannels(const ChannelPlanes& source, const ChannelPlanes& destination,
                       const PlaneRef& sourceTransparency, const PlaneRef& destinationTransparency, BlendMode mode,
                       ImageMode imageMode, int16_t colourChannels, TCompositeState& state, const TilePiece& piece) {
  // Bitmap images leave before the transparency references are looked at, so neither has any
  // effect on them.
  if (imageMode == kModeBitmap) return CompositeBitmapTile(source, destination, mode, state, piece);
  BlendMode m = mode;
  // Reverting with nothing saved to revert the transparency to is Normal.
  if (m == kBlendRevert && sourceTransparency && !destinationTransparency) m = kBlendNormal;
  ChannelKernelTable table;
  const ChannelMaskBits shared = SharedChannels(source, destination);
  SetupChannelKernels(table, m, imageMode, shared);

  // This is -1 both for no plane and for a mixed tile, so a test for 0 or 255 holds only for a
  // uniform tile.
  const int16_t destinationUniform = UniformTileValue(destinationTransparency, piece);
  if (m == kBlendBehind && (!destinationTransparency || destinationUniform == 255)) return;
  if (m == kBlendClear && destinationTransparency && destinationUniform == 0) return;
  // Folds the source transparency into the mask and stops when uniform coverage drops to 0. Revert
  // skips this because it hands that plane to RevertTransparency itself.
  if (m != kBlendRevert && !state.MaskValueAt(sourceTransparency, false)) return;

  PlaneRef t = destinationTransparency;
  // A null t switches off every transparency step below. An opaque destination stays opaque in
  // most modes, so its plane is dropped; Revert and Clear can lower it and keep the plane. Only
  // the local reference is cleared.
  if ((m != kBlendRevert && m != kBlendClear && destinationUniform == 255) || !table.changesTransparency) t.Clear();

  auto hasKernel = [&](int16_t c) { return (shared & ChannelMask(c)) != 0 && table.kernels[size_t(c)] != nullptr; };

  if (t && (m == kBlendNormal || m == kBlendDissolve || m == kBlendBehind) && destinationUniform == 0) {
    // An empty destination takes the source as it is.
    state.WriteMaskTo(t);
    // Colour is written without the mask, because partial coverage now lives in the transparency
    // alone: a mask value of 100 gives transparency 100 with the full source colour.
    for (int16_t c = 0; c < kKernelChannelCount; ++c) {
      if (!hasKernel(c)) continue;
      const int16_t value = UniformTileValue(source[c], piece);
      if (value >= 0) destination[c]->FillRect(piece.rect, uint8_t(value));
      else source[c]->CopyTo(destination[c], piece.rect, false);
    }
    return;
  }

  // This step stands in for the switch further down, which leaves colour-model modes out.
  if (t && table.colourModel) {
    // Where the destination was transparent it first takes the source colour.
    TCompositeState behind(piece);
    // BehindTransparency works on this copy, so the mask for the main blend stays as it was.
    behind.CopyFrom(state);
    if (behind.BehindTransparency(t)) {
      for (int16_t c = 0; c < colourChannels && c < kKernelChannelCount; ++c)
        if ((shared & ChannelMask(c)) != 0) BlendChannelTile(source[c], destination[c], blnd::NormalKernel::Current(), -1, behind, piece);
    }
  }

  if (t && m == kBlendNormal && !table.colourModel && !table.multiChannel && !table.hasNeutral &&
      NormalOverInOnePass(source, destination, t, table, shared, state, piece))
    return;

  TSharedBufferLock before(true), after(true);
  int16_t beforeRowBytes = 0, afterRowBytes = 0;
  // The kernel should see a thin pixel close to the neutral colour. With neutral 255, a value of
  // 55 at coverage 51, one fifth, enters the blend as about 215.
  const bool premultiply = t && table.hasNeutral;
  bool divide = premultiply;
  // The old coverage must be saved now, because the switch below overwrites t.
  if (premultiply) TakeCoverage(before, t, state, piece, beforeRowBytes);

  if (t && !table.colourModel) {
    switch (m) {
      case kBlendNormal:
      case kBlendDissolve: state.UnionTransparency(t); break;
      case kBlendClear:
        if (!state.ClearTransparency(t)) return;
        break;
      case kBlendRevert:
        if (sourceTransparency) {
          if (!state.RevertTransparency(t, sourceTransparency)) return;
        } else {
          state.UnionTransparency(t);
        }
        break;
      case kBlendBehind:
        if (!state.BehindTransparency(t)) return;
        break;
      default:
        state.AddToTransparency(t);
        // A fully opaque blend leaves the destination opaque: nothing to divide.
        if (state.IsFullyOpaque()) divide = false;
        break;
    }
  }
  // Read after the switch, so the division goes by the new coverage and not by the one saved
  // before.
  if (divide) TakeCoverage(after, t, state, piece, afterRowBytes);
  // Premultiplying waits until the last early return is past; leaving after it would strand the
  // colour in its weighted form.
  if (premultiply) ApplyWeights(destination, table, colourChannels, before.Buffer(), beforeRowBytes, piece, false);
  // Channels handled by this routine have null kernels, so the loop below blends just those with a
  // kernel of their own.
  if (table.multiChannel) BlendColourModelTile(source, destination, m, imageMode, state, piece);
  for (int16_t c = 0; c < kKernelChannelCount; ++c)
    if (hasKernel(c))
      BlendChannelTile(source[c], destination[c], table.kernels[size_t(c)], table.skipValue[size_t(c)], state, piece);
  if (divide) ApplyWeights(destination, table, colourChannels, after.Buffer(), afterRowBytes, piece, true);
}
