/*
 * Builds the threshold square for a halftone screen in three stages. The screen's angle is folded
 * into 0 to 45 degrees and its cell approximated by whole-pixel vectors, then the pixels of one
 * cell are ranked by spot value and the ranks stamped over all cells of the square, and finally
 * the square is copied into a tiled plane and mirrored back to the real angle. The second stage
 * relies on the exact divisions that the cell search guarantees, so a ScreenCell should come from
 * FindScreenCell.
 */
#include "operations/modes/HalftoneTile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <tuple>

#include "operations/GeometricTransforms.h"
#include "pixels/MathRoutines.h"
#include "pixels/MemorySuite.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "framework/prefs/PreferencesFile.h"
#include "toolbox/DitherFill.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressState.h"

namespace {

constexpr int32_t kMaxTileSide = 256;
constexpr int32_t kCosineShift = 14;  // cosF and sinF are 2.14
constexpr int64_t kLargest = 2147483647;

void Poll() {
  if (TheProgressState().backgroundPolling) PollEventsAndCheckCancel(true);
}

int32_t NearestInteger(double value) { return int32_t(std::round(value)); }

// A budgeted block that goes with the scope, also when a failure passes.
class BudgetedBlock {
 public:
  // At least one byte is requested, and the handle stays locked for the whole life of the object,
  // so pointers from Data remain valid until the scope ends.
  explicit BudgetedBlock(int32_t bytes) : handle_(NewBudgetedHandle(std::max(bytes, 1))) {
    LockMemoryHandle(handle_);
  }
  ~BudgetedBlock() {
    UnlockMemoryHandle(handle_);
    DisposeBudgetedHandle(handle_);
  }
  BudgetedBlock(const BudgetedBlock&) = delete;
  BudgetedBlock& operator=(const BudgetedBlock&) = delete;
  template <class T>
  T* Data() const {
    return HandleData<T>(handle_);
  }

 private:
  MemoryHandle handle_;
};

// One pixel of the base cell: its spot value, tie key and offsets.
struct CellPixel {
  int32_t value;
  int16_t key;
  int16_t x, y;
};

}  // namespace

// A substitute for the angle of (a, b) without trigonometry, with 4096 to a quarter turn, used to
// order pixels of equal spot value. (16384, 1600) gives 100, (1600, 16384) gives 3996, (-1600,
// 16384) gives 4196 and (16384, -1600) gives -100. Both arguments must lie within 32767 of zero,
// since -32768 has no 16-bit negative; the clamp in FillThresholdTile sees to that.
int16_t CellPseudoAngle(int16_t a, int16_t b) {
  if (b < 0) return int16_t(-CellPseudoAngle(a, int16_t(-b)));
  if (a < 0) return int16_t(8192 - CellPseudoAngle(int16_t(-a), b));
  if (a < b) return int16_t(4096 - CellPseudoAngle(b, a));
  return int16_t(b >> 4);
}

// Higher values turn black earlier. The signs of u and w do not matter, so each shape is
// symmetrical about both axes.
int32_t SpotValue(int32_t shape, int16_t u, int16_t w) {
  const int64_t h = std::abs(int32_t(u)), d = std::abs(int32_t(w));
  // Measures from the cell's corner instead of its centre and is negative throughout: the corner
  // itself gives -2147483647, the last to turn black.
  const auto outer = [&] { return (32767 - d) * (32767 - d) + (32767 - h) * (32767 - h) - kLargest; };
  switch (shape) {
    case kDiamondSpot:
      // The three zones cannot overlap in value: the centre stays above 1.5 billion, the middle
      // band lies within some 33000 of zero, and the corner zone is far below it. The dot
      // therefore grows from the centre outwards.
      if (h + d <= 24576) return int32_t(kLargest - d * d - h * h);
      if (h + d < 40304) return int32_t((h * -85) / 100 - d + 32767);
      return int32_t(outer());
    case kEllipseSpot: {
      const int64_t l = 3 * h + 4 * d - 98304;
      if (l < 0) {
        const int64_t e = (4 * d) / 3;
        return int32_t(kLargest - ((h * h + e * e) >> 1));
      }
      if (l <= 32767) return int32_t(-l);
      const uint32_t s = uint32_t(32767 - d) * 4u / 3u;
      const uint32_t r = uint32_t(32767 - h);
      // The subtraction wraps in unsigned arithmetic and the cast brings back the negative number:
      // at the corner 0 - 2147483647 becomes -2147483647.
      return int32_t(((r * r + s * s) >> 1) - uint32_t(kLargest));
    }
    case kLineSpot: return int32_t(32767 - d);
    case kSquareSpot: return int32_t(32767 - std::max(h, d));
    case kCrossSpot: return int32_t(32767 - std::min(h, d));
    default:  // round
      if (h + d >= 32768) return int32_t(outer());
      return int32_t(kLargest - d * d - h * h);
  }
}

