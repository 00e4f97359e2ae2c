/*
 * Creates the application's MDI frame window and answers its messages. The constructor loads the
 * accelerators and creates the window; WM_CREATE, which arrives during that call, attaches the
 * object, records the handle and makes the MDI client. A message meets the static handler first
 * and, unless a case returns, goes on to the object's WindowProc and DefFrameProc. FrameCommand
 * sorts command numbers between help, the document windows, the system and MenuCommandEntry. The
 * brush, accelerator table and state flags are file-wide and read through small getters. The
 * placement is saved when the window is destroyed and read back at the next start.
 */
#include "appframe/MainFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Atom.h"
#include "platform/kernel/Sync.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/SystemParameters.h"
#include "platform/user/WindowPaint.h"
#include "appframe/CommandEntry.h"
#include "appframe/EventFailures.h"
#include "appframe/FrameFollowers.h"
#include "appframe/FrameLayout.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/ProgramEntry.h"
#include "appframe/ServerGlue.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/Failure.h"
#include "toolbox/IniFile.h"

namespace {
HACCEL gAccelerators = nullptr;
HMENU gMenuBar = nullptr;
HMENU gWindowMenu = nullptr;
HBRUSH gButtonFace = nullptr;
// Set when the session really ends; from then on the frame's messages go straight to DefFrameProc.
bool gEnding = false;
bool gRendering = false;
bool gAppActive = false;

// The frame's last words before a failure to make it.
[[noreturn]] void FrameCannotBeMade() {
  std::fprintf(stderr, "Lumicrafter: the main window cannot be made.\n");
  std::exit(1);
}

void RaiseAndActivate(HWND frame) {
  if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
  BringWindowToTop(frame);
  SetActiveWindow(frame);
}

LRESULT DefaultHandling(MainFrame* frame, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows sends some messages before WM_CREATE has attached the object; with no frame object
  // they take the plain MDI default.
  if (frame != nullptr) return frame->WindowProc(window, message, wParam, lParam);
  return DefFrameProc(window, GetMdiClientWindow(), message, wParam, lParam);
}

void Help(UINT command, uintptr_t data) {
  if (GetAppFrameServices().showHelp) GetAppFrameServices().showHelp(command, data);
}

}  // namespace

HACCEL FrameAcceleratorTable() { return gAccelerators; }
HMENU FrameMenuBar() { return gMenuBar; }
void SetFrameMenuBar(HMENU menu) { gMenuBar = menu; }
HMENU FrameWindowMenu() { return gWindowMenu; }
bool FrameIsEnding() { return gEnding; }
bool FrameIsRendering() { return gRendering; }
bool ApplicationIsActiveFlag() { return gAppActive; }
HBRUSH ButtonFaceBrush() { return gButtonFace; }

