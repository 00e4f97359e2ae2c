#pragma once
// The clip: a small flat document made from what a view would copy (its
// floating selection, its selection or its whole image, cut to the pixels
// that are there), its shape kept as the clip's transparency plane; and
// the copy of it composited over white that other programs get.
#include "imagedata/ChannelPlanes.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TView;

// Where the last clip came from (image coordinates of its document), and
// whether the next paste lands there instead of centred.
LongRect& RememberedCopyRect();
bool& PasteInPlaceFlag();
// The mask of the last clip built (a plane of 255 when the copy had none);
// released when the program quits.
const PlaneRef& LastClipMask();
void ReleaseLastClipMask();

// As GetCopySource, but answers true (nothing copied) instead of raising
// when nothing would be copied; false otherwise.
bool GetCopySourceForView(TView* view, LongRect& rect, PlaneRef& mask, ChannelPlanes& planes);
// A new clip document from the view's copy source, owned by the caller.
// Raises 39966 when nothing would be copied.
TImageDocument* BuildClipDocument(TView* view);
// A copy of the clip laid over its empty value (white for grey and RGB)
// through its transparency, for other programs; null when the clip is
// opaque everywhere. Owned by the caller.
TImageDocument* FlattenClip(TImageDocument& clip);
// A new document outside the application's list of open documents.
TImageDocument* NewClipDocument();