ScreenCell FindScreenCell(const THalftoneScreen& screen, Fixed resolution) {
  Poll();
  if (screen.frequency <= 0 || resolution <= 0) RaiseFailure(kDamagedSettingsError, 0);
  ScreenCell cell;
  const double size = double(resolution) / double(screen.frequency);
  // The angle is folded in three steps, each noted in a flag so that it can be undone. A screen of
  // 165 degrees gives -75, is mirrored to 75, and swaps axes to 15. The result lies in 0 to 45,
  // which gives a vector with p >= q >= 0.
  double a = 90.0 - double(screen.angle) / 65536.0;
  while (a > 180.0) a -= 360.0;
  while (a <= -180.0) a += 360.0;
  cell.flipH = a < 0;
  if (cell.flipH) a = -a;
  cell.flipV = a > 90;
  if (cell.flipV) a = 180 - a;
  cell.swapAxes = a > 45;
  if (cell.swapAxes) a = 90 - a;

  const double c = std::clamp(size, 1.0, 64.0);
  // Takes the smallest split that gives a cell about 200 levels: a side of 10 pixels has 100 and
  // needs one doubling, a side of 5 has 25 and needs three. Cells too small even for five
  // doublings get 6.
  int16_t e = 6;
  for (int16_t k = 0; k <= 5; ++k)
    if (c * c * double(1 << k) >= 200) {
      e = k;
      break;
    }
  cell.levelBits = e;
  const int32_t mask = (1 << (e / 2)) - 1, mask2 = (1 << ((e + 1) / 2)) - 1;
  const double radians = a * std::numbers::pi / 180.0;
  int32_t i = NearestInteger(c * std::cos(radians)), j = NearestInteger(c * std::sin(radians));

  // Accepts a cell vector and fills in the cell, or leaves it untouched. The vector is reduced by
  // its divisor and doubled until the divisibility tests pass, which ends because the divisors are
  // powers of two. For (10, 0) with one level bit, (1, 0) becomes (2, 0) and the side is 20.
  const auto fits = [&](int32_t ci, int32_t cj) {
    if (ci + cj > kMaxTileSide || ci <= 0 || cj < 0 || ci < cj) return false;
    const int32_t g = std::gcd(ci, cj);
    int32_t A = ci / g, B = cj / g;
    while (A % (mask + 1) != 0 || B % (mask + 1) != 0 || (A + B) % (mask2 + 1) != 0) {
      A *= 2;
      B *= 2;
    }
    const int32_t v = ci * A + cj * B;
    if (v > kMaxTileSide) return false;
    cell.p = ci;
    cell.q = cj;
    cell.a = A;
    cell.b = B;
    cell.size = v;
    return true;
  };
  // A square spiral around the start: 1 step right, 1 up, 2 left, 2 down,
  // 3 right ...
  static constexpr int32_t kSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  // The search ends for each split, since the spiral reaches (1, 0) at the latest, which fits with
  // a supercell vector of at most 8.
  if (!fits(i, j)) {
    bool found = false;
    for (int32_t run = 1, turn = 0; !found; ++turn) {
      Poll();
      const int32_t* step = kSteps[turn % 4];
      for (int32_t k = 0; k < run && !found; ++k) {
        i += step[0];
        j += step[1];
        found = fits(i, j);
      }
      if (turn % 2 == 1) ++run;
    }
  }
  Poll();
  return cell;
}