MainFrame::MainFrame(int show, HINSTANCE instance, HINSTANCE previous) : instance_(instance) {
  if (previous == nullptr) RegisterWindowClasses();
  InstallFrameworkWindowPeerServices();
  InstallWindowAndDialogServices();
  // The program file holds no Win32 menus: the frame starts without a menu
  // bar and without a Window menu; the menu manager makes the bar later.
  gMenuBar = nullptr;
  gWindowMenu = nullptr;
  const std::string accelerators = LibraryText(10060, 255, "LumicrafterKeys");
  // Must come before CreateWindowEx: WM_CREATE runs inside that call and copies the table into the
  // modal loop's windows.
  gAccelerators = LoadAccelerators(GetResourceLibrary1(), accelerators.c_str());
  const std::string title = LibraryText(10002, 24, "Lumicrafter");
  const std::string className = LibraryText(10003, 24, "LumicrafterFrame");
  int x = 0, y = 0, width = 0, height = 0;
  LoadFramePlacement(x, y, width, height);
  HWND window = CreateWindowEx(0, className.c_str(), title.c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                               nullptr, instance, this);
  if (window == nullptr) FrameCannotBeMade();
  if (GetAppFrameServices().registerDropTarget) GetAppFrameServices().registerDropTarget(window, true);
  ShowWindow(window, show != 0 ? SW_SHOWNORMAL : SW_HIDE);
  // Maximising after the normal placement is in force leaves Windows a normal rectangle to restore
  // to.
  if (GetIniInt("Maximized", 0) != 0) SendMessage(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  UpdateWindow(window);
}

MainFrame::~MainFrame() {
  if (gAccelerators != nullptr) DestroyAcceleratorTable(gAccelerators);
  gAccelerators = nullptr;
  // The modal loop holds a copy of the handle; clearing it keeps a later dialog from using the
  // destroyed table.
  GetModalLoopWindows().accelerators = nullptr;
}

void MainFrame::Paint() {
  PAINTSTRUCT ps;
  // Nothing is drawn, but the pair validates the update region; without it Windows would keep
  // sending WM_PAINT.
  BeginPaint(window_, &ps);
  EndPaint(window_, &ps);
}

// Null when there is no client, no active document window, or no peer attached to the active one.
WindowPeer* MainFrame::GetActiveDocumentPeer() const {
  HWND client = GetMdiClientWindow();
  if (client == nullptr) return nullptr;
  HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
  return active != nullptr ? PeerOfWindow(active) : nullptr;
}

LRESULT MainFrame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_MOVE:
      LayoutStatusBar(window);
      // A minimised frame gets moves too; its followers are told of minimising by WM_SIZE instead.
      if (const auto& moved = GetFrameFollowers().frameMoved; moved && !IsIconic(window)) moved();
      break;
    case WM_PAINT: Paint(); break;
    case WM_KEYDOWN: KeyDown(int(wParam), lParam); break;
    case WM_MOUSEMOVE: MouseMove(x, y); break;
    case WM_LBUTTONDOWN: MouseDown(x, y); break;
    case WM_LBUTTONUP: MouseUp(x, y); break;
    case WM_LBUTTONDBLCLK: DoubleClick(x, y); break;
    default: break;
  }
  // The cases above break rather than return, so the MDI default still sees each of these
  // messages.
  return DefFrameProc(window, GetMdiClientWindow(), message, wParam, lParam);
}

void CreateMdiClient(HWND frame) {
  CLIENTCREATESTRUCT ccs{nullptr, kFirstMdiChildId};
  // The size of 100 by 100 is provisional: the frame's WM_SIZE asks for the real layout.
  HWND client = CreateWindowEx(0, "MDICLIENT", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                               kGuideAreaLeft, kGuideAreaTop, 100, 100, frame,
                               reinterpret_cast<HMENU>(uintptr_t(1)), GetProgramInstance(), &ccs);
  AppFrameState().mdiClient = client;
  if (client != nullptr) SubclassMdiClient(client);
}

