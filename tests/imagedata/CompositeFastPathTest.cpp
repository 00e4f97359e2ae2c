// The compositing engine's shortcuts against the arithmetic of its general
// path. The effective mask is kept as a factor, a pending plane or a buffer,
// and uniform tiles take shortcuts whose rounding is that of the path they
// stand for; this mirror follows the same choices per tile (each step rounds
// where the engine rounds), so that a shortcut which drifts from the path it
// stands for shows at once. It does not say what compositing must give: the
// per-pixel rules and the hand-computed pixels in CompositeReferenceTest do.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tests/imagedata/BlendArithmetic.h"
#include "tests/imagedata/CompositeTestSupport.h"

namespace {

using namespace blend_arithmetic;

// One plane's tile as the reference sees it.
struct Tile {
  // A tile that is not present stands for a plane that was not given, which is not the same as a
  // plane filled with 255: the mask functions leave the mask alone and no transparency is updated.
  bool present = false;
  // The samples are stored for a uniform tile as well, so loops can index them without a special
  // case. The flag only decides which shortcut is followed.
  bool uniform = false;
  std::vector<int> px;
  int Value() const { return px[0]; }
  bool UniformWith(int v) const { return present && uniform && px[0] == v; }
};

// The effective mask of a piece: (buffer, or pending plane, or 255) x u.
struct RefMask {
  // With kUniform the factor u is the whole mask and v is stale. With kPlane, v holds a plane's
  // samples as they are, and with kBuffer it holds samples that may be rewritten. The mirror
  // stores both alike, but the kind must be kept because it selects the rounding path in Realise,
  // Add and Kernel.
  enum Kind { kUniform, kPlane, kBuffer };
  Kind kind = kUniform;
  std::vector<int> v;
  int u = 255;
  int n = 0;
  int top = 0, left = 0, columns = 0;

  bool IsUniform() const { return kind == kUniform; }
  bool Opaque() const { return IsUniform() && u == 255; }
  int Effective(size_t i) const { return M(IsUniform() ? 255 : v[i], u); }
  void Reset() {
    kind = kUniform;
    u = 255;
  }
  // False means that the mask has become empty. The factor is 0 then, so a caller that ignores the
  // answer still leaves the destination colour alone in Kernel.
  bool Combine(int value) {
    u = M(value, u);
    return u != 0;
  }
  void Load() {
    if (kind == kPlane) kind = kBuffer;
  }
  // Moves the factor into the samples and sets it back to 255, so it is not applied twice. Without
  // force, a factor of 255 leaves even a uniform mask or a pending plane as it is; with force the
  // mask always ends as a buffer, which the loops over v depend on. A uniform mask needs n to be
  // set by then.
  void Realise(bool force) {
    if (u == 255 && !force) return;
    Load();
    if (kind == kBuffer) {
      if (u != 255)
        for (int& x : v) x = M(u, x);
    } else {
      v.assign(size_t(n), u);
      kind = kBuffer;
    }
    u = 255;
  }
  // A uniform plane only changes the factor. The first varied plane is kept pending with the
  // factor beside it, unless it is inverted: its samples change then, so it becomes a buffer. A
  // further plane is multiplied into the samples while the factor still stays apart.
  bool Fold(const Tile& plane, bool invert) {
    if (!plane.present) return true;
    if (plane.uniform) return Combine(invert ? 255 - plane.Value() : plane.Value());
    if (IsUniform()) {
      kind = kPlane;
      v = plane.px;
      if (invert) {
        Load();
        for (int& x : v) x = 255 - x;
      }
      return true;
    }
    Load();
    for (size_t i = 0; i < v.size(); ++i) v[i] = M(invert ? 255 - plane.px[i] : plane.px[i], v[i]);
    return true;
  }
  // Weight is the destination's transparency for a destination range, and absent for a source
  // range. It is taken by value because a uniform 255 is turned into an absent weight here, which
  // opens the uniform shortcut below.
  bool ApplyBlendIf(const BlendIfRange& range, const Tile& plane, Tile weight) {
    if (!plane.present || range == BlendIfRange{}) return true;
    if (weight.present && weight.uniform) {
      if (weight.Value() == 0) return true;
      if (weight.Value() == 255) weight.present = false;
    }
    if (!weight.present && plane.uniform) return Combine(BlendIf(range, plane.Value()));
    Realise(true);
    for (size_t i = 0; i < v.size(); ++i) {
      const int t = BlendIf(range, plane.px[i]);
      // Without a weight the range scales the mask directly. With one, only the part the range
      // hides is taken away, in proportion to the weight; a weight of 0 leaves the sample alone,
      // just as the uniform 0 shortcut above does.
      if (!weight.present) v[i] = M(t, v[i]);
      else if (weight.px[i] != 0) v[i] = v[i] - M(M(255 - t, v[i]), weight.px[i]);
    }
    return true;
  }
  void Dissolve() {
    // An opaque mask can skip the noise because 255 is never below a noise byte and would stay 255
    // anyway.
    if (Opaque()) return;
    Realise(true);
    const uint8_t* noise = CurrentNoiseBuffer().base;
    for (size_t i = 0; i < v.size(); ++i) {
      // The noise repeats every 128 pixels and is addressed by position in the plane, not in the
      // piece. With 128 columns, sample 130 lies one row down and two columns in from the piece's
      // corner.
      const int r = top + int(i) / columns, c = left + int(i) % columns;
      if (v[i] != 0) v[i] = v[i] < noise[(r & 127) * 128 + (c & 127)] ? 0 : 255;
    }
  }
  // A copy of the transparency with 255 wherever no coverage reaches.
  std::vector<int> OutsideFilled(const std::vector<int>& t) {
    // The factor has to be merged first, since a small factor can turn a nonzero sample into 0.
    // This changes the mask itself, so the steps after this call see the merged buffer.
    if (!IsUniform()) Realise(false);
    std::vector<int> out = t;
    for (size_t i = 0; i < out.size(); ++i)
      if (IsUniform() ? u == 0 : v[i] == 0) out[i] = 255;
    return out;
  }
};

// Mirrors the compositing of one tile. Run turns the prepared mask into the new destination
// transparency and, in the same step, into the weight of the source colour; Kernel then applies
// that weight to each channel. The results are left in the destination tiles, where the test
// compares them.
struct RefComposite {
  BlendMode mode;
  Tile source[3];
  Tile destination[3];
  Tile sourceT;
  Tile destinationT;
  RefMask state;

