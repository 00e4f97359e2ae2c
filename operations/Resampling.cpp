#include "operations/Resampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/PlaneRows.h"
#include "pixels/ResampleSuite.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr ErrorCode kParamErr = -50;
constexpr int kMargin = 4;

// --- Kernels --------------------------------------------------------------

struct Kernel {
  int16_t taps = 0;
  std::vector<int16_t> weights;  // phase-major
  std::vector<int32_t> table;    // the product table, built on first use
};

double Cubic(double x) {
  x = std::fabs(x);
  if (x < 1) return 1.25 * x * x * x - 2.25 * x * x + 1;
  if (x < 2) return -0.75 * x * x * x + 3.75 * x * x - 6 * x + 3;
  return 0;
}

Kernel MakeLinear() {
  Kernel k;
  k.taps = 2;
  for (int p = 0; p < kResamplePhases; ++p) {
    k.weights.push_back(int16_t(16384 - 512 * p));
    k.weights.push_back(int16_t(512 * p));
  }
  return k;
}

Kernel MakeCubic(int16_t taps, double stretch) {
  Kernel k;
  k.taps = taps;
  for (int p = 0; p < kResamplePhases; ++p) {
    std::vector<double> raw(static_cast<size_t>(taps));
    double sum = 0;
    for (int t = 0; t < taps; ++t) {
      raw[size_t(t)] = Cubic((t + 1 - taps / 2 - p / 32.0) / stretch);
      sum += raw[size_t(t)];
    }
    std::vector<int32_t> rounded(static_cast<size_t>(taps));
    int32_t total = 0;
    size_t largest = 0;
    for (int t = 0; t < taps; ++t) {
      rounded[size_t(t)] = int32_t(std::round(16384.0 * raw[size_t(t)] / sum));
      total += rounded[size_t(t)];
      if (rounded[size_t(t)] > rounded[largest]) largest = size_t(t);
    }
    rounded[largest] += 16384 - total;
    for (int32_t w : rounded) k.weights.push_back(int16_t(w));
  }
  return k;
}

enum KernelId { kLinear, kCubic, kCubic6a, kCubic6b, kCubic8a, kCubic8b, kKernelCount };

Kernel& KernelAt(KernelId id) {
  static std::array<Kernel, kKernelCount> kernels = {
      MakeLinear(),          MakeCubic(4, 1.0), MakeCubic(6, std::pow(2.0, 0.25)), MakeCubic(6, std::sqrt(2.0)),
      MakeCubic(8, std::pow(2.0, 0.75)), MakeCubic(8, 2.0)};
  return kernels[size_t(id)];
}

KernelId KernelIdFor(int16_t mode, double ratio) {
  if (mode == kInterpolateLinear) return kLinear;
  if (ratio >= 0.917) return kCubic;
  if (ratio >= 0.771) return kCubic6a;
  if (ratio >= 0.648) return kCubic6b;
  if (ratio >= 0.545) return kCubic8a;
  return kCubic8b;
}

// Selects the kernel for the filter routines of the resampling suite.
void SelectKernel(Kernel& kernel) {
  if (kernel.table.empty()) {
    kernel.table.resize(size_t(kernel.taps) * kResampleTapSize);
    rsmp::BuildFilterTable::Call(kernel.taps, kernel.weights.data(), kernel.table.data());
  }
  rsmp::SetFilterTable::Call(kernel.taps, kernel.table.data(), 0);
}

// --- One axis ---------------------------------------------------------------

// 32 times the source coordinate of destination pixel j's centre, source
// pixel k at 32k, rounded to the nearest 1/32.
int32_t SourcePosition(int32_t j, int32_t source, int32_t destination) {
  const int64_t n = (2 * int64_t(j) + 1) * source;
  const int64_t q = n / destination, r = n % destination;
  return int32_t(16 * (q - 1) + (destination / 2 + 16 * r) / destination);
}

struct AxisMap {
  bool nearest = false;
  int32_t source = 0, destination = 0, intermediate = 0;
  std::vector<int16_t> index;     // per destination pixel
  std::vector<uint8_t> phase;     // per destination pixel, with a kernel pass
  std::vector<int16_t> boxWidth;  // per intermediate pixel, with a box pass
  Kernel* kernel = nullptr;

