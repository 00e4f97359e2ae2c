#pragma once
// OLE drag and drop as the program meets it as a drag source: a data object
// that renders its formats on demand, the drop source the program gives,
// and DoDragDrop, which runs its own loop until the source says drop or
// cancel. Inside the program the source itself decides where its drag
// lands, and the answered effect is DROPEFFECT_NONE. Where the display
// carries drags to other programs (DesktopDragOut), a drag whose pointer
// leaves the program's windows offers the data object's device-independent
// bitmap to the other program's window under it; that window's answer is
// the effect handed to GiveFeedback (the default cursors show it: a
// refusal the "no" cursor), and a drop there answers the effect it had.
//
// As a drop target: windows register their IDropTarget; files dragged from
// another program on the desktop (as the display reports them) reach the
// target of the window under the pointer, or its nearest ancestor's, as a
// data object offering CF_HDROP. Where no window has a target, a drop goes
// to the window that accepts dropped files as WM_DROPFILES.
//
// The loop takes the key and mouse messages out of the queue (the drag owns
// the input while it runs) and dispatches nothing: no window procedure, no
// timer and no idle pass runs inside it, so nothing the caller holds is
// freed under it. After each pass it asks QueryContinueDrag and, while the
// drag goes on, GiveFeedback.
#include <cstdint>
#include <functional>

#include "platform/ole/DataObject.h"
#include "platform/user/WindowTypes.h"

constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
// Key-state bits handed to QueryContinueDrag.
constexpr DWORD kDragLeftButton = 0x0001;
constexpr DWORD kDragShift = 0x0004;
constexpr DWORD kDragControl = 0x0008;
constexpr DWORD kDragAlt = 0x0020;

class IDropSource : public IUnknown {
 public:
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// A point on the screen.
struct POINTL {
  LONG x = 0;
  LONG y = 0;
};

// What a window that takes drops answers as data is dragged over it; each
// call answers the effect a drop would have.
class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
};

// A data object with no data of its own: a request for a format calls the
// callback, which may SetData it (the object keeps only data given with
// release set). A copy of a held handle stays the object's. Answers null
// when it cannot be made.
using DataRenderCallback = std::function<void(uint16_t format, IDataObject* object)>;
IDataObject* CreateRenderingDataObject(DataRenderCallback render);

constexpr HRESULT DRAGDROP_E_NOTREGISTERED = int32_t(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = int32_t(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = int32_t(0x80040102);

// The target gets a reference until it is revoked or its window goes.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect);

// Called at the start of each pass of DoDragDrop's loop (tests feed input
// through it). Without one the loop waits a little between passes.
void SetDragDropLoopStep(std::function<void()> step);
// Whether DoDragDrop's loop runs now.
bool IsDragDropLoopRunning();