  void Kernel(BlendMode m, std::vector<int>& d, const Tile& s, int skip) {
    // Clear, Revert and Behind share Normal's arithmetic: what sets them apart has already gone
    // into the mask during the transparency update.
    const bool normal = m == kBlendNormal || m == kBlendClear || m == kBlendRevert || m == kBlendBehind;
    if (normal && state.Opaque()) {
      d = s.px;
      return;
    }
    const bool constant = s.uniform;
    const int c = s.Value();
    // A uniform source with the mode's neutral value changes nothing. The modes without one pass
    // -1, which no sample equals.
    if (constant && c == skip) return;
    // Only a buffer takes up its factor here. A pending plane keeps the two apart, so mask and
    // partial factor occur together only for a pending plane.
    if (state.kind == RefMask::kBuffer) state.Realise(false);
    const int o = state.u;
    if (o == 0) return;
    const bool hasMask = !state.IsUniform();
    // Adds 4 for a varied source, 2 for a mask with samples and 1 for a factor below 255: a varied
    // source under a pending plane with factor 200 is case 7.
    const int kase = (constant ? 0 : 4) + (hasMask ? 2 : 0) + (o != 255 ? 1 : 0);
    // A uniform source is first combined with the factor into one value for the whole tile. That
    // rounds at another place than the per-pixel formulas below, so the two must stay separate;
    // the same holds for Screen.
    if (constant && m == kBlendMultiply) {
      const int b = M(255 - c, o);
      if (b == 0) return;
      for (size_t i = 0; i < d.size(); ++i) {
        const int k = hasMask ? state.v[i] : 255;
        if (b == 255 && !hasMask) d[i] = 0;
        else if (!hasMask) d[i] = M(255 - b, d[i]);
        else d[i] = d[i] - M(k, d[i] - M(d[i], 255 - b));
      }
      return;
    }
    if (constant && m == kBlendScreen) {
      const int b = M(c, o);
      if (b == 0) return;
      for (size_t i = 0; i < d.size(); ++i) {
        const int k = hasMask ? state.v[i] : 255;
        if (b == 255 && !hasMask) d[i] = 255;
        else if (!hasMask) d[i] = d[i] + M(M(c, 255 - d[i]), o);
        else d[i] = d[i] + M(k, 255 - M(255 - b, 255 - d[i]) - d[i]);
      }
      return;
    }
    for (size_t i = 0; i < d.size(); ++i) {
      const int k = hasMask ? state.v[i] : 255;
      const int x = constant ? c : s.px[i];
      int& y = d[i];
      switch (m) {
        case kBlendMultiply:
          if (kase == 4) y = M(x, y);
          else if (kase == 5) y = y - M(o, y - M(x, y));
          else if (kase == 6) y = y - M(k, y - M(x, y));
          else y = y - M(M(255 - x, y), M(o, k));
          break;
        case kBlendScreen: {
          const int t = 255 - M(255 - x, 255 - y);
          if (kase == 4) y = t;
          else if (kase == 5) y = y + M(t - y, o);
          else if (kase == 6) y = y + M(k, t - y);
          else y = y + M(M(x, 255 - y), M(o, k));
          break;
        }
        case kBlendDissolve:
          // Dissolving left the mask at 0 or 255, but the source transparency folded in afterwards
          // can bring back values in between. From 128 up the source replaces the pixel, and below
          // that the pixel stays.
          if (!hasMask ? o >= 128 : (o == 255 ? k : M(o, k)) >= 128) y = x;
          break;
        default:  // Normal
          if (kase == 0 || kase == 4) y = x;
          else if (kase == 5) y = M(o, x) + M(255 - o, y);
          else y = Toward(y, x, M(o, k));
          break;
      }
    }
  }