std::vector<uint8_t> FillThresholdTile(const ScreenCell& cell, int32_t shape) {
  if (shape < kRoundSpot || shape > kCrossSpot) shape = kRoundSpot;
  const int32_t A = cell.a, B = cell.b, v = cell.size;
  const int32_t N = A * A + B * B;
  const double L = std::sqrt(double(N));
  const int32_t cosF = NearestInteger(A * 16384.0 / L), sinF = NearestInteger(B * 16384.0 / L);
  const Fixed scale = Fixed(std::llround(L / v * 1073741824.0));
  // These divisions are exact for a cell from the search: p and q come back as the cell vector and
  // n is p * p + q * q, the pixels in one cell. With p = 10, A = 2 and v = 20, N is 4 cells of 100
  // pixels.
  const int32_t p = v * A / N, q = v * B / N, n = v * v / N;
  const int32_t R = v * B / (2 * N) + v * A / (2 * N) + 4;
  // Pixels are measured in 32nds, so 16 shifts the spot's centre by half a pixel.
  const int32_t offset = shape == kRoundSpot && p == q && p % 2 == 0 ? 16 : 0;

  BudgetedBlock recordBlock(int32_t(sizeof(CellPixel)) * n);
  BudgetedBlock bufferBlock(v * v);
  CellPixel* records = recordBlock.Data<CellPixel>();
  uint8_t* buffer = bufferBlock.Data<uint8_t>();
  int32_t count = 0;
  const auto coordinate = [&](int32_t rotated) {
    int32_t c = PixFixedMultiply(rotated >> kCosineShift, scale) >> 3;
    // With a cell side of 10, a pixel 5 away comes out as 32768, one more than 16 bits hold.
    c = std::clamp(c, -32767, 32767);
    return int16_t(c);
  };
  for (int32_t x = -R; x <= R; ++x) {
    Poll();
    for (int32_t y = -R; y <= R; ++y) {
      const int32_t g = x * x + y * y;
      // A pixel belongs to the cell when no neighbouring centre is nearer. Two sides are strict
      // and the opposite two are not, so a pixel halfway between centres is counted once: for (10,
      // 0) x runs from -5 to 4.
      const bool inside = g < (p - x) * (p - x) + (q - y) * (q - y) && g < (x + q) * (x + q) + (p - y) * (p - y) &&
                          (y + q) * (y + q) + (x + p) * (x + p) >= g && (y + p) * (y + p) + (q - x) * (q - x) >= g;
      if (!inside) continue;
      // Keeps the record block from being overrun; the test after the loops catches a cell with
      // too few pixels.
      if (count >= n) RaiseFailure(kParamErr, 0);
      const int32_t X = 32 * x + offset, Y = 32 * y + offset;
      const int16_t u = coordinate(Y * sinF + X * cosF), w = coordinate(Y * cosF - X * sinF);
      const int16_t key = shape >= kLineSpot ? int16_t(CallRandom() & 0xFFFF) : CellPseudoAngle(u, w);
      records[count++] = {SpotValue(shape, u, w), key, int16_t(x), int16_t(y)};
    }
  }
  if (count != n) RaiseFailure(kParamErr, 0);
  // Descending order gives the highest spot value rank 0 and so the lowest threshold. The position
  // comes last in the comparison, so no two records are equal.
  std::sort(records, records + n, [](const CellPixel& l, const CellPixel& r) {
    return std::tie(l.value, l.key, l.x, l.y) > std::tie(r.value, r.key, r.x, r.y);
  });

  const int32_t e = cell.levelBits;
  const int64_t levels = int64_t(n) << e;
  const auto wrap = [v](int32_t at) { return ((at % v) + v) % v; };
  for (int32_t k0 = 0; k0 < A + B; ++k0) {
    for (int32_t l0 = -B; l0 < A; ++l0) {
      Poll();
      int32_t k = k0, l = l0;
      int32_t f1 = A * k - B * l;
      while (f1 < 0) k += A, l -= B, f1 += N;
      while (f1 >= N) k -= A, l += B, f1 -= N;
      int32_t f2 = A * l + B * k;
      while (f2 < 0) k += B, l += A, f2 += N;
      while (f2 >= N) k -= B, l -= A, f2 -= N;
      // Cells that differ by a whole tile are the same cell. Only the one whose f1 and f2 already
      // lie in 0 to N - 1 is stamped, so each of the N cells is written once.
      if (k != k0 || l != l0) continue;
      const int32_t row0 = k * p - l * q, column0 = k * q + l * p;
      const int64_t d0 = DitherThresholdAt(k & 7, l & 7, e);
      for (int32_t i = 0; i < n; ++i) {
        // The dither value orders the cells within one rank. With 100 pixels and one level bit
        // there are 200 levels, and m from 0 to 199 maps to thresholds 1 to 255.
        const int64_t m = d0 + (int64_t(i) << e);
        buffer[wrap(row0 + records[i].x) * v + wrap(column0 + records[i].y)] =
            uint8_t((m * 510 + 255) / (2 * levels) + 1);
      }
    }
  }
  return std::vector<uint8_t>(buffer, buffer + v * v);
}

PlaneRef BuildHalftoneTile(const THalftoneScreen& screen, Fixed resolution) {
  const ScreenCell cell = FindScreenCell(screen, resolution);
  const std::vector<uint8_t> thresholds = FillThresholdTile(cell, screen.shape);
  const int32_t v = cell.size;
  PlaneRef tile = NewTiledPlane({0, 0, v, v}, 8);
  TTileIterator pieces(tile, tile->Bounds());
  TilePiece piece;
  while (pieces.Next(piece)) {
    TTileWriteLock out(tile.Get(), piece);
    memo::CopyArea::Call(thresholds.data() + piece.rect.top * v + piece.rect.left, out.Pixels(), piece.rows,
                         piece.columns, v, out.RowStride());
  }
  // A tile that was not folded is final; otherwise the flips go into a second plane of the same
  // size.
  if (!cell.flipH && !cell.flipV && !cell.swapAxes) return tile;
  PlaneRef oriented = NewTiledPlane({0, 0, v, v}, 8);
  FlipBuffer(tile, oriented, cell.flipH, cell.flipV, cell.swapAxes);
  return oriented;
}
