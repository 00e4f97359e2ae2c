#pragma once
// The screen areas the program places its windows in: the frame's insets,
// the area free for document windows beside the tools palette, the MDI
// client's rectangle, the screen modes, and whether the screen's size
// changed since the preferences were written.
#include "platform/user/WindowTypes.h"
#include "toolbox/ShortRect.h"

class TStreamReader;
class TStreamWriter;
class TView;

// Top: frame height and caption; left and right: frame width; bottom: frame height.
void GetFrameInsets(RECT& out);
void GetFreeDocumentArea(RECT& out);
void GetMdiClientScreenRect(ShortRect& out);
// Each MDI child with a caption hears WM_MOVE with its client origin.
void NotifyMdiChildrenMoved();
// Mode 1 full screen with the menu bar, 2 without, other modes standard.
void ApplyScreenMode(int mode);
// The rectangle (0, 0, screen height, screen width) in a stream.
bool ReadScreenRectMatches(TStreamReader& stream);
void WriteScreenRect(TStreamWriter& stream);
// The point (the view's local coordinates) lies over the content of the
// view's own window.
bool IsPointOverViewWindow(ShortPoint point, TView* view);
