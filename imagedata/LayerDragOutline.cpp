#include "imagedata/LayerDragOutline.h"

#include "toolbox/DitherDeviceLoop.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShapeDrawing.h"

namespace {

// The drag outline's pen: every bit set, so that the XOR frames are solid
// lines one pixel wide.
constexpr PortPattern kDragOutlinePattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

DrawingPort* BeginXorOutlineDrawing() {
  DrawingPort* saved = GetCurrentPort();
  SetCurrentPort(GetDesktopPort());
  ResetPortPen();
  return saved;
}

void DrawLayerDragOutline(const ShortRect& rect, ShortPoint first, ShortPoint second, int16_t kind) {
  if (rect.IsEmpty()) return;
  DrawingPort* saved = BeginXorOutlineDrawing();
  const ShortRect a = rect.OffsetCopy(first);
  const ShortRect b = rect.OffsetCopy(second);
  TDeviceLoop loop;
  loop.Construct(a.Union(b));
  while (loop.Next()) {
    SetPortPenPattern(kDragOutlinePattern);
    if (kind == 2 || kind == 3) FrameShortRect(a);
    if (kind == 2 || kind == 1) FrameShortRect(b);
  }
  loop.State().Restore();
  SetCurrentPort(saved);
}
