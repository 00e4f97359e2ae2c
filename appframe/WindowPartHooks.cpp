/*
 * Fills the drawing layer's window services with captureless lambdas, which ask the application
 * frame afresh on each call.
 */
#include "appframe/WindowPartHooks.h"

#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/WindowParts.h"

void InstallWindowPartHooks() {
  WindowPartServices& services = GetWindowPartServices();
  services.isViewWindow = [](HWND window) { return IsContentWindow(window); };
  services.isFrameWindow = [](HWND window) {
    // Without the null test, a null handle would pass for the main frame whenever GetFrameWindow
    // returns null.
    return IsDocumentChildWindow(window) || (window != nullptr && window == GetFrameWindow());
  };
  services.isFloatingWindow = [](HWND window) { return IsFloatingWindow(window); };
  // A window record's owner is the framework window drawn through it.
  services.updatePortWindowRegion = [](DrawingPort* port) {
    if (port != nullptr && port->ownerWindow != nullptr)
      UpdatePortWindowRegion(static_cast<TWindow*>(port->ownerWindow));
  };
}
