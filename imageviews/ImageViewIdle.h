#pragma once
// The incremental drawing of the image views at idle, and the walk over
// every image view of the open documents.
#include <functional>

class TRasterView;

// Draws dirty tile pieces, front window first, for at most 10 ticks while the
// program is in front (one piece in the background). With nothing left to
// draw the application gets no more idle time until a view is invalidated.
void RunIncrementalRedraw();
bool ImageDrawingPending();
// An image window waits for its first whole drawing (the view to be drawn
// next has never been drawn whole, no modal dialog is up and no live preview
// computes its pieces): the idle tick then draws and leaves the idle pass's
// other work (thumbnails, page write-back, panel refreshes) for later, and
// comes without waiting for the timer's period.
bool FirstDrawingPending();
// The open preview dialog's image view, drawn at idle before the document
// windows (none).
void SetFilterPreviewView(TRasterView* view);
TRasterView* FilterPreviewView();
// Every image view of every open document, document by document.
void ForEachImageView(const std::function<void(TRasterView* view)>& visit);
