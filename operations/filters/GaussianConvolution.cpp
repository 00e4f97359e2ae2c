/*
 * Blurs a channel into another over an area and, for kernels that combine, mixes the result with
 * the unfiltered pixels. RunConvolution and RunConvolutionWithKernel just pick the kernel object;
 * ConvolveWithKernel picks the method from the deviation and the memory, then calls RunAreaFilter
 * or SeparableConvolution. The latter runs SeparablePass twice through a temporary plane, and the
 * second run does the combine and the mask. The filter-suite routines take no weights, box sizes
 * or amounts as arguments, so the calls that set these must come before the routines that use
 * them.
 */
#include "operations/filters/GaussianConvolution.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/MemoryBudget.h"
#include "operations/filters/BandFilter.h"
#include "operations/filters/BandWindow.h"
#include "pixels/FilterSuite.h"
#include "pixels/MathRoutines.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

int64_t AreaOf(const LongRect& r) { return r.IsEmpty() ? 0 : int64_t(r.bottom - r.top) * (r.right - r.left); }

// The memory a separable pass needs: the kind's reservation answers how
// much it holds; one that is too small fails with scratch space full.
void CheckSeparableReservation(const TConvolutionKernel& kernel, int64_t bytes) {
  int32_t base = 0, size = 0;
  // The request is capped to fit the 32-bit argument, but the test below still compares against
  // the full byte count. A reported size of 0 does not fail.
  filt::GetKindExtraSizes::Call(kernel.SeparableKind(), int32_t(std::min<int64_t>(bytes, INT32_MAX)), &base, &size);
  if (size > 0 && size < bytes) RaiseFailure(kScratchSpaceFullError);
}

// What the second pass does to each finished piece: the kernel's combine
// with the unfiltered pixels, then the selection mask.
struct Finish {
  const TConvolutionKernel* kernel = nullptr;
  // Null in the first of the two passes, which turns off both the combine and the mask.
  const FilterChannel* unfiltered = nullptr;
  PlaneRef mask;
  FilterParameters parameters;
};

// Runs one direction of the blur. It keeps references to the kernel, the channels and the finish,
// so these must outlive the object.
class SeparablePass {
 public:
  SeparablePass(const TConvolutionKernel& kernel, const FilterChannel& from, const FilterChannel& to,
                const LongRect& area, int16_t radius, const Finish& finish)
      : kernel_(kernel), from_(from), to_(to), area_(area), radius_(radius), finish_(finish) {}

  // Down the columns, in strips of whole columns the window high.
  void Vertical() {
    const int32_t windowRows = area_.bottom - area_.top + 2 * radius_;
    // The box routines take their counts as int16_t, so a larger window is refused. For example,
    // 32000 rows with a radius of 400 need 32000 + 800 = 32800, above 32767.
    if (windowRows > INT16_MAX) RaiseFailure(kMemFullErr);
    const int32_t fast = from_.plane->TileWidth();
    FailureFrame frame;
    if (!frame.Try([&] {
          // Two windows, source and destination, at one byte a pixel plus the slack for each row.
          // A tile width of 256 and 1000 window rows give 2 * 512 * 1000 = 1,024,000 bytes, so the
          // next test but one wants at least 2,048,000 available.
          const int64_t bytes = 2 * int64_t(fast + MemoryAlignmentSlack()) * windowRows;
          CheckSeparableReservation(kernel_, bytes);
          if (bytes > VMAvailableBytes() / 2) RaiseFailure(kMemFullErr);
          VerticalStrips(fast, windowRows);
        })) {
      if (IsMemoryShortage(frame.Error())) {
        frame.Catch();
        frame.Pop();
        // The second try starts again at the area's left edge, recomputing strips already written.
        // It runs after the frame is popped, so a failure in it goes to the caller.
        const int32_t narrow = int32_t(std::min<int64_t>(
            {from_.plane->TileWidth(), to_.plane->TileWidth(), INT32_MAX / windowRows, area_.right - area_.left}));
        if (narrow <= 0) RaiseFailure(kMemFullErr);
        VerticalStrips(narrow, windowRows);
        // Leaves here because the frame has been popped already; falling through would pop it
        // twice.
        return;
      }
    }
    frame.Pop();
  }

