#pragma once
// A press on a thumbnail of the collection palettes or the hold-photo area:
// the thumbnail under the mouse is selected, and dragging it out of its
// window picks it as a double click does. While the button is held the
// cursor is the closed hand, or the unavailable sign over the grid's window
// away from the thumbnail.
#include <cstdint>

#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TVXGridView;

enum : int16_t {
  kGrabCursor = 1005,
  kUnavailableCursor = 1040,
  kDraggingCursor = 1202,
};

// The grey a deselected thumbnail's frame is drawn over with.
constexpr uint16_t kDeselectedFrameGrey = 49344;

enum class ThumbnailDropRule {
  // A release outside the window picks (the collection palettes).
  kOutsideWindow,
  // A release over a photo's window makes it the active one and picks; any
  // other release outside the window picks too (the hold-photo area).
  kOntoPhoto,
};

void TrackThumbnailPress(TVXGridView& view, LongPoint point, void* event, ThumbnailDropRule rule);
// Whether a screen point lies inside the frame of the view's window.
bool InsideViewWindow(TVXGridView& view, ShortPoint screen);
