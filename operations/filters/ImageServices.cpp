/*
 * Runs the engine's convolutions through replaceable cells. The calling side packs its channels
 * into address pairs and calls a cell. The engine's own cell routines unpack the pairs again and
 * start the convolution. A failure can't be seen through a cell's plain integer result, so the
 * routines turn it into a code and the caller raises that code again. The feather goes the same
 * way, on bare planes.
 */
#include "operations/filters/ImageServices.h"

#include "editing/MaskSources.h"

namespace {

// Stands in for a failure whose error is 0, so that an answer of 0 always means success.
constexpr ErrorCode kSilentCode = -128;

// Runs the body under a failure frame: 0, or the failure's code (-128 for a
// failure without one).
template <class Body>
int16_t Answer(Body&& body) {
  // Both ways out pop the frame. The error is read into a local before the frame is caught and
  // popped.
  FailureFrame frame;
  if (frame.Try(body)) {
    frame.Pop();
    return 0;
  }
  const ErrorCode error = frame.Error();
  frame.Catch();
  frame.Pop();
  return error == 0 ? kSilentCode : error;
}

// The channel points at the matte beside it in the same object. A copied Unpacked would still
// point into the original, so build it in place and keep it alive through the convolution.
struct Unpacked {
  ChannelMatte matte;
  FilterChannel channel;
  explicit Unpacked(const ChannelPortPair& pair) {
    if (pair.matteMask != nullptr) matte.mask = *pair.matteMask;
    matte.kind = pair.matteKind;
    if (pair.channel != nullptr) channel.plane = *pair.channel;
    channel.matte = &matte;
    channel.outsideValue = pair.outsideValue;
  }
};

// An absent mask becomes an empty reference, the reverse of what the callers below do when they
// pass one.
PlaneRef MaskOf(const PlaneRef* mask) { return mask != nullptr ? *mask : PlaneRef(); }

// Only the mask may be null; the pairs and the area are dereferenced unchecked.
int16_t ConvolveCell(const ChannelPortPair* source, const ChannelPortPair* destination, const PlaneRef* mask,
                     const LongRect* area, int32_t deviation, uint8_t threeBoxes) {
  return Answer([&] {
    const Unpacked from(*source), to(*destination);
    RunConvolution(from.channel, to.channel, *area, deviation, threeBoxes != 0, MaskOf(mask));
  });
}

int16_t ConvolveWithKernelCell(const ChannelPortPair* source, const ChannelPortPair* destination,
                               const PlaneRef* mask, const LongRect* area, int32_t deviation, uint8_t threeBoxes,
                               int16_t amount, int16_t threshold) {
  return Answer([&] {
    const Unpacked from(*source), to(*destination);
    RunConvolutionWithKernel(from.channel, to.channel, *area, deviation, threeBoxes != 0, amount, threshold,
                             MaskOf(mask));
  });
}

// The answer is the size itself, which leaves no value for an error code, so this runs without
// Answer.
int16_t KernelSizeCell(int32_t deviation, uint8_t threeBoxes) { return KernelSize(deviation, threeBoxes != 0); }

// The engine's routines are in the cells from the start.
const bool gCellsInstalled = (InstallConvolutionCells(), true);

// Holds addresses into the caller's channel, not copies, so the channel must outlive the cell
// call.
struct Packed {
  ChannelPortPair pair;
  explicit Packed(const FilterChannel& channel) {
    pair.channel = &channel.plane;
    // Without a matte in force the pair keeps its defaults, a null mask and kind 0.
    if (MatteInForce(channel.matte)) {
      pair.matteMask = &channel.matte->mask;
      pair.matteKind = int16_t(channel.matte->kind);
    }
    pair.outsideValue = channel.outsideValue;
  }
};

}  // namespace

// Calling this again puts the engine's routines back over any replacement.
void InstallConvolutionCells() {
  hilv::Convolve::Install(&ConvolveCell);
  hilv::ConvolveWithKernel::Install(&ConvolveWithKernelCell);
  hilv::KernelSize::Install(&KernelSizeCell);
}

int16_t CallKernelSizeService(Deviation deviation, bool threeBoxes) {
  (void)gCellsInstalled;
  return hilv::KernelSize::Call(deviation, threeBoxes ? 1 : 0);
}

void ConvolveThroughService(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                            Deviation deviation, bool threeBoxes, const PlaneRef& selectionMask) {
  const Packed from(source), to(destination);
  const int16_t result =
      hilv::Convolve::Call(&from.pair, &to.pair, selectionMask ? &selectionMask : nullptr, &area, deviation,
                           threeBoxes ? 1 : 0);
  // A failure inside the cell thus reaches the caller as a failure again, with -128 for one that
  // had no code.
  if (result != 0) RaiseFailure(result);
}

void UnsharpThroughService(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                           Deviation deviation, bool threeBoxes, int16_t amount, int16_t threshold,
                           const PlaneRef& selectionMask) {
  const Packed from(source), to(destination);
  const int16_t result = hilv::ConvolveWithKernel::Call(&from.pair, &to.pair, selectionMask ? &selectionMask : nullptr,
                                                        &area, deviation, threeBoxes ? 1 : 0, amount, threshold);
  if (result != 0) RaiseFailure(result);
}

// The two channels are temporaries that last until the call returns, which is as long as the
// packed addresses are used. The outside value applies to the source.
void ConvolveChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, Deviation deviation,
                     bool threeBoxes, int16_t outsideValue) {
  ConvolveThroughService({source, nullptr, outsideValue}, {destination, nullptr, kRepeatEdgePixels}, area, deviation,
                         threeBoxes, PlaneRef());
}

// Margin and blur both ask for the three-box kernel; they must agree, or the margin would not
// match the blur's reach.
void InstallFeatherPass() {
  FeatherService& feather = GetFeatherService();
  feather.kernelMargin = [](Fixed radius) { return int32_t(CallKernelSizeService(radius, true)); };
  feather.blur = [](const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, Fixed radius) {
    ConvolveChannel(source, destination, rect, radius, true, 0);
  };
}