  // Along the rows, in bands the window wide.
  void Horizontal() {
    const int32_t windowColumns = area_.right - area_.left + 2 * radius_;
    if (windowColumns > INT16_MAX) RaiseFailure(kMemFullErr);
    const int32_t rows = int32_t(std::min<int64_t>(
        {from_.plane->TileHeight(), to_.plane->TileHeight(), INT32_MAX / windowColumns, area_.bottom - area_.top}));
    // With no rows in a band, the loop below would never move on.
    if (rows <= 0) RaiseFailure(kMemFullErr);
    CheckSeparableReservation(kernel_, 2 * int64_t(windowColumns + MemoryAlignmentSlack()) * rows);
    const LongRect limit{area_.top, area_.left - radius_, area_.bottom, area_.right + radius_};
    TSourceBandWindow source(from_, limit);
    TDestBandWindow destination(to_, {0, -radius_, 0, radius_});
    source.AllowDirect(false);
    source.SetGeometry(windowColumns);
    destination.SetGeometry(windowColumns);
    source.Allocate(rows, 0, nullptr);
    destination.Allocate(rows, 0, nullptr);
    Unfiltered unfiltered(finish_, area_.right - area_.left, rows);
    for (int32_t top = area_.top; top < area_.bottom;) {
      PollEventsAndCheckCancel(true);
      const int32_t bottom = std::min(top + rows, area_.bottom);
      // Each band takes its share of the rows still to do, not of the total: 100 rows in bands of
      // 25 give 1/4, 1/3, 1/2 and 1.
      TProgressRange share(double(bottom - top) / double(area_.bottom - top));
      const LongRect band{top, area_.left, bottom, area_.right};
      const LongRect window{top, area_.left - radius_, bottom, area_.right + radius_};
      {
        TProgressRange load(0.1);
        source.Load(window);
      }
      destination.SetRect(window);
      {
        // More of the progress is left over when the combine still has to run on the band.
        TProgressRange run(finish_.unfiltered != nullptr && kernel_.Combines() ? 0.6 : 0.9);
        filt::BoxSequenceRows::Call(source.At(top, area_.left), destination.At(top, area_.left), int16_t(bottom - top),
                                    int16_t(area_.right - area_.left), source.RowStride(), destination.RowStride());
      }
      // The combine and the mask work in the destination window, so they must come before the
      // write. Only the band is written; the margins of radius columns are dropped.
      unfiltered.Apply(destination, band);
      destination.WriteBack(band);
      top = bottom;
    }
  }

 private:
  static int32_t MemoryAlignmentSlack() { return 256; }

  // The unfiltered pixels of each finished piece, for the combine and the
  // selection mask.
  class Unfiltered {
   public:
    Unfiltered(const Finish& finish, int32_t columns, int32_t rows) : finish_(finish) {
      // The window is set up only if a combine or a mask will read it; otherwise Apply returns at
      // once.
      if (finish_.unfiltered == nullptr || (!finish_.kernel->Combines() && !finish_.mask)) return;
      window_.emplace(*finish_.unfiltered, LongRect{});
      window_->SetGeometry(columns);
      window_->Allocate(rows, 0, nullptr);
    }
    void Apply(const TDestBandWindow& destination, const LongRect& piece) {
      if (!window_) return;
      window_->Load(piece);
      // The combine runs before the mask, so that the mask mixes the unfiltered pixels with the
      // finished result and not with the bare blur.
      if (finish_.kernel->Combines())
        finish_.kernel->Combine(finish_.parameters, window_->At(piece.top, piece.left),
                                destination.At(piece.top, piece.left), int16_t(piece.bottom - piece.top),
                                int16_t(piece.right - piece.left), window_->RowStride(), destination.RowStride());
      if (finish_.mask) MixWindowsThroughMask(finish_.mask, *window_, destination, piece);
    }

   private:
    const Finish& finish_;
    std::optional<TSourceBandWindow> window_;
  };

  void VerticalStrips(int32_t stripWidth, int32_t windowRows) {
    const LongRect limit{area_.top - radius_, area_.left, area_.bottom + radius_, area_.right};
    TSourceBandWindow source(from_, limit);
    TDestBandWindow destination(to_, {int16_t(-radius_), 0, radius_, 0});
    source.AllowDirect(false);
    source.SetGeometry(stripWidth);
    destination.SetGeometry(stripWidth);
    // The window holds the full height with both margins, so each strip is filtered from top to
    // bottom in one call. An area 100 columns wide with strips of 64 takes two, of 64 and 36
    // columns.
    source.Allocate(windowRows, 0, nullptr);
    destination.Allocate(windowRows, 0, nullptr);
    // The unfiltered pixels need no margins, so this window is just the area's height.
    Unfiltered unfiltered(finish_, stripWidth, area_.bottom - area_.top);
    TProgressRange walk(0.9);
    for (int32_t left = area_.left; left < area_.right;) {
      PollEventsAndCheckCancel(true);
      const int32_t right = std::min(left + stripWidth, area_.right);
      TProgressRange share(double(right - left) / double(area_.right - left));
      const LongRect strip{area_.top, left, area_.bottom, right};
      const LongRect window{area_.top - radius_, left, area_.bottom + radius_, right};
      {
        TProgressRange load(0.1);
        source.Load(window);
      }
      destination.SetRect(window);
      filt::BoxSequenceColumns::Call(source.At(area_.top, left), destination.At(area_.top, left),
                                     int16_t(area_.bottom - area_.top), int16_t(right - left), source.RowStride(),
                                     destination.RowStride());
      {
        TProgressRange finish(0.2);
        unfiltered.Apply(destination, strip);
        destination.WriteBack(strip);
      }
      left = right;
    }
  }

