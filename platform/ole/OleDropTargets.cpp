// The windows' drop targets, and files dragged over them from another
// program on the desktop.
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/ole/FormatList.h"
#include "platform/ole/OleDragDrop.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/DesktopDrop.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

// Each entry owns one reference to its target, taken by RegisterDragDrop and given back by
// RevokeDragDrop or ForgetGoneWindows.
std::map<HWND, IDropTarget*>& Targets() {
  static std::map<HWND, IDropTarget*> targets;
  return targets;
}

// Targets whose windows went without revoking them are let go.
void ForgetGoneWindows() {
  auto& targets = Targets();
  for (auto it = targets.begin(); it != targets.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    IDropTarget* target = it->second;
    it = targets.erase(it);
    target->Release();
  }
}

FORMATETC DropFormat() { return FORMATETC{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The files of a drag from the desktop: offered from the start, known once
// they are dropped. Each request gets a new block of its own.
class DesktopFiles final : public IDataObject {
 public:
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
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    // Until Dropped has run the paths are unknown, so a target asking during DragEnter or DragOver
    // is refused, although QueryGetData and the format list offer the files.
    if (QueryGetData(format) != S_OK || !dropped_) return DV_E_FORMATETC;
    HDROP block = MakeDropFiles(paths_, point_);
    if (block == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->handle = block;
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(const FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    // Aspect and medium are bit masks, so a request naming several passes if the wanted bit is
    // among them: TYMED_HGLOBAL | TYMED_ISTREAM is 1 | 4 = 5, and 5 & 1 is not zero.
    const bool offered = format->cfFormat == CF_HDROP && (format->dwAspect & DVASPECT_CONTENT) != 0 &&
                         (format->tymed & TYMED_HGLOBAL) != 0 && format->lindex == -1;
    return offered ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* canonical) override {
    if (canonical == nullptr) return E_INVALIDARG;
    canonical->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (formats == nullptr) return E_INVALIDARG;
    *formats = direction == DATADIR_GET ? CreateFormatList({DropFormat()}) : nullptr;
    return *formats != nullptr ? S_OK : E_NOTIMPL;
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

  void Dropped(const std::vector<std::string>& paths, POINT point) {
    paths_ = paths;
    point_ = point;
    dropped_ = true;
  }

 private:
  ~DesktopFiles() override = default;
  ULONG references_ = 0;
  std::vector<std::string> paths_;
  POINT point_{0, 0};
  bool dropped_ = false;
};

// The drag from the desktop under way: the target it is over and what it
// carries.
struct DesktopDrag {
  HWND window = nullptr;
  IDropTarget* target = nullptr;
  DesktopFiles* data = nullptr;
};
// One drag at a time. While a target is set, this owns a reference to it and one to the data,
// which EndDrag gives back.
DesktopDrag gDrag;

// Gone windows are forgotten first, so the walk up from the window under the pointer meets live
// entries. For a button without a target inside a registered dialog, the dialog is answered.
HWND TargetWindowAt(POINT screen) {
  ForgetGoneWindows();
  for (HWND w = WindowFromPoint(screen); w != nullptr; w = GetParent(w))
    if (Targets().count(w) != 0) return w;
  return nullptr;
}

// Clears gDrag before calling out: a target that revokes itself inside DragLeave leads back here
// and finds nothing left to end. With no drag under way it does nothing. After a drop, leave is
// false because Drop takes the place of DragLeave.
void EndDrag(bool leave) {
  IDropTarget* target = gDrag.target;
  DesktopFiles* data = gDrag.data;
  gDrag = DesktopDrag{};
  if (target != nullptr) {
    if (leave) target->DragLeave();
    target->Release();
  }
  if (data != nullptr) data->Release();
}

// Turns a stream of pointer positions into the enter, over and leave calls a target expects.
// Moving from window A to B gives A DragLeave, then B DragEnter with a new data object; staying on
// B gives DragOver. The effect starts as copy | move (3) for the target to narrow; a failing call
// counts as no effect.
DWORD DragOver(POINT screen, DWORD keys) {
  const HWND window = TargetWindowAt(screen);
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  const POINTL at{screen.x, screen.y};
  if (window != gDrag.window || gDrag.target == nullptr) {
    EndDrag(true);
    if (window == nullptr) return DROPEFFECT_NONE;
    auto* data = new (std::nothrow) DesktopFiles;
    if (data == nullptr) return DROPEFFECT_NONE;
    data->AddRef();
    gDrag = DesktopDrag{window, Targets()[window], data};
    gDrag.target->AddRef();
    if (FAILED(gDrag.target->DragEnter(data, keys, at, &effect))) effect = DROPEFFECT_NONE;
    return effect;
  }
  if (FAILED(gDrag.target->DragOver(keys, at, &effect))) effect = DROPEFFECT_NONE;
  return effect;
}

// Goes through DragOver once more, as the pointer or the windows may have changed since the last
// report; the target dropped on has thus been entered first. With no target there, the files go to
// InjectFileDrop.
DWORD DropNow(POINT screen, DWORD keys, const std::vector<std::string>& paths) {
  const DWORD offered = DragOver(screen, keys);
  if (gDrag.target == nullptr) return InjectFileDrop(screen, paths) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  // A target that takes nothing where the button was released is told the
  // drag left it; it never sees a drop.
  if (offered == DROPEFFECT_NONE) {
    EndDrag(true);
    return DROPEFFECT_NONE;
  }
  POINT client = screen;
  ScreenToClient(gDrag.window, &client);
  // The paths must be in place before Drop is called, or GetData would refuse the target.
  gDrag.data->Dropped(paths, client);
  // The target and its data stay alive through the drop, whatever it does.
  IDropTarget* target = gDrag.target;
  DesktopFiles* data = gDrag.data;
  target->AddRef();
  data->AddRef();
  // gDrag is emptied before Drop runs, so a RevokeDragDrop or a new drag started from within it
  // cannot release this pair; the two references above keep it.
  EndDrag(false);
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  if (FAILED(target->Drop(data, keys, POINTL{screen.x, screen.y}, &effect))) effect = DROPEFFECT_NONE;
  data->Release();
  target->Release();
  return effect;
}

// A drop is carried out when the program takes its messages, as a drop from
// another program arrives: never inside whatever the program was doing
// when the display reported it.
struct PendingDrop {
  POINT screen;
  DWORD keys;
  std::vector<std::string> paths;
};
constexpr UINT kDropMessage = WM_USER + 1;
constexpr const char* kDropWindowClass = "OleDropWindow";
HWND gDropWindow = nullptr;
DWORD gLastEffect = DROPEFFECT_NONE;

LRESULT DropWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDropMessage) {
    // Takes back ownership of the block Drop posted, freeing it however DropNow ends. The effect
    // is discarded, since the display gets its answer from Drop.
    std::unique_ptr<PendingDrop> pending(reinterpret_cast<PendingDrop*>(lParam));
    DropNow(pending->screen, pending->keys, pending->paths);
    return 0;
  }
  if (message == WM_DESTROY && window == gDropWindow) gDropWindow = nullptr;
  return DefWindowProc(window, message, wParam, lParam);
}

HWND DropWindow() {
  if (gDropWindow != nullptr && IsWindow(gDropWindow)) return gDropWindow;
  WNDCLASS wc{};
  wc.lpfnWndProc = DropWindowProc;
  wc.lpszClassName = kDropWindowClass;
  RegisterClass(&wc);  // already registered: the class stays as it is
  gDropWindow = CreateWindowEx(0, kDropWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return gDropWindow;
}

DWORD Drop(POINT screen, DWORD keys, const std::vector<std::string>& paths) {
  HWND window = DropWindow();
  auto pending = std::make_unique<PendingDrop>(PendingDrop{screen, keys, paths});
  if (window == nullptr || !PostMessage(window, kDropMessage, 0, reinterpret_cast<LPARAM>(pending.get()))) {
    EndDrag(true);
    return DROPEFFECT_NONE;
  }
  // Once posted, the message owns the block; a failed post leaves it to the unique_ptr.
  pending.release();
  // The drop itself has yet to run, so the answer is the effect last stored by the over callback.
  // Over a window that merely accepts dropped files that is DROPEFFECT_NONE (0), and copy (1) is
  // answered.
  return gLastEffect != DROPEFFECT_NONE ? gLastEffect : DROPEFFECT_COPY;
}

// Runs with the first successful registration; later calls change nothing.
void InstallDesktopDropReceiver() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  DesktopDropReceiver receiver;
  receiver.over = [](POINT screen, DWORD keys) {
    gLastEffect = DragOver(screen, keys);
    // Where no window takes drops, a window that accepts dropped files does.
    if (gDrag.target == nullptr && gLastEffect == DROPEFFECT_NONE) {
      for (HWND w = WindowFromPoint(screen); w != nullptr; w = GetParent(w))
        if (GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return DWORD(DROPEFFECT_COPY);
    }
    return gLastEffect;
  };
  receiver.leave = [] { EndDrag(true); };
  receiver.drop = Drop;
  SetDesktopDropReceiver(std::move(receiver));
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (target == nullptr) return E_INVALIDARG;
  if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  ForgetGoneWindows();
  if (Targets().count(window) != 0) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  Targets()[window] = target;
  InstallDesktopDropReceiver();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto it = Targets().find(window);
  // The table is searched before the handle is checked, so a target whose window is already gone
  // can still be revoked.
  if (it == Targets().end()) return IsWindow(window) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
  IDropTarget* target = it->second;
  Targets().erase(it);
  // A drag over this target ends first, with DragLeave, while the table's reference still keeps it
  // alive.
  if (gDrag.target == target) EndDrag(true);
  target->Release();
  return S_OK;
}