// Flag 0 makes the brush anew from the present system colour, so it serves start-up and colour
// changes alike; other values only free it.
void SetButtonFaceBrush(int flag) {
  if (gButtonFace != nullptr) DeleteObject(gButtonFace);
  gButtonFace = nullptr;
  if (flag == 0) gButtonFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

static LRESULT HandleFrameWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gEnding) return DefFrameProc(window, GetMdiClientWindow(), message, wParam, lParam);
  auto* frame = static_cast<MainFrame*>(PeerOfWindow(window));
  AppFrameServices& services = GetAppFrameServices();
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // PeerOfWindow cannot answer until AttachPeer has run, so the object comes from the creation
      // parameter, the "this" given to CreateWindowEx.
      frame = static_cast<MainFrame*>(cs->lpCreateParams);
      AttachPeer(window, frame);
      AppFrameState().frameWindow = window;
      CreateMdiClient(window);
      // Modal dialogs centre on the frame and pass its keys on while they run.
      GetModalLoopWindows() = {window, GetMdiClientWindow(), gAccelerators};
      DragAcceptFiles(window, TRUE);
      SetButtonFaceBrush(0);
      return 0;
    }
    case WM_DESTROY: {
      if (services.registerDropTarget) services.registerDropTarget(window, false);
      // The window still exists during WM_DESTROY, so its placement can be read now; the shared
      // handles are cleared after this.
      SaveFramePlacement(window);
      DragAcceptFiles(window, FALSE);
      if (services.winHelp) services.winHelp(nullptr, 2 /* HELP_QUIT */, 0);
      AppFrameState().frameWindow = nullptr;
      GetModalLoopWindows() = {};
      SetButtonFaceBrush(1);
      break;
    }
    case WM_SIZE: {
      LayoutMdiClientForStatusBar(window, LOWORD(lParam), HIWORD(lParam));
      const FrameFollowers& followers = GetFrameFollowers();
      if (wParam == SIZE_MINIMIZED) {
        if (followers.frameMinimised) followers.frameMinimised();
      } else {
        if (followers.frameMoved) followers.frameMoved();
        if (followers.frameRestored) followers.frameRestored();
      }
      // Returning keeps DefFrameProc from stretching the MDI client over the whole client area,
      // which would undo the layout just made for the status bar.
      return 1;
    }
    // Returning 0 on each path keeps the default handling from destroying the window: closing is
    // left to command 36. That command may already have destroyed the frame, hence the IsWindow
    // test; if a document is still open, the frame comes to the front.
    case WM_CLOSE:
      if (services.endFreeTransformMode) services.endFreeTransformMode();
      if (InModalState()) return 0;
      SendMessage(window, WM_COMMAND, 36, 0);
      if (DocumentWindowIsOpen() && IsWindow(window)) RaiseAndActivate(window);
      return 0;
    case WM_QUERYENDSESSION:
      if (DocumentWindowIsOpen()) RaiseAndActivate(window);
      // Has to precede FrameCommand, which returns 0 in a modal state; that 0 would be read below
      // as every document closed and would let the session end.
      if (InModalState()) return 0;
      return FrameCommand(frame, 8198, 0) == 0 ? 1 : 0;
    case WM_QUERYOPEN:
      if (services.showOrHideFloatingWindows) services.showOrHideFloatingWindows(true);
      break;
    case WM_SYSCOLORCHANGE:
    case WM_PALETTECHANGED:
      SetButtonFaceBrush(0);
      break;
    case WM_ENDSESSION:
      // A zero wParam means the session end was called off, so the frame carries on as usual.
      if (wParam != 0) {
        if (services.endSession) services.endSession();
        gEnding = true;
        return 0;
      }
      break;
    case WM_ACTIVATEAPP:
      gAppActive = wParam != 0;
      HandleAppActivation(gAppActive);
      // The lParam of 0 names no next window, so the floating-window exception under WM_NCACTIVATE
      // does not apply and the caption follows the application's activation.
      SendMessage(window, WM_NCACTIVATE, wParam, 0);
      break;
    case WM_SETCURSOR:
      if (InContextHelpMode()) return 1;
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Lets the frame be dragged taller than the screen; the width limit stays the system's. With
      // a screen height of 768, caption and menu of 19 each, a thumb of 16 and a frame of 4, the
      // limit is 768 + 19 + 19 + 16 + 8 = 830.
      info->ptMaxTrackSize.y = VirtualScreen::Height() + GetSystemMetrics(SM_CYCAPTION) +
                               GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYVTHUMB) +
                               2 * GetSystemMetrics(SM_CXFRAME);
      break;
    }
    case WM_NCACTIVATE:
      if (wParam == 0) {
        HWND next = reinterpret_cast<HWND>(lParam);
        // Only a floating window leaves the frame looking active: a dialog,
        // though its window is of the palettes' class, takes the look.
        if (next != nullptr && services.isFloatingWindowHandle && services.isFloatingWindowHandle(next)) return 1;
      }
      break;
    case WM_NCMOUSEMOVE:
      // Over the menu bar, the caption or the frame the cursor is set too: a
      // tool's outline left on an image goes.
      ViewMouseMoved(nullptr, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_NCLBUTTONDBLCLK: {
      // With a maximised document its close box sits at the left end of the frame's menu bar. Both
      // the click and the window rectangle are in screen coordinates, so they compare directly.
      // For a frame at (100, 50) with borders of 4, a caption of 19 and a button size of 18, the
      // square covers x 104 to 121 and y 73 to 90.
      if (wParam != WPARAM(HTMENU)) break;
      BOOL maximized = FALSE;
      HWND child = reinterpret_cast<HWND>(SendMessage(GetMdiClientWindow(), WM_MDIGETACTIVE, 0,
                                                      reinterpret_cast<LPARAM>(&maximized)));
      if (child == nullptr || !maximized) break;
      RECT r{};
      GetWindowRect(window, &r);
      const int left = r.left + GetSystemMetrics(SM_CXFRAME);
      const int top = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
      // The system close bitmap is a caption button square.
      const int size = GetSystemMetrics(SM_CXSIZE);
      const int px = GET_X_LPARAM(lParam), py = GET_Y_LPARAM(lParam);
      if (px >= left && px < left + size && py >= top && py < top + size) {
        SendMessage(child, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      }
      break;
    }
    case WM_COMMAND:
      return HandleServerCommand(frame, wParam, lParam);
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the system command itself, so they are masked off before
      // comparing. Windows hidden here are shown again by WM_QUERYOPEN.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && services.showOrHideFloatingWindows)
        services.showOrHideFloatingWindows(false);
      break;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      SetupMenusIfNeeded();
      break;
    case WM_DROPFILES: {
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
      if (IsWin32s()) count = std::min(count, UINT(8));
      auto& open = GetApplicationServices().openDocumentFromCommand;
      for (UINT i = 0; i < count; ++i) {
        char path[257] = {};
        DragQueryFile(drop, i, path, 256);
        if (!open) break;
        // Opening raises when a file cannot be opened: the failure is shown
        // here, as for a menu command, and the files after it are left.
        int32_t result = -1;
        // This failure frame hides the MainFrame pointer of the same name until the end of the
        // loop body.
        FailureFrame frame;
        if (!frame.Try([&] { result = open(kOpenPathCommand, 0, path); })) {
          frame.Catch();
          // Error 0 is the silent failure: nothing is shown, but the result is still -1 and the
          // loop stops.
          if (frame.Error() != 0 && gApplication != nullptr)
            gApplication->ShowError(frame.Error(), frame.Message());
        }
        frame.Pop();
        if (result != 0) break;
      }
      // Reached however the loop ends, so the memory of the drop is released once.
      DragFinish(drop);
      break;
    }
    case WM_RENDERFORMAT:
      gRendering = true;
      if (services.renderClipboardFormat) services.renderClipboardFormat(UINT(wParam), reinterpret_cast<void*>(lParam));
      gRendering = false;
      // Whoever asked for the format may wait for this event.
      if (HANDLE done = OpenEvent(EVENT_MODIFY_STATE, FALSE, "WM_RENDERFORMAT")) {
        SetEvent(done);
        CloseHandle(done);
      }
      return 0;
    case kHandOverMessage: {
      // DragAcceptFiles sets this style bit in WM_CREATE and clears it in WM_DESTROY, so it tells
      // whether the frame is taking files at present.
      if (!(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) break;
      const ATOM atom = ATOM(wParam);
      char text[257] = {};
      GlobalGetAtomName(atom, text, 256);
      if (!TakeEmbeddingFlag(text) && (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) &&
          services.openFilesFromCommandLine)
        services.openFilesFromCommandLine(text);
      // A global atom outlives the message that carries it, so it is deleted here, once its text
      // has been copied and used.
      GlobalDeleteAtom(atom);
      break;
    }
    default:
      break;
  }
  return DefaultHandling(frame, window, message, wParam, lParam);
}

LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleFrameWindowMessage, window, message, wParam, lParam);
}