  // The transparency updates; false: the colour is not written.
  void Union(std::vector<int>& t, int tu) {
    if (tu == 255) return;
    if (tu == 0) {
      for (size_t i = 0; i < t.size(); ++i) t[i] = state.Effective(i);
      state.Reset();
      return;
    }
    if (state.IsUniform() && tu > 0) {
      const int c = 255 - M(255 - state.u, 255 - tu);
      t.assign(t.size(), c);
      state.u = D(state.u, c);
      return;
    }
    state.Realise(true);
    for (size_t i = 0; i < t.size(); ++i) {
      t[i] = 255 - M(255 - state.v[i], 255 - t[i]);
      state.v[i] = D(state.v[i], t[i]);
    }
  }
  // Unlike Union this leaves the mask as coverage, because Multiply and Screen bring the
  // transparency into the colour in separate passes before and after Kernel.
  void Add(std::vector<int>& t, int tu) {
    if (tu == 255) return;
    if (state.IsUniform() && (state.u == 255 || tu >= 0)) {
      t.assign(t.size(), state.u == 255 ? 255 : 255 - M(255 - state.u, 255 - tu));
      return;
    }
    if (!(state.kind == RefMask::kPlane && state.u == 255)) state.Realise(true);
    for (size_t i = 0; i < t.size(); ++i) t[i] = 255 - M(255 - state.v[i], 255 - t[i]);
  }
  // The colour is written only where a pixel ends up fully transparent. A tile that is merely
  // thinned keeps its colour, so the uniform path empties the mask and returns false.
  bool Clear(std::vector<int>& t, int tu) {
    if (tu == 0) {
      state.Reset();
      state.u = 0;
      return false;
    }
    if (state.Opaque()) {
      t.assign(t.size(), 0);
      return true;
    }
    if (state.IsUniform() && tu > 0) {
      const int left = M(tu, 255 - state.u);
      t.assign(t.size(), left);
      if (left == 0) {
        state.Reset();
        return true;
      }
      state.u = 0;
      return false;
    }
    state.Realise(true);
    for (size_t i = 0; i < t.size(); ++i) {
      // The sample is turned into a yes or no for the colour: 255 where this step brings the
      // transparency down to 0, and 0 where some remains or none was there before. A sample of 255
      // stays as it is and clears the pixel outright.
      int& p = state.v[i];
      if (p == 255) {
        t[i] = 0;
      } else if (p > 0) {
        if (t[i] > 0) {
          t[i] = M(255 - p, t[i]);
          p = t[i] == 0 ? 255 : 0;
        } else {
          p = 0;
        }
      }
    }
    return true;
  }
  bool Revert(std::vector<int>& t, int tu, const Tile& saved) {
    if (state.u == 0) return false;
    if (state.Opaque()) {
      t = saved.px;
      return true;
    }
    if (state.IsUniform() && saved.uniform && tu >= 0) {
      const int h = M(state.u, saved.Value());
      const int mixed = (M(255 - state.u, tu) + h) & 255;
      t.assign(t.size(), mixed);
      // The weight of the saved colour is the saved part h within the mixed transparency; if that
      // is zero, no colour is written.
      state.u = D(h, mixed);
      return state.u != 0;
    }
    state.Realise(true);
    for (size_t i = 0; i < t.size(); ++i) {
      int& w = state.v[i];
      if (w == 255) {
        t[i] = saved.px[i];
      } else if (w > 0) {
        const int h = M(w, saved.px[i]);
        t[i] = h + M(255 - w, t[i]);
        w = D(h, t[i]);
      }
    }
    return true;
  }
  // The source shows only through what the destination leaves open, so a fully opaque tile ends
  // with an empty mask and untouched colour.
  bool Behind(std::vector<int>& t, int tu) {
    if (tu == 255) {
      state.Reset();
      state.u = 0;
      return false;
    }
    if (state.Opaque()) {
      // The old transparency is copied and folded in inverted before the next line overwrites it
      // with 255; in the other order the mask would be computed from the new values.
      Tile current{true, tu >= 0, t};
      state.Fold(current, true);
      t.assign(t.size(), 255);
      return state.u != 0;
    }
    if (state.IsUniform() && tu >= 0) {
      const int c = 255 - M(255 - tu, 255 - state.u);
      t.assign(t.size(), c);
      state.u = D(c - tu, c);
      return state.u != 0;
    }
    if (tu == 0) {
      for (size_t i = 0; i < t.size(); ++i) t[i] = state.Effective(i);
      state.Reset();
      return true;
    }
    state.Realise(true);
    for (size_t i = 0; i < t.size(); ++i) {
      const int u = 255 - M(255 - t[i], 255 - state.v[i]);
      // Only the gain in transparency belongs to the source, so this has to be computed before
      // t[i] takes the new value.
      state.v[i] = D(u - t[i], u);
      t[i] = u;
    }
    return state.u != 0;
  }