  bool HasBox() const { return intermediate != source; }
};

AxisMap MakeAxisMap(int32_t source, int32_t destination, int16_t mode) {
  AxisMap map;
  map.source = map.intermediate = source;
  map.destination = destination;
  map.index.resize(size_t(destination));
  if (mode == kInterpolateNearest || source == 1 || source == destination) {
    map.nearest = true;
    for (int32_t j = 0; j < destination; ++j)
      map.index[size_t(j)] = int16_t(std::clamp((SourcePosition(j, source, destination) + 16) >> 5, 0, source - 1));
    return map;
  }
  int32_t I = source;
  if (destination == 1)
    I = 1;
  else if (2 * destination < source)
    I = 2 * destination;
  if (mode == kInterpolateLinear && I != source && I != destination) I = destination;
  map.intermediate = I;
  if (I != source) {
    map.boxWidth.resize(size_t(I));
    int32_t last = 0;
    for (int32_t i = 0; i < I; ++i) {
      const int32_t end = int32_t((int64_t(i) + 1) * source / I);
      map.boxWidth[size_t(i)] = int16_t(end - last);
      if (I == destination) map.index[size_t(i)] = int16_t(last);
      last = end;
    }
  }
  if (I != destination) {
    map.kernel = &KernelAt(KernelIdFor(mode, double(destination) / I));
    map.phase.resize(size_t(destination));
    for (int32_t j = 0; j < destination; ++j) {
      const int32_t p = SourcePosition(j, I, destination);
      map.index[size_t(j)] = int16_t(p >> 5);
      map.phase[size_t(j)] = uint8_t(p & 31);
    }
  }
  return map;
}

// An image in memory, row by row.
struct Pixels {
  int32_t rows = 0, columns = 0;
  std::vector<uint8_t> bytes;
  uint8_t* Row(int32_t r) { return bytes.data() + size_t(r) * size_t(columns); }
};

Pixels NewPixels(int32_t rows, int32_t columns) {
  Pixels p;
  p.rows = rows;
  p.columns = columns;
  p.bytes.resize(size_t(rows) * size_t(columns));
  return p;
}

// Changes the width of every row.
Pixels ResampleRows(Pixels& in, const AxisMap& map) {
  Pixels out = NewPixels(in.rows, map.destination);
  std::vector<uint8_t> line(size_t(map.intermediate) + 2 * kMargin);
  if (map.kernel != nullptr) SelectKernel(*map.kernel);
  for (int32_t r = 0; r < in.rows; ++r) {
    PollEventsAndCheckCancel(true);
    const uint8_t* from = in.Row(r);
    uint8_t* to = out.Row(r);
    if (map.nearest) {
      for (int32_t j = 0; j < map.destination; ++j) to[j] = from[map.index[size_t(j)]];
      continue;
    }
    uint8_t* mid = line.data() + kMargin;
    if (map.HasBox()) {
      rsmp::AverageColumns::Call(from, mid, 1, int16_t(map.intermediate), map.boxWidth.data(), int16_t(in.columns),
                                 int16_t(map.intermediate));
    } else {
      std::copy(from, from + in.columns, mid);
    }
    if (map.kernel == nullptr) {
      std::copy(mid, mid + map.destination, to);
      continue;
    }
    std::fill(line.begin(), line.begin() + kMargin, mid[0]);
    std::fill(mid + map.intermediate, mid + map.intermediate + kMargin, mid[map.intermediate - 1]);
    rsmp::FilterColumns::Call(mid, to, 1, int16_t(map.destination), map.index.data(), map.phase.data(),
                              int16_t(line.size()), int16_t(map.destination));
  }
  return out;
}

