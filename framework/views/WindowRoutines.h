#pragma once
// Routines that keep a framework window and its Win32 windows in step, and
// place the Win32 child windows of views.
#include <cstdint>

#include "platform/user/WindowTypes.h"
#include "toolbox/LongRect.h"

class TView;
class TWindow;
struct DrawingPort;

// Adds the locations of the view's superviews, up to (not including) its
// window, to a frame; scroll offsets are not applied. Answers the window.
TWindow* FrameToWindowClient(TView* view, LongRect& rect);

// The parent of a control's Win32 window: the parent of its window's port
// window, or the hidden window that holds controls outside any window.
HWND GetControlParentWindow(TView* view);

// The first push button of the tree (depth first, in list order) with its
// own window in the default-button style; its window.
TView* FindDefaultButton(TView* view);
HWND FindDefaultButtonWindow(TView* view);

// The client origin of the port's window on the screen becomes the view's location.
void SyncViewScreenOrigin(TWindow* view);
// The port's window region becomes the peer window's rectangle.
void UpdatePortWindowRegion(TWindow* window);
// Places the frame window so that its client area is at (left, top) and of
// the given size.
void MoveViewFrameWindow(TWindow* view, int32_t left, int32_t top, int32_t width, int32_t height);
// Width and height of the port's window (with the peer's scroll bars).
void GetViewFrameExtent(TWindow* view, int32_t& width, int32_t& height);
// The view's size and its port follow the frame window.
void SyncViewPortToFrame(TWindow* view);

// Places the parent of the view's port window at the top of the z-order,
// without activating, moving or sizing it; nothing without either window.
void BringFrameWindowForward(TView* view);
// As a window is shown: while a modal dialog (other than the frame) runs and
// no clue card is open, the dialog's window goes to the top so that it stays
// in front; otherwise the parent of the view's port window does.
void RaisePaletteWindowIfNeeded(TView* view);
// The close message of a window's peer: closes and frees the window.
void CallViewSlot74(TWindow* window);
// Whether a port draws into an MDI document window (never for an unlisted port).
bool IsDocumentWindowPort(const DrawingPort* port);
