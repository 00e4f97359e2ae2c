// The application's walks over its documents and their windows, the window
// that owns a port, the front document window, and the redraw after the
// display's settings changed.
#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/Document.h"
#include "framework/views/Window.h"
#include "framework/views/WindowIterator.h"
#include "framework/views/WindowServices.h"
#include "platform/user/Message.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/IniFlags.h"

namespace {
constexpr int kRedrawBackgroundDocumentsFlag = 9;  // REDRAWBKDOCS
}  // namespace

void TApplication::ForEachDocument(const std::function<void(TBaseDocument*)>& procedure) {
  // A procedure that closes the document it is given does not make the walk
  // skip the next one.
  for (int32_t i = 1; i <= documents_.GetSize();) {
    const int32_t before = documents_.GetSize();
    procedure(static_cast<TBaseDocument*>(documents_.At(i)));
    if (documents_.GetSize() >= before) ++i;
  }
}

void TApplication::ForEachDocumentElement(const std::function<void(TWindow*)>& procedure) {
  ForEachDocument([&](TBaseDocument* document) { document->EachWindow(procedure); });
}

TWindow* TApplication::GetPortWindowObject(const DrawingPort* port) const {
  return port != nullptr ? static_cast<TWindow*>(port->ownerWindow) : nullptr;
}

TWindow* FrontDocumentWindow() {
  for (TWindowIterator windows; windows.More(); windows.Advance()) {
    TWindow* window = windows.Current();
    if (window != nullptr && window->IsShown() && !window->IsFloating()) return window;
  }
  return nullptr;
}

void RedrawAllAfterSettingChange() {
  const ApplicationServices& services = GetApplicationServices();
  if (services.redrawFloatingWindowFrames) services.redrawFloatingWindowFrames();
  if (GetIniFlag(kRedrawBackgroundDocumentsFlag) != 0) {
    if (HWND frame = services.frameWindow ? services.frameWindow() : nullptr)
      RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return;
  }
  if (!services.hasActiveImageView || !services.hasActiveImageView()) return;
  const WindowServices& windows = GetWindowServices();
  HWND client = windows.mdiClient ? windows.mdiClient() : nullptr;
  if (client == nullptr) return;
  if (HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)))
    RedrawWindow(active, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