// Returns -1 only when closing the documents for command 8198 was stopped; WM_QUERYENDSESSION
// relies on that.
LRESULT FrameCommand(MainFrame* frame, WPARAM wParam, LPARAM lParam) {
  // Menu items carry 16-bit command numbers; the items added at run time
  // (the window list, the plug-in menus) are negative and come back sign-
  // extended. The system commands keep their unsigned numbers.
  const uint16_t id = LOWORD(wParam);
  // For example 65534 becomes -2, as the run-time items need, while 61472 lies in the system range
  // and stays 61472.
  const int32_t command = id >= 61440 && id <= 61951 ? int32_t(id) : int32_t(int16_t(id));
  HWND window = frame != nullptr ? frame->Window() : GetFrameWindow();
  HWND client = GetMdiClientWindow();
  // A modal state comes before the help check and the number ranges, so even help and system
  // commands go to MenuCommandEntry here.
  if (InModalState()) {
    MenuCommandEntry(command);
    return 0;
  }
  // In context help mode this takes the chosen command to explain it, so the command itself must
  // not run afterwards.
  if (HandleHelpCommand(command)) return 0;
  if (command == 1) {
    if (GetAppFrameServices().showAbout) GetAppFrameServices().showAbout();
    return DefFrameProc(window, client, WM_COMMAND, wParam, lParam);
  }
  if (command == 8193) {
    MenuCommandEntry(31);
    return DefFrameProc(window, client, WM_COMMAND, wParam, lParam);
  }
  if (command == 8198) {
    if (GetAppFrameServices().endFreeTransformMode) GetAppFrameServices().endFreeTransformMode();
    while (DocumentWindowIsOpen()) {
      // The first document's peer shows whether a close had effect. With three documents and the
      // second close cancelled, the first is gone, the peer stays the same on the next round and
      // -1 is returned with two left open. Without this test the loop would repeat the request
      // endlessly.
      FrameworkWindowPeer* before = FirstDocumentPeer();
      if (MenuCommandEntry(31) == 0) return -1;
      // A close that left the same window open was cancelled.
      if (FirstDocumentPeer() == before) return -1;
    }
    return 0;
  }
  if (command >= 61440 && command <= 61951) return DefFrameProc(window, client, WM_COMMAND, wParam, lParam);
  if (command == 8192 || (command >= 8199 && command <= 8704)) {
    HWND active = client != nullptr ? reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
    // The active document window gets the command first, then the MDI default does, since
    // DefFrameProc acts on the identifiers of child windows.
    if (active != nullptr) SendMessage(active, WM_COMMAND, WPARAM(command), 0);
    return DefFrameProc(window, client, WM_COMMAND, wParam, lParam);
  }
  // The status bar's own menu is a menu like the others: its choice comes
  // with the bar as the control.
  if (lParam == 0 || (GetStatusWindow() != nullptr && reinterpret_cast<HWND>(lParam) == GetStatusWindow()))
    MenuCommandEntry(command);
  return 0;
}

