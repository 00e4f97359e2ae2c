/*
 * Carries out what a container asks of an embedded object: it keeps the container's site and
 * names, shows or hides the served document, and closes it. Apart from the two names, the state
 * lives in the owner, so the link and the other interface objects see the same site, advise holder
 * and shown flag. A container normally sets the site first, then runs verbs, which end in
 * ShowDocument, and finally calls Close. Close undoes the container lock taken in SetClientSite.
 */
#include "appframe/ServerOleObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/documents/Document.h"
#include "platform/kernel/CodePage.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/ServerDocumentLink.h"
#include "appframe/ServerGlue.h"

namespace {

// Width and height reported while there is no document; they are returned as they stand, without
// unit conversion.
constexpr LONG kDefaultExtent = 50;

// SW_RESTORE brings back a hidden frame as well as a minimized one, so this also works after the
// HIDE verb.
void RestoreFrame(HWND frame) {
  ShowWindow(frame, SW_RESTORE);
  SetForegroundWindow(frame);
  SetFocus(frame);
}

}  // namespace

void CopyNameToField(LPCOLESTR name, char* field, size_t size) {
  if (field == nullptr || size == 0) return;
  field[0] = 0;
  if (name == nullptr) return;
  const std::string text = WideToProgramText(name);
  // One byte is kept for the ending zero: an 80-byte field takes at most 79 bytes. If byte 79
  // would split a two-byte character, the loop steps back to 78.
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && !IsCharacterBoundary(text, n)) --n;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

HRESULT CImpIOleObject::SetClientSite(IOleClientSite* site) {
  if (owner_->clientSite != nullptr) owner_->clientSite->Release();
  owner_->clientSite = site;
  if (site != nullptr) {
    site->AddRef();
    IOleContainer* container = nullptr;
    if (SUCCEEDED(site->GetContainer(&container)) && container != nullptr) {
      // The container stays running while it has an object open here.
      if (!owner_->containerLocked) {
        // The flag makes a repeated call lock only once, to match the single unlock in Close. The
        // lock outlasts the container reference, which is released right away.
        owner_->containerLocked = true;
        container->LockContainer(TRUE);
      }
      container->Release();
    }
  }
  // A document may already be open when the site arrives, so the container is told now that its
  // object is showing.
  if (site != nullptr && owner_->Link()->Document() != nullptr) {
    site->OnShowWindow(TRUE);
    site->ShowObject();
  }
  return S_OK;
}

// Without a site this still succeeds and gives null; otherwise the caller owns the added
// reference.
HRESULT CImpIOleObject::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_INVALIDARG;
  *site = owner_->clientSite;
  if (*site != nullptr) (*site)->AddRef();
  return S_OK;
}

HRESULT CImpIOleObject::SetHostNames(LPCOLESTR containerApplication, LPCOLESTR containerObject) {
  CopyNameToField(containerApplication, containerApplication_, sizeof containerApplication_);
  CopyNameToField(containerObject, containerObject_, sizeof containerObject_);
  // The title contains the container's object name, so a document that is already open is retitled
  // when the names arrive.
  if (TBaseDocument* document = owner_->Link()->Document()) UpdateEmbeddedDocumentTitle(document);
  return S_OK;
}

HRESULT CImpIOleObject::Close(DWORD saveOption) {
  // OLECLOSE_SAVEIFDIRTY saves only when the change count is not 0. OLECLOSE_PROMPTSAVE saves
  // without asking the person and without looking at the count. OLECLOSE_NOSAVE skips the block.
  const bool save = (saveOption == OLECLOSE_SAVEIFDIRTY && owner_->IsDocumentChanged() != 0) ||
                    saveOption == OLECLOSE_PROMPTSAVE;
  if (save) {
    if (owner_->clientSite != nullptr) owner_->clientSite->SaveObject();
    if (owner_->oleAdviseHolder != nullptr) owner_->oleAdviseHolder->SendOnClose();
  }
  // Only a document of this object is closed; without one the front
  // document (maybe the person's own) is left alone. The container has had
  // its say on saving: the closing document does not ask it again.
  if (TBaseDocument* document = owner_->Link()->Document()) {
    document->SetChangeCount(0);
    // SendMessage returns only after the frame has handled the command, so the unlocking and
    // ForgetDocument below come after the close. The document travels in lParam, so the command
    // does not depend on which window is in front.
    SendMessage(owner_->frame, WM_COMMAND, kCloseAndReturnCommand, reinterpret_cast<LPARAM>(document));
  }
  if (owner_->containerLocked) {
    IOleContainer* container = nullptr;
    if (owner_->clientSite != nullptr && SUCCEEDED(owner_->clientSite->GetContainer(&container)) &&
        container != nullptr) {
      container->LockContainer(FALSE);
      container->Release();
    }
    owner_->containerLocked = false;
  }
  owner_->Link()->ForgetDocument();
  return S_OK;
}

HRESULT CImpIOleObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // The result is cleared even on failure, so a caller never releases a leftover pointer.
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT CImpIOleObject::GetClipboardData(DWORD, IDataObject** data) {
  if (data != nullptr) *data = nullptr;
  return E_NOTIMPL;
}

