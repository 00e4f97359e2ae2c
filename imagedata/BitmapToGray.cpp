/*
 * Shrinks a one-bit plane to grey one destination row at a time: it copies ratio rows of bits into
 * a band buffer, reduces them to a row of grey bytes and writes that row out. Missing planes,
 * wrong depths or a ratio below 1 raise an error.
 */
#include "imagedata/BitmapToGray.h"

#include <algorithm>
#include <vector>

#include "imagedata/PlaneRows.h"
#include "pixels/ConversionSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

void ConvertBitmapChannelToGray(const PlaneRef& bits, const PlaneRef& destination, int16_t ratio, int32_t memoryLimit) {
  (void)memoryLimit;  // one destination row at a time
  constexpr ErrorCode kParamErr = -50;
  if (!bits || !destination || bits->Depth() != 1 || destination->Depth() != 8 || ratio < 1)
    RaiseFailure(kParamErr, 0);
  const LongRect& from = bits->Bounds();
  const LongRect& to = destination->Bounds();
  // Only whole blocks count: 103 source columns at ratio 4 give at most 25 grey pixels.
  const int32_t columns = std::min<int32_t>(to.right - to.left, (from.right - from.left) / ratio);
  const int32_t rows = std::min<int32_t>(to.bottom - to.top, (from.bottom - from.top) / ratio);
  if (rows <= 0 || columns <= 0) return;
  // Rounded up to whole bytes: 10 columns at ratio 3 need 30 bits, so 4 bytes.
  const int32_t sourceRowBytes = (columns * ratio + 7) / 8;
  std::vector<uint8_t> band(size_t(sourceRowBytes) * size_t(ratio));
  std::vector<uint8_t> grey(static_cast<size_t>(columns));
  for (int32_t v = 0; v < rows; ++v) {
    PollEventsAndCheckCancel(true);
    const int32_t top = from.top + v * ratio;
    CopyPlaneRowsOut(*bits, {top, from.left, top + ratio, from.left + columns * ratio}, band.data(), sourceRowBytes);
    conv::BitmapToGrayReduce::Call(band.data(), grey.data(), 1, int16_t(columns), 0, sourceRowBytes, columns, ratio);
    CopyPlaneRowsIn(*destination, {to.top + v, to.left, to.top + v + 1, to.left + columns}, grey.data(), columns);
  }
}
