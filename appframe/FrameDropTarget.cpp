/*
 * Accepts files dropped on the frame window through OLE drag and drop. DragEnter holds a reference
 * to the data object, DragOver works out the effect from it anew, and DragLeave or Drop gives it
 * up. Drop opens a single path through the application's service hook, and a failure raised there
 * is caught and shown here instead of leaving the COM call.
 */
#include "appframe/FrameDropTarget.h"

#include <new>

#include "framework/application/Application.h"
#include "framework/application/ApplicationCommandLine.h"
#include "framework/commands/ApplicationServices.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/Input.h"
#include "appframe/Alerts.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/TransferDataObject.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

namespace {

constexpr int16_t kOneFileAtATimeAlert = 10004;
constexpr int kDroppedPathCharacters = 256;

FORMATETC GlobalEntry(UINT format) {
  return FORMATETC{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool ImageWindowIsCurrent() {
  const ApplicationServices& services = GetApplicationServices();
  return services.hasActiveImageView && services.hasActiveImageView();
}

}  // namespace

FrameDropTarget::~FrameDropTarget() { Forget(); }

HRESULT FrameDropTarget::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FrameDropTarget::AddRef() { return ++references_; }

ULONG FrameDropTarget::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void FrameDropTarget::Forget() {
  if (data_ != nullptr) data_->Release();
  data_ = nullptr;
}

DWORD FrameDropTarget::EffectFor(IDataObject* data) const {
  // Asked on every DragOver, so a modal state that begins or ends during the drag changes the
  // answer.
  if (data == nullptr || InModalState()) return DROPEFFECT_NONE;
  // Files are asked for first, so data that offers both formats gets the copy effect.
  FORMATETC files = GlobalEntry(CF_HDROP);
  if (data->QueryGetData(&files) == S_OK) return DROPEFFECT_COPY;
  FORMATETC own = GlobalEntry(ServerClassFormat());
  if (data->QueryGetData(&own) == S_OK) return DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}

HRESULT FrameDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  // The new reference is taken before the old one is dropped; if both are the same object, it
  // cannot be destroyed in between.
  if (data != nullptr) data->AddRef();
  Forget();
  data_ = data;
  *effect = EffectFor(data_);
  return S_OK;
}

HRESULT FrameDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = EffectFor(data_);
  return S_OK;
}

HRESULT FrameDropTarget::DragLeave() {
  Forget();
  return S_OK;
}

HRESULT FrameDropTarget::Drop(IDataObject*, DWORD keyState, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (data_ == nullptr) return E_FAIL;
  // The member's reference moves to this local, so a Forget while an alert or the opening runs
  // cannot release it a second time.
  IDataObject* data = data_;
  data_ = nullptr;
  FORMATETC files = GlobalEntry(CF_HDROP);
  STGMEDIUM medium;
  if (SUCCEEDED(data->GetData(&files, &medium))) {
    auto drop = static_cast<HDROP>(medium.handle);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    if (ImageWindowIsCurrent() || count > 1) {
      ShowAlert(kOneFileAtATimeAlert);
    } else if (count == 1 && DragQueryFile(drop, 0, nullptr, 0) >= UINT(kDroppedPathCharacters)) {
      // A name the path field cannot hold is refused, never cut to another.
      if (gApplication != nullptr) gApplication->ShowError(kBadNameErr, 0);
    } else if (count == 1) {
      // The length tested above excludes the terminator, so at most 255 characters arrive here and
      // the size of 256 holds them whole.
      char path[kDroppedPathCharacters + 1] = {};
      DragQueryFile(drop, 0, path, kDroppedPathCharacters);
      // A shortcut (a name ending in ".lnk") opens the file it points at.
      const std::string target = ResolveShortcutPath(path);
      auto& open = GetApplicationServices().openDocumentFromCommand;
      FailureFrame frame;
      if (!frame.Try([&] {
            if (open && !target.empty()) open(kOpenPathCommand, 0, target);
          })) {
        const ErrorCode error = frame.Error();
        const MessageNumber message = frame.Message();
        frame.Catch();
        if (gApplication != nullptr) gApplication->ShowError(error, message);
      }
      frame.Pop();
    }
    // A medium with pUnkForRelease is released through its provider; otherwise the drop handle
    // belongs to this code, and DragFinish frees it.
    if (medium.pUnkForRelease != nullptr)
      ReleaseStgMedium(&medium);
    else
      DragFinish(drop);
    *effect = (keyState & kDragControl) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  data->Release();
  return S_OK;
}

bool RegisterFrameDropTarget(HWND frame) {
  auto* target = new (std::nothrow) FrameDropTarget;
  if (target == nullptr) return false;
  // The target starts at 0 references. This one keeps it alive during registration, where OLE adds
  // its own; the Release below then leaves OLE as the holder, or deletes the target if
  // registration failed.
  target->AddRef();
  const bool registered = SUCCEEDED(RegisterDragDrop(frame, target));
  target->Release();
  return registered;
}

bool RevokeFrameDropTarget(HWND window) { return SUCCEEDED(RevokeDragDrop(window)); }
