/*
 * Runs documents as child windows inside one client window: creating, activating, arranging and
 * closing them. The client window's object holds the shared state, above all `mdiActive`, the
 * handle of the active child, and the order of its child list is the front-to-back order. The
 * default procedures of frame and children turn focus, system commands and close requests into
 * client messages or direct calls of `Activate`, where the change of active child is made. Window
 * messages sent on the way run other code, so handles are looked up again after such calls.
 */
#include "platform/user/Mdi.h"

#include <algorithm>
#include <vector>

#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"

namespace {

// Both tests are needed: the extended style marks the window, and the parent's class procedure
// proves that the parent is an MDI client. A window with the style under some other parent does
// not count. Null is accepted and gives false.
bool IsMdiChild(const WindowObject* w) {
  return w != nullptr && (w->exStyle & WS_EX_MDICHILD) && w->parent != nullptr &&
         w->parent->cls != nullptr && w->parent->cls->info.lpfnWndProc == MdiClientClassProc;
}

// Null stands for a handle that is gone as well as for a window that is no MDI child, so callers
// need one test for both.
WindowObject* ClientOf(HWND child) {
  WindowObject* w = WindowOf(child);
  return IsMdiChild(w) ? w->parent : nullptr;
}

// Returns a copy, front child first, because callers show, move and activate children while they
// loop, which can reorder `client->children`. The copy holds plain pointers and does not keep a
// child alive.
std::vector<WindowObject*> ChildrenOf(WindowObject* client) {
  std::vector<WindowObject*> list;
  for (WindowObject* c : client->children)
    if (IsMdiChild(c)) list.push_back(c);
  return list;
}

// Puts a child in front of its siblings; a child that was behind another
// repaints, since what covered it now lies under it.
void BringForward(WindowObject* c) {
  // Must be read before the move, since afterwards the child is at the front in either case and
  // the repaint would be skipped.
  const bool wasFront = c->parent->children.front() == c;
  MoveToFront(c);
  if (!wasFront && IsReallyVisible(c)) InvalidateScreenRegion(c, RegionData(WindowScreenRect(c)), true, true);
}

// Makes `child` the active one, or leaves none active when it is null. The old child is told
// first, then the new one, and both messages carry the old and the new handle. Activating the
// child that is already active sends nothing and just brings it to the front.
void Activate(WindowObject* client, HWND child) {
  const HWND old = client->mdiActive;
  if (old == child) {
    if (WindowObject* c = WindowOf(child)) BringForward(c);
    return;
  }
  // Read while the old child still has its state, because a maximised state passes on to the new
  // child further down.
  const bool wasMaximized = old != nullptr && IsZoomed(old);
  // Set before the messages go out: a handler that gives the child the focus reaches
  // `DefMDIChildProc`, which compares with this field and would otherwise start the same
  // activation again.
  client->mdiActive = child;
  if (WindowObject* o = WindowOf(old)) {
    o->ncActive = false;
    CallProcedure(o, WM_NCACTIVATE, FALSE, 0);
    CallProcedure(o, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (WindowObject* c = WindowOf(child)) {
    BringForward(c);
    c->frameDirty = true;
    if (wasMaximized && !IsZoomed(child)) {
      // The old child is restored before the new one is maximised, so that the two are not
      // maximised together.
      ShowWindow(old, SW_RESTORE);
      ShowWindow(child, SW_SHOWMAXIMIZED);
    }
    // Showing windows runs their procedures, which may have destroyed the child, so the pointer is
    // fetched anew before it is used.
    if ((c = WindowOf(child)) == nullptr) return;
    c->ncActive = true;
    CallProcedure(c, WM_NCACTIVATE, TRUE, 0);
    CallProcedure(c, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  } else if (old != nullptr && WindowOf(client->handle) != nullptr) {
    // With no child left to activate, the focus goes to the client itself. Its own focus handler
    // finds `mdiActive` null and does not pass it on.
    SetFocus(client->handle);
  }
}

// Works on the visible children, front to back. With A, B, C in that order, next after A is B,
// next after C wraps to A, and previous gives C, the rearmost. An unknown `from` gives the front
// child, a lone child gives itself, and no visible child gives null.
HWND NextChild(WindowObject* client, HWND from, bool previous) {
  std::vector<WindowObject*> list = ChildrenOf(client);
  std::erase_if(list, [](WindowObject* c) { return !(c->style & WS_VISIBLE); });
  if (list.empty()) return nullptr;
  auto it = std::find_if(list.begin(), list.end(), [&](WindowObject* c) { return c->handle == from; });
  if (it == list.end()) return list.front()->handle;
  if (previous) return list.back()->handle;
  return (it + 1) != list.end() ? (*(it + 1))->handle : list.front()->handle;
}

// Goes from the rearmost child to the front one, so the front child gets the largest offset and
// the captions of those behind it stay in view. In a client of 800 by 600 with a step of 22, three
// children get 600 by 450 at offsets 0, 22 and 44.
void Cascade(WindowObject* client) {
  std::vector<WindowObject*> list = ChildrenOf(client);
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  const int width = RectWidth(client->client), height = RectHeight(client->client);
  int n = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    WindowObject* c = *it;
    if (!(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) continue;
    if (c->style & WS_MAXIMIZE) ShowWindow(c->handle, SW_RESTORE);
    // `n` grows just for children that are placed, so hidden and minimised ones leave no gap in
    // the cascade.
    const int offset = step * n++;
    SetWindowPos(c->handle, nullptr, offset, offset, std::max(width * 3 / 4, 100),
                 std::max(height * 3 / 4, 60), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// `horizontal` stacks full-width rows; otherwise the children stand side by side as full-height
// columns.
void Tile(WindowObject* client, bool horizontal) {
  std::vector<WindowObject*> list;
  for (WindowObject* c : ChildrenOf(client))
    if ((c->style & WS_VISIBLE) && !(c->style & WS_MINIMIZE)) list.push_back(c);
  if (list.empty()) return;
  const int width = RectWidth(client->client), height = RectHeight(client->client);
  const int n = int(list.size());
  for (int i = 0; i < n; ++i) {
    if (list[size_t(i)]->style & WS_MAXIMIZE) ShowWindow(list[size_t(i)]->handle, SW_RESTORE);
    // A size is the difference of two rounded edges, so the tiles meet without gaps and fill the
    // client. A height of 100 for three children gives edges 0, 33, 66 and 100, hence heights 33,
    // 33 and 34.
    if (horizontal)
      SetWindowPos(list[size_t(i)]->handle, nullptr, 0, height * i / n, width,
                   height * (i + 1) / n - height * i / n, SWP_NOZORDER | SWP_NOACTIVATE);
    else
      SetWindowPos(list[size_t(i)]->handle, nullptr, width * i / n, 0,
                   width * (i + 1) / n - width * i / n, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Fills rows from the bottom left upwards. A client 500 wide holds three per row, so the fifth
// icon (slot 4) lands at x 160 in the second row from the bottom.
void ArrangeIcons(WindowObject* client) {
  const int width = 160;
  const int height = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  const int bottom = RectHeight(client->client);
  // At least one per row, or a client narrower than an icon would make the divisions below divide
  // by zero.
  const int perRow = std::max(1, RectWidth(client->client) / width);
  int slot = 0;
  for (WindowObject* c : ChildrenOf(client)) {
    if (!(c->style & WS_MINIMIZE)) continue;
    const int x = (slot % perRow) * width, y = bottom - height * (1 + slot / perRow);
    ++slot;
    SetWindowPos(c->handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

LRESULT MdiClientClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* client = WindowOf(window);
  if (client == nullptr) return 0;
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs != nullptr && cs->lpCreateParams != nullptr) {
        auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        client->mdiWindowMenu = ccs->hWindowMenu;
        client->mdiFirstChild = ccs->idFirstChild;
      }
      return 0;
    }
    case WM_MDICREATE: {
      auto* mcs = reinterpret_cast<MDICREATESTRUCT*>(lParam);
      if (mcs == nullptr) return 0;
      // The id is the first child id plus the number of children present: with 100 and three
      // children the new one gets 103. `DefFrameProc` finds a child by this id when a menu command
      // arrives.
      const UINT id = client->mdiFirstChild + UINT(ChildrenOf(client).size());
      const DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
                          WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      // Created hidden whatever style was asked for, and shown once creation has succeeded. The
      // create structure is handed on as the creation parameter.
      HWND child = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style & ~WS_VISIBLE,
                                  mcs->x, mcs->y, mcs->cx, mcs->cy, window,
                                  reinterpret_cast<HMENU>(uintptr_t(id)), mcs->hOwner, mcs);
      if (child == nullptr) return 0;
      // Children are made visible; their owner may hide them again.
      ShowWindow(child, SW_SHOWNOACTIVATE);
      // The child's own handlers ran during creation and showing and may have destroyed either
      // window, so both are checked again.
      if (IsWindow(child) && WindowOf(window) != nullptr) Activate(WindowOf(window), child);
      return reinterpret_cast<LRESULT>(child);
    }
    case WM_MDIDESTROY: {
      const HWND child = reinterpret_cast<HWND>(wParam);
      if (ClientOf(child) != client) return 0;
      if (client->mdiActive == child) {
        // Another child is activated before this one is destroyed, so `mdiActive` does not keep a
        // dead handle. `NextChild` returns the same child when it is the only visible one, which
        // here means that none is left.
        HWND next = NextChild(client, child, false);
        if (next == child) next = nullptr;
        Activate(client, next);
      }
      DestroyWindow(child);
      return 0;
    }
    case WM_MDIACTIVATE: {
      const HWND child = reinterpret_cast<HWND>(wParam);
      if (ClientOf(child) == client) Activate(client, child);
      return 0;
    }
    case WM_MDIGETACTIVE:
      if (lParam != 0)
        *reinterpret_cast<BOOL*>(lParam) = client->mdiActive != nullptr && IsZoomed(client->mdiActive);
      return reinterpret_cast<LRESULT>(client->mdiActive);
    case WM_MDINEXT: {
      // A zero `wParam` starts from the active child; a nonzero `lParam` asks for the previous
      // one.
      const HWND from = wParam != 0 ? reinterpret_cast<HWND>(wParam) : client->mdiActive;
      if (HWND next = NextChild(client, from, lParam != 0)) Activate(client, next);
      return 0;
    }
    case WM_MDIMAXIMIZE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED);
      return 0;
    case WM_MDIRESTORE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
      return 0;
    case WM_MDICASCADE:
      Cascade(client);
      return TRUE;
    case WM_MDITILE:
      Tile(client, (wParam & 1) != 0);
      return TRUE;
    case WM_MDIICONARRANGE:
      ArrangeIcons(client);
      return 0;
    case WM_MDISETMENU: {
      const HMENU old = client->mdiWindowMenu;
      // A zero `lParam` keeps the present menu, so the message can also be used to ask for it.
      if (lParam != 0) client->mdiWindowMenu = reinterpret_cast<HMENU>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFOCUS:
      if (client->mdiActive != nullptr && IsWindow(client->mdiActive) && !IsIconic(client->mdiActive))
        SetFocus(client->mdiActive);
      return 0;
    case WM_SIZE:
      // Maximised children are shown maximised again to take up the new size, and icons are placed
      // anew because their rows hang from the bottom edge.
      for (WindowObject* c : ChildrenOf(client))
        if (c->style & WS_MAXIMIZE) ShowWindow(c->handle, SW_SHOWMAXIMIZED);
      ArrangeIcons(client);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* c = WindowOf(client);
  switch (message) {
    case WM_COMMAND:
      // Ids from the first child id upwards may name a document child. One that matches no child
      // falls through to the default procedure like other commands.
      if (c != nullptr && LOWORD(wParam) >= c->mdiFirstChild) {
        for (WindowObject* child : ChildrenOf(c))
          if (child->id == LOWORD(wParam)) {
            if (IsIconic(child->handle)) ShowWindow(child->handle, SW_RESTORE);
            Activate(c, child->handle);
            return 0;
          }
      }
      break;
    case WM_SETFOCUS:
      if (c != nullptr && !IsIconic(frame)) SetFocus(client);
      return 0;
    case WM_SIZE:
      if (c != nullptr) MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_NCACTIVATE:
      if (c != nullptr && c->mdiActive != nullptr)
        SendMessage(c->mdiActive, WM_NCACTIVATE, wParam, lParam);
      break;
    case WM_SYSCOMMAND:
      // System commands of a maximised child arrive at the frame.
      if (c != nullptr && c->mdiActive != nullptr && IsZoomed(c->mdiActive) &&
          (wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
        SendMessage(c->mdiActive, WM_SYSCOMMAND, wParam, lParam);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(frame, message, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* client = ClientOf(child);
  switch (message) {
    case WM_CHILDACTIVATE:
      // The active child too comes in front of a sibling that covers it.
      if (client != nullptr) Activate(client, child);
      return 0;
    case WM_SETFOCUS:
      if (client != nullptr && client->mdiActive != child) Activate(client, child);
      break;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system itself and must be masked off
      // before comparing.
      switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
          if (client != nullptr) SendMessage(client->handle, WM_MDINEXT, 0, 0);
          return 0;
        case SC_PREVWINDOW:
          if (client != nullptr) SendMessage(client->handle, WM_MDINEXT, 0, 1);
          return 0;
        case SC_MAXIMIZE:
          // One maximised child at a time.
          if (client != nullptr)
            for (WindowObject* c : ChildrenOf(client))
              if (c->handle != child && (c->style & WS_MAXIMIZE)) ShowWindow(c->handle, SW_RESTORE);
          break;
        default: break;
      }
      break;
    case WM_CLOSE:
      if (client != nullptr) {
        // Closing goes through the client, which picks a new active child before it destroys this
        // one. A window outside an MDI client gets the default handling.
        SendMessage(client->handle, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      return 0;
    default:
      break;
  }
  return DefWindowProc(child, message, wParam, lParam);
}

// Meant for the message loop: TRUE means the key was used up here and should not be dispatched.
// Control must be down and Alt up; the 0x8000 bit of a key state means that the key is down. The
// commands go to the active child as system commands, so its own procedure sees them first.
BOOL TranslateMDISysAccel(HWND clientHandle, MSG* message) {
  WindowObject* client = WindowOf(clientHandle);
  if (client == nullptr || message == nullptr || client->mdiActive == nullptr) return FALSE;
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return FALSE;
  if (!(GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return FALSE;
  if (message->wParam == WPARAM(VK_F4)) {
    SendMessage(client->mdiActive, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
  }
  if (message->wParam == WPARAM(VK_F6)) {
    SendMessage(client->mdiActive, WM_SYSCOMMAND,
                (GetKeyState(VK_SHIFT) & 0x8000) ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
    return TRUE;
  }
  return FALSE;
}