  void Run() {
    BlendMode m = mode;
    if (m == kBlendRevert && sourceT.present && !destinationT.present) m = kBlendNormal;
    // -1 stands for a varied or absent transparency, so the comparisons with 0 and 255 below fail
    // for both.
    const int tu = destinationT.present && destinationT.uniform ? destinationT.Value() : -1;
    if (m == kBlendBehind && (!destinationT.present || tu == 255)) return;
    if (m == kBlendClear && tu == 0) return;
    // For Revert the source transparency is a saved value to be restored, not coverage, and so it
    // is not folded into the mask.
    if (m != kBlendRevert && !state.Fold(sourceT, false)) return;
    // A full transparency cannot grow and its update is skipped, except for Revert and Clear,
    // which can lower it.
    const bool t = destinationT.present && !(m != kBlendRevert && m != kBlendClear && tu == 255);
    std::vector<int>& tp = destinationT.px;
    // Over an empty tile the colour is copied whole, even where the mask is 0; the transparency
    // alone carries the shape.
    if (t && (m == kBlendNormal || m == kBlendDissolve || m == kBlendBehind) && tu == 0) {
      for (size_t i = 0; i < tp.size(); ++i) tp[i] = state.Effective(i);
      for (int c = 0; c < 3; ++c) destination[c].px = source[c].px;
      return;
    }
    const int neutral = m == kBlendMultiply ? 255 : m == kBlendScreen ? 0 : -1;
    const bool premultiply = t && neutral >= 0;
    bool divide = premultiply;
    std::vector<int> before, after;
    // Taken before the update because that overwrites the transparency in place; the divisor is
    // taken afterwards from the new values.
    if (premultiply) before = state.OutsideFilled(tp);
    if (t) {
      switch (m) {
        case kBlendNormal:
        case kBlendDissolve: Union(tp, tu); break;
        case kBlendClear:
          if (!Clear(tp, tu)) return;
          break;
        case kBlendRevert:
          if (sourceT.present) {
            if (!Revert(tp, tu, sourceT)) return;
          } else {
            Union(tp, tu);
          }
          break;
        case kBlendBehind:
          if (!Behind(tp, tu)) return;
          break;
        default:
          Add(tp, tu);
          // Full coverage makes the transparency 255 everywhere, so the division is left out.
          if (state.Opaque()) divide = false;
          break;
      }
    }
    if (divide) after = state.OutsideFilled(tp);
    for (int c = 0; c < 3; ++c) {
      std::vector<int>& d = destination[c].px;
      if (premultiply)
        for (size_t i = 0; i < d.size(); ++i) d[i] = neutral == 255 ? 255 - M(255 - d[i], before[i]) : M(d[i], before[i]);
      Kernel(m, d, source[c], neutral);
      if (divide)
        for (size_t i = 0; i < d.size(); ++i) d[i] = neutral == 255 ? 255 - D(255 - d[i], after[i]) : D(d[i], after[i]);
    }
  }
};

class CompositeFastPathTest : public CompositeTest {
 protected:
  static constexpr LongRect kBounds{0, 0, 256, 256};  // four tiles of 128 x 128

