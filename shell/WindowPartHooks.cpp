/*
 * Plugs the shell's own window tests into the toolbox's window-part services.
 */
#include "shell/WindowPartHooks.h"

#include "shell/FrameworkWindowPeer.h"
#include "shell/ShellGlobals.h"
#include "toolbox/WindowParts.h"

void InstallWindowPartHooks() {
  WindowPartServices& services = GetWindowPartServices();
  services.isViewWindow = [](HWND window) { return IsContentWindow(window); };
  services.isFrameWindow = [](HWND window) {
    // Without the null check, a null window would count as the frame while no frame exists.
    return IsDocumentChildWindow(window) || (window != nullptr && window == GetFrameWindow());
  };
  services.isFloatingWindow = [](HWND window) { return IsFloatingWindow(window); };
}