// True means the command is used up and FrameCommand stops. Commands 8960 to 8962 and 10256 are
// taken in either mode; 10257 and the rest only while context help is on, otherwise they run as
// ordinary commands.
bool HandleHelpCommand(int32_t command) {
  AppFrameServices& services = GetAppFrameServices();
  switch (command) {
    case 8960: Help(0x105 /* HELP_PARTIALKEY */, reinterpret_cast<uintptr_t>("")); return true;
    case 8961: Help(1 /* HELP_CONTEXT */, 1017); return true;
    case 8962:
      if (services.winHelp) services.winHelp("WINHELP.HLP", 3 /* HELP_CONTENTS */, 0);
      return true;
    case 10256:
      if (services.setContextHelpMode) services.setContextHelpMode(true);
      return true;
    case 10257:
      if (!InContextHelpMode()) return false;
      if (services.setContextHelpMode) services.setContextHelpMode(false);
      return true;
    default:
      if (!InContextHelpMode()) return false;
      if (services.showCommandHelp) services.showCommandHelp(command);
      return true;
  }
}

// Controls whose parent is another window have two kinds of notification passed to that parent;
// other messages get the default handling. The test against the window itself prevents it from
// sending the message to itself without end.
static LRESULT HandleCommandRelayWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    HWND control = reinterpret_cast<HWND>(lParam);
    HWND parent = control != nullptr ? GetParent(control) : nullptr;
    const WORD code = HIWORD(wParam);
    if (parent != nullptr && parent != window && (code == 768 || code == 1024))
      return SendMessage(parent, message, wParam, lParam);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CommandRelayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleCommandRelayWindowMessage, window, message, wParam, lParam);
}

