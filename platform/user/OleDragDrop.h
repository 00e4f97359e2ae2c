#pragma once
// OLE drag and drop as the program meets it as a drag source: a data object
// that renders its formats on demand, the drop source the program gives,
// and DoDragDrop, which runs its own loop until the source says drop or
// cancel. This system has no drop targets outside the program, so the
// answered effect is always DROPEFFECT_NONE.
//
// The loop takes the key and mouse messages out of the queue (the drag owns
// the input while it runs) and dispatches nothing: no window procedure, no
// timer and no idle pass runs inside it, so nothing the caller holds is
// freed under it. After each pass it asks QueryContinueDrag and, while the
// drag goes on, GiveFeedback.
#include <cstdint>
#include <functional>

#include "platform/kernel/Win32Types.h"

constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DV_E_FORMATETC = int32_t(0x80040064);
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_GDI = 16;
// Key-state bits handed to QueryContinueDrag.
constexpr DWORD kDragLeftButton = 0x0001;
constexpr DWORD kDragShift = 0x0004;
constexpr DWORD kDragControl = 0x0008;
constexpr DWORD kDragAlt = 0x0020;

struct FORMATETC {
  uint16_t cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = 0;
};

// A handle to data: a global memory block (TYMED_HGLOBAL) or a bitmap
// (TYMED_GDI).
struct STGMEDIUM {
  DWORD tymed = 0;
  void* handle = nullptr;
};

class IDataObject {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // A copy of the held data's handle stays the object's; a format it does
  // not hold is first asked of the render callback.
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
  // With release set the object owns the medium from then on.
  virtual HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;

 protected:
  virtual ~IDataObject() = default;
};

class IDropSource {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;

 protected:
  virtual ~IDropSource() = default;
};

// A data object with no data of its own: a request for a format calls the
// callback, which may SetData it. Answers null when it cannot be made.
using DataRenderCallback = std::function<void(uint16_t format, IDataObject* object)>;
IDataObject* CreateRenderingDataObject(DataRenderCallback render);

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect);

// Called at the start of each pass of DoDragDrop's loop (tests feed input
// through it). Without one the loop waits a little between passes.
void SetDragDropLoopStep(std::function<void()> step);
// Whether DoDragDrop's loop runs now.
bool IsDragDropLoopRunning();