  // Each tile uniform (0, 255 or another value) or data (noise, or noise
  // with many 0s and 255s).
  static PlaneRef MixedPlane(std::mt19937& random) {
    PlaneRef plane = Plane(kBounds);
    for (int32_t top = 0; top < 256; top += 128)
      for (int32_t left = 0; left < 256; left += 128) {
        const LongRect tile{top, left, top + 128, left + 128};
        // Half the draws give uniform tiles: 0, 255 or a random value. Kind 3 is noise in which
        // about one sample in eight is 0 and one in eight is 255; kinds 4 and 5 are plain noise.
        const int kind = int(random() % 6);
        if (kind <= 2) {
          plane->FillRect(tile, kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(random()));
          continue;
        }
        Samples data(128 * 128);
        for (uint8_t& x : data) {
          const uint32_t r = random();
          x = kind == 3 && r % 4 == 0 ? (r % 8 == 0 ? 0 : 255) : uint8_t(r >> 8);
        }
        SetRows(*plane, tile, data);
      }
    return plane;
  }

  static Tile Read(const PlaneRef& plane, const LongRect& tile) {
    Tile t;
    if (!plane) return t;
    t.present = true;
    // The flag comes from the plane and not from comparing the samples, since the mirror has to
    // choose its shortcut by the tile's stored state.
    t.uniform = plane->TileIsUniformAt(tile.top, tile.left);
    for (uint8_t x : Rows(*plane, tile)) t.px.push_back(x);
    return t;
  }

