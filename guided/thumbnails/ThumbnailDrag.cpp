/*
 * Handles one mouse press on a thumbnail grid from button down to release. It moves the selection
 * and its frame to the cell under the mouse, follows the held button while choosing the cursor,
 * then turns the release point into events for the grid's owner. A pick comes either from where
 * the drag ended or from a double click during which the cursor did not change.
 */
#include "guided/thumbnails/ThumbnailDrag.h"

#include "guided/GuidedPalettes.h"
#include "guided/thumbnails/GridView.h"
#include "platform/user/WindowManager.h"
#include "toolbox/CursorState.h"
#include "toolbox/EventPolling.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

constexpr uint16_t kBlack[3] = {0, 0, 0};
constexpr uint16_t kGrey[3] = {kDeselectedFrameGrey, kDeselectedFrameGrey, kDeselectedFrameGrey};

}  // namespace

bool InsideViewWindow(TVXGridView& view, ShortPoint screen) {
  // A view without a window frame counts as outside. The right and bottom edges are outside too: a
  // frame from 100 to 300 holds 299 but not 300.
  HWND frame = FrameOf(view.GetWindow());
  if (frame == nullptr) return false;
  RECT r{};
  GetWindowRect(frame, &r);
  return screen.h >= r.left && screen.h < r.right && screen.v >= r.top && screen.v < r.bottom;
}

void TrackThumbnailPress(TVXGridView& view, LongPoint point, void* event, ThumbnailDropRule rule) {
  const bool clickedTwice = ClickCountOf(event) >= 2;
  const int32_t wasState = view.DrawingState();
  // Pending drawing is suspended for the length of the press and put back at the end.
  view.SetDrawingState(kGridDrawn);
  bool moved = false;
  const int32_t old = view.Selected();
  const int32_t cell = view.CellAtPoint(point);
  if (cell != old) {
    // The old frame is painted over only on a grid already drawn; one that needs a redraw gets no
    // touch-up.
    if (old > 0 && !view.NeedsRedraw()) view.FrameCell(old, 8, kGrey);
    view.SetSelected(cell);
    if (cell > 0) view.FrameCell(cell, 8, kBlack);
  }
  if (cell > 0) view.Notify(kCellSelectedEvent);
  ShortPoint release{};
  bool tracked = false;
  if (view.Selected() > 0) {
    int16_t cursor = kDraggingCursor;
    SetCursorFromId(cursor);
    FollowHeldButton(nullptr, [&](ShortPoint screen) {
      tracked = true;
      release = screen;
      const bool inside = InsideViewWindow(view, screen);
      const bool overSelected = view.CellAtPoint(ScreenToViewPoint(&view, screen)) == view.Selected();
      // The hand shows over the selected thumbnail and outside the window; elsewhere in the window
      // it gives way to the unavailable sign, unless a photo window lies there and the rule is
      // kOutsideWindow.
      bool grabbing = !inside || overSelected;
      if (rule == ThumbnailDropRule::kOutsideWindow && ImageWindowAtPoint(screen) != nullptr) grabbing = true;
      const int16_t wanted = grabbing ? kDraggingCursor : kUnavailableCursor;
      if (wanted != cursor) {
        cursor = wanted;
        SetCursorFromId(cursor);
        // Only a change of cursor counts as a move, so a small shift within the thumbnail still
        // leaves a double click valid.
        moved = true;
      }
      return true;
    });
  }
  // Without a tracking call the release point is still its zero default and says nothing about
  // where the button went up.
  if (tracked) {
    TImageWindow* photo = rule == ThumbnailDropRule::kOntoPhoto ? ImageWindowAtPoint(release) : nullptr;
    if (photo != nullptr && photo->RasterView() != nullptr) {
      // The photo is made active before the pick is sent, so the owner's handler finds it as the
      // target.
      SetActiveImageView(photo->RasterView());
      view.Notify(kCellPickedEvent);
    } else if (!InsideViewWindow(view, release)) {
      view.Notify(kCellPickedEvent);
    }
  }
  view.Notify(kCellSelectedEvent);
  view.Notify(kGridReleasedEvent);
  if (clickedTwice && !moved) view.Notify(kCellPickedEvent);
  if (wasState == kGridDrawPending) view.SetDrawingState(kGridDrawPending);
}