  const TConvolutionKernel& kernel_;
  const FilterChannel& from_;
  const FilterChannel& to_;
  LongRect area_;
  int16_t radius_;
  const Finish& finish_;
};

void SeparableConvolution(const TConvolutionKernel& kernel, const FilterChannel& source,
                          const FilterChannel& destination, const LongRect& area, int16_t radius,
                          const PlaneRef& selectionMask, const FilterParameters& parameters) {
  const LongRect& bounds = source.plane->Bounds();
  const LongRect vertical = LongRect{area.top - radius, area.left, area.bottom + radius, area.right}.Intersect(bounds);
  const LongRect horizontal =
      LongRect{area.top, area.left - radius, area.bottom, area.right + radius}.Intersect(bounds);
  // The temporary plane must reach a radius beyond the area in the direction of the second pass.
  // For 100 rows by 400 columns and a radius of 50, well inside the plane, rows first needs 200 *
  // 400 = 80,000 pixels and columns first 100 * 500 = 50,000, so the columns go first. A tie goes
  // to rows first.
  const bool rowsFirst = !(AreaOf(horizontal) < AreaOf(vertical));
  PlaneRef temporary = NewTiledPlane(rowsFirst ? vertical : horizontal, 8);
  // Beyond the temporary plane lies what the first pass makes of the
  // source's outside: a constant stays that constant, edge pixels repeat.
  const FilterChannel between{temporary, nullptr,
                              source.outsideValue == kLeaveOutsideAsIs ? kRepeatEdgePixels : source.outsideValue};
  // The first pass gets no unfiltered channel and no mask, since its output is blurred one way
  // only. The last pass combines with the original source, not with the temporary plane.
  const Finish none{&kernel, nullptr, PlaneRef(), parameters};
  const Finish last{&kernel, &source, selectionMask, parameters};
  if (rowsFirst) {
    {
      TProgressRange first(0.5);
      SeparablePass(kernel, source, between, vertical, radius, none).Horizontal();
    }
    SeparablePass(kernel, between, destination, area, radius, last).Vertical();
  } else {
    {
      TProgressRange first(0.5);
      SeparablePass(kernel, source, between, horizontal, radius, none).Vertical();
    }
    SeparablePass(kernel, between, destination, area, radius, last).Horizontal();
  }
}

}  // namespace

FilterParameters TConvolutionKernel::Parameters(Deviation deviation) const { return {deviation, 0, 0}; }

void TConvolutionKernel::Combine(const FilterParameters& parameters, const uint8_t* unfiltered, uint8_t* blurred,
                                 int16_t rows, int16_t columns, int16_t unfilteredStride, int16_t blurredStride) const {
  if (!combines_) return;
  // UnsharpCore is given no amount or threshold, so the parameters must be set under this kernel's
  // key just before it runs.
  UseFilterParameters(parameterKind_, parameters);
  filt::UnsharpCore::Call(unfiltered, blurred, rows, columns, unfilteredStride, blurredStride);
}

FilterParameters TUnsharpKernel::Parameters(Deviation deviation) const { return {deviation, amount_, threshold_}; }

TConvolutionKernel GaussianKernel() { return TConvolutionKernel(14, false, 17, 20, 23); }

