#pragma once
// The interpolation kernels of resampling: a linear one and five
// cubic-convolution kernels, the wider ones stretched for reductions. Each
// holds 32 phases of weights in 2.14 that sum to 16384 at every phase, and
// is expanded on first use into the product table the resampling routines
// add up, kept in a purgeable block between uses.
#include <cstdint>

#include "toolbox/Memory.h"

struct ResampleKernel {
  int16_t taps = 0;
  // 32 phases x taps weights, phase-major.
  const int16_t* weights = nullptr;
  // The product table (taps x 32 x 256 values), or none; purgeable while
  // the kernel is not in use.
  MemoryHandle table = nullptr;

  // Builds the table when it is missing or was purged, holds it in memory
  // (its size added to the virtual memory's reserve) and makes the kernel
  // the current one of the resampling routines. Paired with Release, on
  // failure too.
  void Acquire();
  void Release();
};

// Interpolation modes: 0 nearest neighbour, 1 linear, 2 by scale ratio.
enum : int16_t { kInterpolateNearest = 0, kInterpolateLinear = 1, kInterpolateByRatio = 2 };

enum class ResampleKernelId { kLinear, kCubic, kCubic6a, kCubic6b, kCubic8a, kCubic8b };
ResampleKernel& ResampleKernelAt(ResampleKernelId id);
// The kernel of a pass with the scale ratio (destination / source): the
// linear one in mode 1; in mode 2 the 4-tap cubic from 0.917 up, and below
// it the widened ones when reductions may use them, else the 4-tap cubic.
ResampleKernel& ResampleKernelFor(int16_t mode, double ratio, bool allowsReduction = true);

// The linear (mode 1) or 4-tap cubic (mode 2) kernel; other modes nothing.
void AcquireInterpolationKernel(int16_t mode);
void ReleaseInterpolationKernel(int16_t mode);

// Holds a kernel acquired for its scope (none: nothing).
class TKernelHold {
 public:
  explicit TKernelHold(ResampleKernel* kernel) : kernel_(kernel) {
    if (kernel_ != nullptr) kernel_->Acquire();
  }
  ~TKernelHold() {
    if (kernel_ != nullptr) kernel_->Release();
  }
  TKernelHold(const TKernelHold&) = delete;
  TKernelHold& operator=(const TKernelHold&) = delete;

 private:
  ResampleKernel* kernel_;
};
