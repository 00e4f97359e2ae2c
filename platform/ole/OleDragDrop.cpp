/*
 * Runs a drag that starts in the program and supplies a data object such a drag can carry.
 * DoDragDrop loops: each pass drains the key and mouse messages, asks the display bridge where the
 * pointer is, then lets the drop source decide whether to go on. DesktopDragScope ties the loop to
 * the functions GetDesktopDragOut answers, which pull the bitmap through DragPicture.
 * RenderingDataObject fills its store when a missing format is asked for, through a callback that
 * hands the data back with SetData.
 */
#include "platform/ole/OleDragDrop.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Cursor.h"
#include "platform/user/DesktopDrop.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/Timer.h"

namespace {

std::function<void()> gStep;
bool gRunning = false;

class RenderingDataObject final : public IDataObject {
 public:
  explicit RenderingDataObject(DataRenderCallback render) : render_(std::move(render)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // The held handle is lent: this object is the medium's release object.
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    auto held = held_.find(format->cfFormat);
    // A format not held yet is rendered now: the callback gets this object and stores its result
    // through SetData, so the map is searched again. If it stored nothing, the request ends in
    // DV_E_FORMATETC. Only cfFormat is compared; the aspect and medium asked for play no part.
    if (held == held_.end() && render_) {
      render_(format->cfFormat, this);
      held = held_.find(format->cfFormat);
    }
    if (held == held_.end()) return DV_E_FORMATETC;
    *medium = held->second;
    // With a release object set, ReleaseStgMedium calls its Release instead of freeing the handle,
    // so the reference added here keeps the handle's owner alive until the receiver is done.
    medium->pUnkForRelease = this;
    AddRef();
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }

  // Answers from what is held and does not run the callback, so S_FALSE can precede a GetData that
  // succeeds.
  HRESULT QueryGetData(const FORMATETC* format) override {
    return format != nullptr && held_.count(format->cfFormat) != 0 ? S_OK : S_FALSE;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* canonical) override {
    if (canonical == nullptr) return E_INVALIDARG;
    canonical->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }

  HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    // Only data the object may keep is taken: it frees what it holds.
    if (!release) return E_FAIL;
    auto held = held_.find(format->cfFormat);
    // The earlier medium is freed before it is overwritten, or its handle would leak; a copy lent
    // out by GetData goes stale with it.
    if (held != held_.end()) ReleaseStgMedium(&held->second);
    held_[format->cfFormat] = *medium;
    return S_OK;
  }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    if (formats != nullptr) *formats = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
    if (connection != nullptr) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** connections) override {
    if (connections != nullptr) *connections = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  ~RenderingDataObject() override {
    for (auto& entry : held_) ReleaseStgMedium(&entry.second);
  }

  // Starts at zero: whoever receives the object from CreateRenderingDataObject adds the first
  // reference, and a lone AddRef and Release pair already deletes it.
  ULONG references_ = 0;
  DataRenderCallback render_;
  std::map<uint16_t, STGMEDIUM> held_;
};

bool Down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// The left button with Control held gives 0x0001 | 0x0008 = 0x0009.
DWORD KeyState() {
  DWORD keys = 0;
  if (Down(VK_LBUTTON)) keys |= kDragLeftButton;
  if (Down(VK_SHIFT)) keys |= kDragShift;
  if (Down(VK_CONTROL)) keys |= kDragControl;
  if (Down(VK_MENU)) keys |= kDragAlt;
  return keys;
}

