/*
 * Runs the program's main message loop and keeps two pieces of state beside it: whether the mouse
 * button is down, and a linked list of document window peers. A message meets the event
 * conversion, the MDI and frame accelerators and the key dispatch in that order, and may be used
 * up before DispatchMessage. Key messages of an edit control skip the conversion and, except for
 * Enter, the key dispatch too.
 */
#include "appframe/MessageLoop.h"

#include <cctype>
#include <cstring>

#include "framework/application/Application.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "appframe/CommandEntry.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MainFrame.h"
#include "appframe/PeriodicTimer.h"
#include "appframe/AppFrameGlobals.h"

namespace {
bool gMouseButtonDown = false;
FrameworkWindowPeer* gDocumentPeers = nullptr;

bool IsKeyMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}
}  // namespace

void PeriodicTimerProc(HWND, UINT, UINT_PTR, DWORD) { AfterPeriodicPass(IdleTick()); }

UINT TrackMouseButtonMessage(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_LBUTTONDOWN: gMouseButtonDown = true; return message;
    case WM_MENUSELECT: gMouseButtonDown = true; return HIWORD(wParam);
    case WM_LBUTTONUP: gMouseButtonDown = false; return message;
    default: return message;
  }
}

bool MouseButtonIsDown() { return gMouseButtonDown; }
void ClearMouseButtonState() { gMouseButtonDown = false; }

bool IsEditControl(HWND window) {
  char name[64];
  if (window == nullptr || GetClassName(window, name, sizeof name) == 0) return false;
  for (char* c = name; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
  return std::strcmp(name, "edit") == 0;
}

int RunMessageLoop() {
  AllowPeriodicTimer(true);
  SetPeriodicTimerInterval(kPeriodicTimerInterval);
  // A photo opened from the command line is drawn as soon as the queue is
  // empty.
  HastenPeriodicTimerForFirstDrawing();
  // Any message but a timer's wakes a resting timer.
  SetMessageTakenHook([](const MSG&) { NotePeriodicActivity(); });
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    const bool edit = IsEditControl(msg.hwnd);
    const bool keyboard = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    bool offered = false;
    if (!(keyboard && edit)) {
      if (!MessageToEvent(msg)) continue;
      offered = true;
    }
    bool enterInEdit = false;
    // Plain Enter does not reach an edit control: its WM_CHAR is dropped here, and its key-down
    // and key-up stop after DispatchKeyMessage.
    if (edit && msg.wParam == WPARAM(VK_RETURN)) {
      if (msg.message == WM_CHAR) continue;
      if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
        offered = true;
        enterInEdit = true;
      }
    }
    TrackMouseButtonMessage(msg.message, msg.wParam);
    if (TranslateMDISysAccel(GetMdiClientWindow(), &msg)) continue;
    if (MainFrame* frame = GetMainFrame();
        frame != nullptr && TranslateAccelerator(GetFrameWindow(), FrameAcceleratorTable(), &msg))
      continue;
    TranslateMessage(&msg);
    const int vk = int(msg.wParam);
    bool keyRules = IsKeyMessage(msg.message);
    // Outside Windows 95 an Alt key-down gets the key rules only if GetAsyncKeyState reports a
    // press since it was last asked.
    if (msg.message == WM_SYSKEYDOWN && !IsWindows95() && !(GetAsyncKeyState(vk) & 1))
      keyRules = false;
    // The default window procedure would open the frame menu when F10 is released.
    if (msg.message == WM_SYSKEYUP && vk == VK_F10) continue;
    if (keyRules) {
      if (offered) {
        // Key input: the next idle pass is the first one after an event.
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && gApplication != nullptr)
          gApplication->SetIdlePhase(0);
        DispatchKeyMessage(msg);
        // Changed only after the dispatch, so the key handlers still see the original bits and the
        // window gets the cleared ones.
        if (vk != VK_TAB && vk != VK_ESCAPE) msg.lParam &= ~(KF_ALTDOWN_BIT | KF_REPEAT_BIT);
        if (enterInEdit) continue;
      }
      // Alt released alone would open the frame menu.
      if (msg.message == WM_SYSKEYUP && vk == VK_MENU && !IsTestMode()) continue;
    }
    if (msg.message == WM_SYSCHAR) {
      // Alt+Space would open the window's system menu.
      if (msg.wParam == WPARAM(' ')) continue;
      if (!InModalState() && msg.hwnd != GetMdiClientWindow()) {
        SetActiveWindow(GetFrameWindow());
        // Bits 29 to 31 give 1 when Alt is held and the key was up before: 0x20000001 passes,
        // while a repeat such as 0x60000001 gives 3.
        if (((uint32_t(msg.lParam) >> 29) & 7) == 1) msg.hwnd = GetFrameWindow();
      }
    }
    DispatchMessage(&msg);
  }
  SetMessageTakenHook(nullptr);
  AllowPeriodicTimer(false);
  return int(msg.wParam);
}

// Appends at the end. The peer must not be listed already: its link is cleared first, which would
// cut off the peers behind it.
void AddDocumentPeer(FrameworkWindowPeer* peer) {
  if (peer == nullptr) return;
  peer->nextDocumentPeer = nullptr;
  FrameworkWindowPeer** link = &gDocumentPeers;
  while (*link != nullptr) link = &(*link)->nextDocumentPeer;
  *link = peer;
}

static bool Unlink(FrameworkWindowPeer* peer) {
  // Walking the links rather than the peers lets the first peer be removed like any other.
  for (FrameworkWindowPeer** link = &gDocumentPeers; *link != nullptr; link = &(*link)->nextDocumentPeer)
    if (*link == peer) {
      *link = peer->nextDocumentPeer;
      return true;
    }
  return false;
}

void DetachDocumentPeer(FrameworkWindowPeer* peer) { Unlink(peer); }

// Takes ownership: the peer is deleted even when it was not listed, and false only reports that.
bool RemoveDocumentPeer(FrameworkWindowPeer* peer) {
  const bool listed = Unlink(peer);
  delete peer;
  return listed;
}

FrameworkWindowPeer* FirstDocumentPeer() { return gDocumentPeers; }
bool DocumentWindowIsOpen() { return gDocumentPeers != nullptr; }
