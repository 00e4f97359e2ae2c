/*
 * Handles the application's floating windows as one group, walking its window list and acting on
 * each one's Win32 frame or controls. Hiding records the windows it hid in a shared set, and
 * showing brings back only those. The bracket around an outside call keeps the earlier state in a
 * single shared record, so its two calls must come as a pair, before and then after, without
 * nesting.
 */
#include "appframe/FloatingWindowEnabling.h"

#include <set>

#include "framework/application/Application.h"
#include "framework/controls/Control.h"
#include "framework/views/Window.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/PeriodicTimer.h"
#include "toolbox/IniFlags.h"

namespace {

constexpr int kShowPalettesFlag = 3;
constexpr UINT kFastTimer = 50;
constexpr UINT kSlowTimer = 500;

struct ExternalCallState {
  bool running = false;
  bool floatingWasDisabled = false;
};
ExternalCallState gExternal;
// The pointers serve only as keys; a window is reached through the application's list, not through
// this set.
std::set<TWindow*> gHiddenByGroup;

template <class Visit>
void EachFloatingWindow(Visit&& visit) {
  if (gApplication == nullptr) return;
  gApplication->Windows().Each([&](TBaseObject* object) {
    auto* window = dynamic_cast<TWindow*>(object);
    if (window != nullptr && window->IsFloating()) visit(window);
  });
}

bool ClassDims(FourCharCode id) {
  for (FourCharCode c : {FourCC("butn"), FourCC("chkb"), FourCC("edit"), FourCC("popp"), FourCC("radb"),
                         FourCC("ssbr"), FourCC("stat")})
    if (id == c) return true;
  return false;
}

}  // namespace

HWND FloatingFrameWindow(TWindow* window) {
  HWND port = window != nullptr ? window->PortWindow() : nullptr;
  return port != nullptr ? GetParent(port) : nullptr;
}

bool IsFloatingWindowHandle(HWND window) {
  if (window == nullptr) return false;
  bool found = false;
  EachFloatingWindow([&](TWindow* w) { found = found || FloatingFrameWindow(w) == window; });
  if (found) return true;
  // A floating window built from a template is in no list of the
  // application's: the view its frame window shows tells. Only the palettes'
  // class keeps a peer in its window word.
  if (!IsFloatingWindow(window)) return false;
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(window));
  auto* view = peer != nullptr ? dynamic_cast<TWindow*>(peer->View()) : nullptr;
  return view != nullptr && view->IsFloating() && FloatingFrameWindow(view) == window;
}

bool EnableFloatingWindows(bool enable) {
  bool lastWasDisabled = false;
  EachFloatingWindow([&](TWindow* w) {
    // EnableWindow answers nonzero when the window was disabled before. Each window overwrites the
    // result, and without floating windows it stays false.
    if (HWND frame = FloatingFrameWindow(w)) lastWasDisabled = EnableWindow(frame, enable ? TRUE : FALSE) != 0;
  });
  return lastWasDisabled;
}

void ShowOrHideFloatingWindows(bool show) {
  if (!show) {
    if (GetIniFlag(kShowPalettesFlag) != 0) return;
    EachFloatingWindow([&](TWindow* w) {
      // A window that is already hidden is not remembered, so a later show leaves it hidden.
      if (!w->IsShown()) return;
      gHiddenByGroup.insert(w);
      w->SetShown(false, true);
    });
    return;
  }
  EachFloatingWindow([&](TWindow* w) {
    if (gHiddenByGroup.erase(w) != 0) w->SetShown(true, true);
  });
}

bool EnableViewControls(TView* view, bool enable) {
  if (view == nullptr) return true;
  if (HWND own = static_cast<HWND>(view->GetWindowHandle())) {
    auto* control = dynamic_cast<TControl*>(view);
    const bool dimmed = control != nullptr && ClassDims(view->GetClassID()) && control->IsDimmed();
    // Enabling is a request only: a disabled view or a dimmed control of the listed classes stays
    // disabled. A view without its own window is passed over, but its subviews are still visited.
    EnableWindow(own, enable && view->IsEnabled() && !dimmed ? TRUE : FALSE);
  }
  view->EachSubview([&](TView* sub) { EnableViewControls(sub, enable); });
  return true;
}

bool EnablePaletteControls(bool enable) {
  bool result = true;
  EachFloatingWindow([&](TWindow* w) { result = EnableViewControls(w, enable); });
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  if (hooks.toolsPalette) result = EnableViewControls(hooks.toolsPalette(), enable);
  if (hooks.toolView) result = EnableViewControls(hooks.toolView(), enable);
  return result;
}

void RedrawFloatingWindowFrames() {
  EachFloatingWindow([](TWindow* w) {
    if (HWND frame = FloatingFrameWindow(w))
      RedrawWindow(frame, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
  });
}

void BracketExternalCall(bool after) {
  if (!after) {
    if (gApplication != nullptr) gApplication->RaiseModalLevel();
    SetPeriodicTimerInterval(kSlowTimer);
    // If the palettes were already disabled, this stores true, and the closing call then passes
    // false and leaves them disabled.
    gExternal.floatingWasDisabled = EnableFloatingWindows(false);
    gExternal.running = true;
    return;
  }
  if (gApplication != nullptr) gApplication->LowerModalLevel();
  EnableFloatingWindows(!gExternal.floatingWasDisabled);
  // The fast interval is set outright; the one in force before the bracket is not remembered.
  SetPeriodicTimerInterval(kFastTimer);
  gExternal.running = false;
}

bool IsExternalCallRunning() { return gExternal.running; }