// Takes the waiting key and mouse messages; true when Escape was pressed
// among them. Other messages stay queued for after the drag.
bool TakeInput(bool& any) {
  bool escape = false;
  MSG message;
  while (PeekMessage(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    any = true;
    if (message.message == WM_KEYDOWN && message.wParam == WPARAM(VK_ESCAPE)) escape = true;
  }
  while (PeekMessage(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) any = true;
  return escape;
}

// The data object's device-independent bitmap, rendered when another
// program asks for it.
bool DragPicture(IDataObject* data, std::vector<uint8_t>& dib) {
  FORMATETC format{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (data->GetData(&format, &medium) != S_OK) return false;
  bool made = false;
  if (medium.tymed == TYMED_HGLOBAL && medium.handle != nullptr) {
    const SIZE_T size = GlobalSize(medium.handle);
    const void* bytes = GlobalLock(medium.handle);
    if (bytes != nullptr && size > 0) {
      // Copied out because ReleaseStgMedium below may free the block. The size is that of the
      // allocated block, which can exceed what was asked for at allocation.
      dib.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
      made = true;
    }
    if (bytes != nullptr) GlobalUnlock(medium.handle);
  }
  ReleaseStgMedium(&medium);
  return made;
}

// The drag as the display carries it to other programs, ended however the
// loop ends.
class DesktopDragScope {
 public:
  explicit DesktopDragScope(IDataObject* data) : dragOut_(GetDesktopDragOut()) {
    // The bridge is used whole or not at all: with one of the four functions unset nothing is
    // begun or ended, and Drop answers DROPEFFECT_NONE.
    bridged_ = dragOut_.begin && dragOut_.follow && dragOut_.drop && dragOut_.end;
    if (bridged_) dragOut_.begin([data](std::vector<uint8_t>& dib) { return DragPicture(data, dib); });
  }
  ~DesktopDragScope() {
    if (bridged_) dragOut_.end();
  }
  DesktopDragScope(const DesktopDragScope&) = delete;
  DesktopDragScope& operator=(const DesktopDragScope&) = delete;

  DesktopDragPlace Follow() { return bridged_ ? dragOut_.follow() : DesktopDragPlace{}; }
  DWORD Drop() { return bridged_ ? dragOut_.drop() : DROPEFFECT_NONE; }

 private:
  DesktopDragOut dragOut_;
  bool bridged_ = false;
};

class RunningFlag {
 public:
  // The earlier value is restored rather than false, so a drag run from inside another one's step
  // leaves the outer drag marked as running.
  RunningFlag() : saved_(gRunning) { gRunning = true; }
  ~RunningFlag() { gRunning = saved_; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool saved_;
};

}  // namespace

IDataObject* CreateRenderingDataObject(DataRenderCallback render) {
  return new RenderingDataObject(std::move(render));
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect) {
  if (data == nullptr || source == nullptr || effect == nullptr || allowedEffects == 0) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  RunningFlag running;
  // Both objects live until the loop ends, also when a failure passes it.
  struct Hold {
    IDataObject* data;
    IDropSource* source;
    Hold(IDataObject* d, IDropSource* s) : data(d), source(s) {
      data->AddRef();
      source->AddRef();
    }
    ~Hold() {
      source->Release();
      data->Release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(data, source);
  // Declared after hold, so destroyed before it: the display's drag ends while the data object its
  // callback points to is still referenced.
  DesktopDragScope desktop(data);
  DesktopDragPlace place;
  HRESULT result = S_OK;
  for (;;) {
    if (gStep) gStep();
    bool any = false;
    const bool escape = TakeInput(any);
    // Read before the source is asked, so that when it answers drop, place is the one found in
    // this same pass.
    place = desktop.Follow();
    const DWORD keys = KeyState();
    result = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
    if (result != S_OK) break;
    // Both sides must agree: a window answering copy or move (1 | 2 = 3) with only copy allowed
    // (1) gives 1, while one answering move (2) gives 0 and the refusal cursor.
    const DWORD offered = place.outside ? place.effect & allowedEffects : DROPEFFECT_NONE;
    if (source->GiveFeedback(offered) == DRAGDROP_S_USEDEFAULTCURSORS && place.outside)
      SetCursor(LoadCursor(nullptr, offered != DROPEFFECT_NONE ? IDC_ARROW : IDC_NO));
    if (!any && !gStep) Sleep(10);
  }
  // Only another program's window takes a drop here; inside the program the
  // source carries out its own.
  if (result == DRAGDROP_S_DROP && place.outside && (place.effect & allowedEffects) != DROPEFFECT_NONE)
    *effect = desktop.Drop() & allowedEffects;
  // A source that ends the loop with another code, a failure included, is reported as E_FAIL.
  return result == DRAGDROP_S_DROP || result == DRAGDROP_S_CANCEL ? result : E_FAIL;
}

void SetDragDropLoopStep(std::function<void()> step) { gStep = std::move(step); }
bool IsDragDropLoopRunning() { return gRunning; }
