/*
 * Draws a check box by hand and turns mouse tracking into a toggle. TrackStep keeps highlighted_
 * in step with the mouse while tracking and flips checked_ on a release inside; it only
 * invalidates the extent, and Draw paints from the two flags.
 */
#include "framework/controls/MiniCheckBox.h"

#include "toolbox/DitherFill.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"

void TMiniCheckBox::Draw(const LongRect&) {
  const ShortRect extent = GetExtentInWindow();
  const bool dimmed = IsDimmed() || !IsEnabled();
  const bool began = dimmed && BeginDimmedDrawing(extent);
  const ShortRect box{int16_t(extent.top + 1), int16_t(extent.left + 1), int16_t(extent.top + 10),
                      int16_t(extent.left + 10)};
  FrameShortRect(box);
  if (checked_) {
    MovePenTo(box.left, box.top);
    DrawLineTo(int16_t(box.right - 1), int16_t(box.bottom - 1));
    MovePenTo(int16_t(box.right - 1), box.top);
    DrawLineTo(box.left, int16_t(box.bottom - 1));
  }
  if (highlighted_) InvertShortRect(box);
  const CountedString title = StoredText();
  // The title starts 12 pixels in and leaves one free at the right: an extent 100 wide gives 12 to
  // 99. The limit of 0 keeps a narrow control from getting a negative width.
  const ShortRect text{extent.top, int16_t(extent.left + 12), extent.bottom,
                       int16_t(extent.left + 12 + std::max(0, extent.right - extent.left - 13))};
  DrawTextInShortRect(title.Text(), title.Length(), text, 0);
  if (dimmed) EndDimmedDrawing(extent, began);
}

void TMiniCheckBox::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  if (IsDimmed() || !IsEnabled()) return;
  const bool inside = IsPointInside(current);
  if (phase < 2) {
    if (inside != highlighted_) {
      highlighted_ = inside;
      InvalidateRect(GetExtent());
    }
    return;
  }
  highlighted_ = false;
  if (!inside) {
    InvalidateRect(GetExtent());
    return;
  }
  // Flipped before the event is sent, so its handler reads the new state.
  checked_ = !checked_;
  if (IsShown()) InvalidateRect(GetExtent());
  HandleEvent(4, this, nullptr);
}

void TMiniCheckBox::SetState(bool checked, bool redraw) {
  checked_ = checked;
  if (redraw && IsShown()) InvalidateRect(GetExtent());
}