  static BlendIfRange RandomRange(std::mt19937& random) {
    // The four limits are drawn independently, so they may come out in falling order as well.
    auto v = [&] { return int16_t(random() % 256); };
    return {v(), v(), v(), v()};
  }
};

TEST_F(CompositeFastPathTest, UniformTilesPendingPlanesAndBuffersAgreeWithTheGeneralArithmetic) {
  const BlendMode modes[] = {kBlendNormal, kBlendMultiply, kBlendScreen, kBlendClear,
                             kBlendBehind, kBlendDissolve, kBlendRevert};
  int composites = 0;
  for (BlendMode mode : modes)
    for (bool withT : {false, true})
      for (bool blendIf : {false, true})
        for (int seed = 0; seed < 4; ++seed) {
          // The seed is built from the case alone, so a failing combination gives the same planes
          // on every run. The order of the draws below is part of that: moving one changes all
          // that follow.
          std::mt19937 random(uint32_t(mode * 1000 + withT * 100 + blendIf * 10 + seed));
          ChannelPlanes source, destination;
          for (int16_t c = 0; c < 3; ++c) {
            source[c] = MixedPlane(random);
            destination[c] = MixedPlane(random);
          }
          const PlaneRef destinationT = withT ? MixedPlane(random) : PlaneRef();
          // Seed 0 has neither source transparency nor layer mask and full opacity, which reaches
          // the opaque shortcuts. Seeds 1 and 2 have both planes, and odd seeds have an opacity
          // from 1 to 254.
          const PlaneRef sourceT = seed != 0 ? MixedPlane(random) : PlaneRef();
          const PlaneRef layerMask = seed == 1 || seed == 2 ? MixedPlane(random) : PlaneRef();
          const uint8_t opacity = seed % 2 == 1 ? uint8_t(1 + random() % 254) : 255;
          BlendIfRange ranges[6];
          for (BlendIfRange& r : ranges) r = blendIf ? RandomRange(random) : BlendIfRange{};

          // The reference, tile by tile, from the planes as they are now.
          std::vector<RefComposite> expected;
          TTileIterator tiles;
          tiles.InitOnPlane(destination[0].Get(), kBounds, false);
          TilePiece piece;
          while (tiles.Next(piece)) {
            RefComposite ref{mode, {}, {}, Read(sourceT, piece.rect), Read(destinationT, piece.rect), {}};
            for (int c = 0; c < 3; ++c) {
              ref.source[c] = Read(source[int16_t(c)], piece.rect);
              ref.destination[c] = Read(destination[int16_t(c)], piece.rect);
            }
            // Size and position are needed before the first fold: Realise fills n samples, and
            // Dissolve looks up its noise by top and left.
            RefMask& s = ref.state;
            s.n = 128 * 128;
            s.top = piece.rect.top, s.left = piece.rect.left, s.columns = 128;
            s.Combine(opacity);
            s.Fold(Read(layerMask, piece.rect), false);
            for (int c = 0; c < 3; ++c) {
              s.ApplyBlendIf(ranges[2 * c], ref.source[c], Tile{});
              s.ApplyBlendIf(ranges[2 * c + 1], ref.destination[c], ref.destinationT);
            }
            // Comes after opacity, layer mask and blend-if but before the source transparency,
            // which Run folds in. The callback below follows the same order, as a different one
            // would round differently.
            if (mode == kBlendDissolve) s.Dissolve();
            ref.Run();
            expected.push_back(ref);
          }

          Run({source, destination, sourceT, destinationT, mode}, kBounds, [&](TCompositeState& s) {
            s.CombineMask(opacity);
            s.MaskValueAt(layerMask, false);
            for (int16_t c = 0; c < 3; ++c) {
              s.ApplyBlendIf(ranges[2 * c], int16_t(2 * c), source[c], PlaneRef());
              s.ApplyBlendIf(ranges[2 * c + 1], int16_t(2 * c + 1), destination[c], destinationT);
            }
            if (mode == kBlendDissolve) s.BeginRow(0, 0);
            return true;
          });
          ++composites;

          // This walk uses the same plane and bounds as the first one, so the tiles come in the
          // same order and i finds the matching result.
          size_t i = 0;
          tiles.InitOnPlane(destination[0].Get(), kBounds, false);
          while (tiles.Next(piece)) {
            const RefComposite& ref = expected[i++];
            std::ostringstream where;
            where << "mode " << mode << (withT ? ", transparency" : "") << (blendIf ? ", blend-if" : "")
                  << ", seed " << seed << ", tile at " << piece.rect.top << "," << piece.rect.left;
            auto check = [&](const PlaneRef& plane, const Tile& want, const char* what) {
              const Samples got = Rows(*plane, piece.rect);
              // Stops at the first wrong pixel, so a drifting shortcut gives one message for each
              // tile and plane instead of up to 16,384.
              for (size_t p = 0; p < got.size(); ++p)
                if (got[p] != want.px[p]) {
                  ADD_FAILURE() << where.str() << ": " << what << " pixel " << p << " is " << int(got[p])
                                << ", the mirror gives " << want.px[p];
                  return;
                }
            };
            for (int16_t c = 0; c < 3; ++c) check(destination[c], ref.destination[c], c == 0 ? "red" : c == 1 ? "green" : "blue");
            if (destinationT) check(destinationT, ref.destinationT, "transparency");
          }
          if (HasFailure()) return;
        }
  // 7 x 2 x 2 x 4 = 112 composites show that no combination was left out.
  EXPECT_EQ(composites, 7 * 2 * 2 * 4);
}

}  // namespace