// Turns the stored text into a frame rectangle that starts within the work area, or fills the area
// less a small margin when four numbers cannot be read. For a work area of 1024 by 768 at (0, 0),
// empty text gives (2, 2) with 1018 by 762. The %*c items skip the bracket and the commas, so
// "[10,20,800,600]" reads as 10, 20, 800 and 600.
void ComputeFramePlacement(const char* stored, const RECT& work, int& x, int& y, int& width,
                           int& height) {
  long sx = 0, sy = 0, sw = 0, sh = 0;
  if (stored == nullptr || stored[0] == 0 ||
      std::sscanf(stored, "%*c %ld %*c %ld %*c %ld %*c %ld", &sx, &sy, &sw, &sh) != 4) {
    x = work.left + 2;
    y = work.top + 2;
    width = (work.right - work.left) - 6;
    height = (work.bottom - work.top) - 6;
    return;
  }
  // Stored numbers come from a file: keep them within 32-bit arithmetic.
  auto clampLong = [](long v) { return long(std::max(-1000000L, std::min(1000000L, v))); };
  sx = clampLong(sx);
  sy = clampLong(sy);
  sw = clampLong(sw);
  sh = clampLong(sh);
  if (sx < 0 || sx > work.right) sx = work.left + 2;
  if (sy < 0 || sy > work.bottom) sy = work.top + 2;
  // The position is settled first because the width depends on it. In a 1024 wide area, x 900 and
  // width 800 reach 1700, so the width becomes 1024 - 900 - 4 = 120; at x 1000 only 20 would
  // remain, and the minimum of 100 wins even though it passes the edge.
  if (sx + sw > work.right) sw = work.right - sx - 4;
  if (sw < 100) sw = 100;
  if (sy + sh > work.bottom) sh = work.bottom - sy - 4;
  if (sh < 100) sh = 100;
  x = int(sx);
  y = int(sy);
  width = int(sw);
  height = int(sh);
}

void LoadFramePlacement(int& x, int& y, int& width, int& height) {
  // The whole screen stands in wherever the work area is not asked for or the call fails; the work
  // area leaves out the taskbar.
  RECT work{0, 0, VirtualScreen::Width(), VirtualScreen::Height()};
  if (IsWindows95()) SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const std::string stored = GetIniString("Window_Pos", "", 256);
  ComputeFramePlacement(stored.c_str(), work, x, y, width, height);
}

void SaveFramePlacement(HWND frame) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // When the query fails nothing is written, so the entries of an earlier run stay.
  if (!GetWindowPlacement(frame, &placement)) return;
  // The normal position is the restored rectangle even while the frame is maximised or minimised,
  // which is why the maximised state has its own entry.
  const RECT& r = placement.rcNormalPosition;
  char text[96];
  // Stores width and height, not the far corner, in the form ComputeFramePlacement reads: edges
  // 10, 20, 810 and 620 give "[10,20,800,600]".
  std::snprintf(text, sizeof text, "[%ld,%ld,%ld,%ld]", long(r.left), long(r.top),
                long(r.right - r.left), long(r.bottom - r.top));
  PutIniString("Window_Pos", text);
  PutIniInt("Maximized", IsZoomed(frame) ? 1 : 0);
}