// The document windows are shown only on the change from not shown to shown; HIDE clears the flag,
// so the next showing verb shows them again. The frame is restored and brought forward each time,
// even if the object was already showing.
void CImpIOleObject::ShowDocument(bool tellSite) {
  TBaseDocument* document = owner_->Link()->Document();
  if (document != nullptr && !owner_->shown) ShowServedDocumentWindows(document);
  owner_->shown = true;
  if (tellSite && owner_->clientSite != nullptr) {
    owner_->clientSite->OnShowWindow(TRUE);
    owner_->clientSite->ShowObject();
  }
  SetHiddenServer(false);
  RestoreFrame(owner_->frame);
  ShowOrHideFloatingWindows(true);
}

// The site, parent window and position passed in are ignored: the document is shown in the
// program's own frame, and notices go to the site stored by SetClientSite.
HRESULT CImpIOleObject::DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND, const RECT*) {
  CLumicrafterDocument* link = owner_->Link();
  switch (verb) {
    case OLEIVERB_PRIMARY:
      // The site is not told.
      ShowDocument(false);
      return S_OK;
    case OLEIVERB_OPEN:
      SetHiddenServer(false);
      // A new document is made only when nothing was loaded from a file and none is open. If
      // OpenNew gives false, the sinks are told of a close and CloseApplication may end the
      // program. It only posts the close, so this call still returns to the container first.
      if (!owner_->loadedFromFile && link->Document() == nullptr && !link->OpenNew()) {
        if (owner_->oleAdviseHolder != nullptr) owner_->oleAdviseHolder->SendOnClose();
        owner_->CloseApplication();
        return S_OK;
      }
      ShowDocument(true);
      return S_OK;
    case OLEIVERB_SHOW:
      ShowDocument(true);
      return S_OK;
    case OLEIVERB_HIDE:
      SetHiddenServer(true);
      ShowWindow(owner_->frame, SW_HIDE);
      owner_->shown = false;
      ShowOrHideFloatingWindows(false);
      return S_OK;
    default:
      // This is a success code, so a caller testing with SUCCEEDED does not see an unknown verb as
      // a failure.
      return OLEOBJ_S_INVALIDVERB;
  }
}

HRESULT CImpIOleObject::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs != nullptr) *verbs = nullptr;
  // OLE_S_USEREG tells OLE to take the verbs from the class's registry entries; GetUserType does
  // the same for the type name.
  return OLE_S_USEREG;
}

HRESULT CImpIOleObject::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  *clsid = owner_->clsid;
  return S_OK;
}

HRESULT CImpIOleObject::GetUserType(DWORD, LPOLESTR* userType) {
  if (userType != nullptr) *userType = nullptr;
  return OLE_S_USEREG;
}

HRESULT CImpIOleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (owner_->Link() == nullptr) return OLE_E_NOTRUNNING;
  if (aspect != DVASPECT_CONTENT) return E_FAIL;
  if (size == nullptr) return E_INVALIDARG;
  owner_->Link()->SetExtent(*size);
  return S_OK;
}

HRESULT CImpIOleObject::GetExtent(DWORD aspect, SIZEL* size) {
  // This is a bit test, so a mask holding the content aspect among others is accepted, while
  // SetExtent wants exactly DVASPECT_CONTENT.
  if ((aspect & DVASPECT_CONTENT) == 0) return E_FAIL;
  if (size == nullptr) return E_INVALIDARG;
  *size = SIZEL{kDefaultExtent, kDefaultExtent};
  if (TBaseDocument* document = owner_->Link()->Document()) {
    // The document's pixels, in the units of extents (HIMETRIC).
    int32_t width = 0, height = 0;
    GetDocumentExtent(document, width, height);
    // The converter works on four values in place; the size uses the first two and the others stay
    // 0.
    int32_t values[4] = {width, height, 0, 0};
    ConvertRectUnits(values, false);
    *size = SIZEL{values[0], values[1]};
  }
  return S_OK;
}

HRESULT CImpIOleObject::Advise(IAdviseSink* sink, DWORD* connection) {
  // The holder is made on the first Advise, so other methods must test it for null before sending
  // anything.
  if (owner_->oleAdviseHolder == nullptr) {
    const HRESULT made = CreateOleAdviseHolder(&owner_->oleAdviseHolder);
    if (FAILED(made)) {
      owner_->oleAdviseHolder = nullptr;
      return made;
    }
  }
  const HRESULT result = owner_->oleAdviseHolder->Advise(sink, connection);
  if (FAILED(result)) {
    owner_->oleAdviseHolder->Release();
    owner_->oleAdviseHolder = nullptr;
  }
  return result;
}

HRESULT CImpIOleObject::Unadvise(DWORD connection) {
  if (owner_->oleAdviseHolder == nullptr) return E_FAIL;
  const HRESULT result = owner_->oleAdviseHolder->Unadvise(connection);
  // The next Advise makes a new holder.
  owner_->oleAdviseHolder->Release();
  owner_->oleAdviseHolder = nullptr;
  return result;
}

HRESULT CImpIOleObject::EnumAdvise(IEnumSTATDATA** connections) {
  if (owner_->oleAdviseHolder == nullptr) {
    if (connections != nullptr) *connections = nullptr;
    return E_FAIL;
  }
  return owner_->oleAdviseHolder->EnumAdvise(connections);
}

HRESULT CImpIOleObject::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (status == nullptr) return E_INVALIDARG;
  // Only the content aspect is answered here; for others the status is 0 and OLE is sent to the
  // registry.
  if (aspect == DVASPECT_CONTENT) {
    *status = OLEMISC_RENDERINGISDEVICEINDEPENDENT;
    return S_OK;
  }
  *status = 0;
  return OLE_S_USEREG;
}