// Changes the height of every column.
Pixels ResampleColumns(Pixels& in, const AxisMap& map) {
  const int32_t width = in.columns;
  Pixels out = NewPixels(map.destination, width);
  if (map.nearest) {
    for (int32_t j = 0; j < map.destination; ++j) {
      PollEventsAndCheckCancel(true);
      std::copy_n(in.Row(map.index[size_t(j)]), width, out.Row(j));
    }
    return out;
  }
  Pixels mid = NewPixels(map.intermediate + 2 * kMargin, width);
  if (map.HasBox()) {
    PollEventsAndCheckCancel(true);
    rsmp::AverageRows::Call(in.bytes.data(), mid.Row(kMargin), int16_t(map.intermediate), int16_t(width),
                            map.boxWidth.data(), int16_t(width), int16_t(width));
  } else {
    std::copy(in.bytes.begin(), in.bytes.end(), mid.Row(kMargin));
  }
  if (map.kernel == nullptr) {
    std::copy_n(mid.Row(kMargin), size_t(map.destination) * size_t(width), out.bytes.begin());
    return out;
  }
  for (int32_t m = 0; m < kMargin; ++m) {
    std::copy_n(mid.Row(kMargin), width, mid.Row(m));
    std::copy_n(mid.Row(kMargin + map.intermediate - 1), width, mid.Row(kMargin + map.intermediate + m));
  }
  SelectKernel(*map.kernel);
  for (int32_t j = 0; j < map.destination; ++j) {
    PollEventsAndCheckCancel(true);
    rsmp::FilterRows::Call(mid.Row(kMargin), out.Row(j), 1, int16_t(width), &map.index[size_t(j)],
                           &map.phase[size_t(j)], int16_t(width), int16_t(width));
  }
  return out;
}

int32_t Height(const LongRect& r) { return r.bottom - r.top; }
int32_t Width(const LongRect& r) { return r.right - r.left; }

}  // namespace

int16_t InterpolationPreference() { return CurrentPreferences().interpolation; }

void SetInterpolationPreference(int16_t mode) { CurrentPreferences().interpolation = mode; }

ResampleKernelWeights ResampleKernelFor(int16_t mode, double ratio) {
  const Kernel& kernel = KernelAt(KernelIdFor(mode, ratio));
  return {kernel.taps, kernel.weights.data()};
}

void ResampleImageGeneral(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                          const LongRect& destinationRect, int16_t mode, int32_t bufferLimit) {
  (void)bufferLimit;  // the passes work in memory of their own
  if (!source || !destination || source->Depth() != 8 || destination->Depth() != 8) RaiseFailure(kParamErr, 0);
  const int32_t sh = Height(sourceRect), sw = Width(sourceRect);
  const int32_t dh = Height(destinationRect), dw = Width(destinationRect);
  if (sh <= 0 || sw <= 0 || dh <= 0 || dw <= 0) return;
  if (std::max({sh, sw, dh, dw}) > INT16_MAX) RaiseFailure(kParamErr, 0);
  Pixels image = NewPixels(sh, sw);
  CopyPlaneRowsOut(*source, sourceRect, image.bytes.data(), sw);
  if (sw != dw) {
    const AxisMap across = MakeAxisMap(sw, dw, mode);
    const AxisMap down = MakeAxisMap(sh, dh, mode);
    // The cheaper order first: columns when they shrink the work more.
    if (int64_t(sw) * dh < int64_t(sh) * dw && sh != dh) {
      image = ResampleColumns(image, down);
      image = ResampleRows(image, across);
    } else {
      image = ResampleRows(image, across);
      if (sh != dh) image = ResampleColumns(image, down);
    }
  } else if (sh != dh) {
    image = ResampleColumns(image, MakeAxisMap(sh, dh, mode));
  }
  CopyPlaneRowsIn(*destination, destinationRect, image.bytes.data(), dw);
}

void ResampleImage(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                   const LongRect& destinationRect, bool nearest, int32_t bufferLimit) {
  const int16_t mode = nearest ? int16_t(kInterpolateNearest) : InterpolationPreference();
  // Planes of 8 bits go the way plug-ins reach resampling: a failure comes
  // back as a code (a silent one as -128) and is raised again.
  ErrorCode error = 0;
  MessageNumber message = 0;
  FailureFrame frame;
  if (!frame.Try([&] { ResampleImageGeneral(source, destination, sourceRect, destinationRect, mode, bufferLimit); })) {
    error = frame.Error() != 0 ? frame.Error() : kUserCancelled;
    message = frame.Message();
    frame.Catch();
  }
  frame.Pop();
  if (error != 0) RaiseFailure(error, message);
}