// Samples the bell curve, scales it to integers that sum to the total, and trims zero ends. With
// deviation 0.5 and total 255, seven samples truncate to 0, 0, 54, 143, 54, 0, 0; the missing 4 go
// to the centre, leaving 54, 147, 54 and a radius of 1.
GaussianWeights ComputeGaussianWeights(Deviation deviation, int32_t total) {
  GaussianWeights result;
  // One weight holding the whole total, with radius 0, leaves the pixels as they are.
  if (deviation <= 0) {
    result.weights = {total};
    return result;
  }
  // Ten times the deviation, rounded, is about the full width of the kernel: 1.0 gives k = 10 and
  // h = 5, thus 11 samples.
  const int32_t k = PixFixedRound(PixFixedMultiply(deviation, 10 << 16));
  int32_t h = (k + 1) / 2;
  const double s = deviation / 65536.0;
  const double log2e = std::log2(std::exp(1.0));
  // The power of two with the log2e factor equals exp(-x * x / (2 * s * s)).
  auto g = [&](double x) { return std::pow(2.0, -x * x / (2 * s * s) * log2e); };
  std::vector<double> real(size_t(2 * h + 1));
  real[size_t(h)] = (1 + g(0.5)) / 2;
  // Each weight is the mean of the curve at the pixel's two edges; the centre above averages its
  // peak of 1 with the value half a pixel out.
  for (int32_t d = 1; d <= h; ++d) real[size_t(h - d)] = real[size_t(h + d)] = (g(d - 0.5) + g(d + 0.5)) / 2;
  double sum = 0;
  for (double w : real) sum += w;
  std::vector<int32_t>& weights = result.weights;
  weights.resize(real.size());
  int64_t integerSum = 0;
  for (size_t i = 0; i < real.size(); ++i) {
    weights[i] = int32_t(std::min<double>(total, std::trunc(real[i] / sum * total)));
    integerSum += weights[i];
  }
  // Truncation can only lose, so the shortfall goes to the centre. This keeps the sum exact and
  // the kernel symmetric.
  weights[size_t(h)] += int32_t(total - integerSum);
  // The weights are symmetric, so a zero in front means a zero at the back. Removing them in pairs
  // keeps h at the centre and avoids a needlessly large radius.
  while (weights.size() > 1 && weights.front() == 0) {
    weights.erase(weights.begin());
    weights.pop_back();
    --h;
  }
  result.radius = int16_t(h);
  return result;
}

void ConvolveWithKernel(const TConvolutionKernel& kernel, const FilterChannel& source,
                        const FilterChannel& destination, const LongRect& area, Deviation deviation, bool threeBoxes,
                        const PlaneRef& selectionMask) {
  const FilterParameters parameters = kernel.Parameters(deviation);
  if (deviation <= filt::GetKernelBudget::Call()) {
    int16_t longest = 0;
    int32_t total = 255;
    filt::GetKernelLimits::Call(&longest, &total);
    const GaussianWeights weights = ComputeGaussianWeights(deviation, total);
    // The weights must be in place before RunAreaFilter starts, as it is passed only their radius.
    filt::SetConvolutionKernel::Call(weights.weights.data(), weights.radius);
    RunAreaFilter(source, destination, area, kernel.DirectKind(), weights.radius, selectionMask, parameters);
    return;
  }
  // This call also has to come before either box method, whose routines are not told the box
  // sizes.
  const int16_t radius = filt::PlanBoxSequence::Call(deviation, threeBoxes ? 1 : 0);
  const int32_t memory = std::max(BandFilterAvailableBytes() / 12, 65536);
  // The memory figure is at least 65536, whose root is 256. At that floor a radius of 51 (255)
  // still runs the cascade, and 52 (260) goes to the two separate passes.
  if (5.0 * radius >= std::sqrt(double(memory)))
    SeparableConvolution(kernel, source, destination, area, radius, selectionMask, parameters);
  else
    RunAreaFilter(source, destination, area, kernel.CascadeKind(), radius, selectionMask, parameters);
}

void RunConvolution(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                    Deviation deviation, bool threeBoxes, const PlaneRef& selectionMask) {
  ConvolveWithKernel(GaussianKernel(), source, destination, area, deviation, threeBoxes, selectionMask);
}

void RunConvolutionWithKernel(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                              Deviation deviation, bool threeBoxes, int16_t amount, int16_t threshold,
                              const PlaneRef& selectionMask) {
  ConvolveWithKernel(TUnsharpKernel(amount, threshold), source, destination, area, deviation, threeBoxes,
                     selectionMask);
}

// Has to follow the same choice as ConvolveWithKernel, or callers would allow for the wrong
// margin. For small deviations the radius is the trimmed one: 0.5 with a total of 255 gives 1, not
// the 3 first sampled.
int16_t KernelSize(Deviation deviation, bool threeBoxes) {
  if (deviation > filt::GetKernelBudget::Call()) return filt::PlanBoxSequence::Call(deviation, threeBoxes ? 1 : 0);
  int16_t longest = 0;
  int32_t total = 255;
  filt::GetKernelLimits::Call(&longest, &total);
  return ComputeGaussianWeights(deviation, total).radius;
}
