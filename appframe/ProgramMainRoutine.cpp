/*
 * Connects the framework layer to the application frame and runs the application object from start
 * to finish. The framework calls through tables of function objects, and the code here fills them
 * with small lambdas that forward to the frame's menus, alerts, dialogs and windows. ProgramMain
 * first copies the current tables, then installs its own, prepares the toolbox and the framework
 * classes, and initialises the application under a failure frame before running it. The copies go
 * back when ProgramMain returns, so the installed functions still serve during shut-down.
 */
#include "appframe/ProgramMainRoutine.h"

#include "framework/application/FrameworkStartup.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/MenuServices.h"
#include "framework/objects/RootObject.h"
#include "framework/objects/SmallBlockPool.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/views/WindowServices.h"
#include "platform/user/Message.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowTypes.h"
#include "appframe/AboutWindow.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/EditorApplication.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/Help.h"
#include "appframe/MainFrame.h"
#include "appframe/MenuManager.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameProgressServices.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StandardFileDialog.h"
#include "appframe/WindowCountMenus.h"
#include "appframe/WindowPartHooks.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/Failure.h"
#include "toolbox/OffscreenPort.h"

namespace {

HWND gHiddenChildWindow = nullptr;

}  // namespace

// Must run before framework code that calls through these tables. The lambdas capture nothing and
// look up the frame, menu state and peers at each call, so they can be installed before those
// exist.
void InstallAppFrameApplicationServices() {
  RegisterMenuServices();
  RegisterAlertServices();
  RegisterModalDialogServices();
  // Progress and cancel, and help with context-help mode.
  InstallProgressServices();
  InstallHelpServices();
  // Which windows hold views, which are frames and palettes, for the drawing
  // layer's window parts; the toolbox's settings-file and folder dialogs.
  InstallWindowPartHooks();
  RegisterFileDialogServices();
  auto& services = GetApplicationServices();
  services.disableAllMenusExceptWindows = [] { DisableAllMenusExceptWindows(); };
  services.enableMenusForModalState = [] { EnableMenusForModalState(); };
  // True only while at least one modal dialog is open and the menu bar is not live in it; at depth
  // 0 the second test is not made.
  services.modalDialogHoldsMenus = [] { return ModalDepth() > 0 && !MenuBarLiveInDialog(); };
  services.enableFrameMenuItems = [] {
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (int32_t command : {int32_t(kQuitCommand), 10258, 436}) SetCommandEnabled(command, true);
  };
  services.setCommandEnabled = [](int32_t command, bool enabled) { SetCommandEnabled(command, enabled); };
  services.setCommandText = [](int32_t command, const std::string& text) {
    SetCommandText(command, CountedString(text));
  };
  services.commandText = [](int32_t command) {
    CountedString text;
    GetCommandText(command, text);
    return text.ToString();
  };
  // The request is stored before it is applied, and the caller gets the bar reported as installed
  // afterwards, not simply the number it asked for.
  services.applyMenuBar = [](int16_t requested) {
    MenuBarState& state = GetMenuBarState();
    state.SetRequestedBar(requested);
    state.ApplyMenuBar();
    return state.InstalledBar();
  };
  services.menuBarLiveInDialog = [] { return MenuBarLiveInDialog(); };
  services.updateMenusForWindowCount = UpdateMenusForWindowCount;
  services.libraryString = [](uint16_t id, size_t limit) { return LibraryText(id, limit, ""); };
  services.showAlert = [](int16_t alert, const std::array<std::string, 4>& parameters) {
    // These strings are passed on by address, so they must stay alive until the alert has
    // returned. The pending flag is set only around the alert itself.
    CountedString p[4];
    for (int i = 0; i < 4; ++i) p[i] = CountedString(parameters[size_t(i)]);
    SetAlertParameters(&p[0], &p[1], &p[2], &p[3]);
    SetErrorAlertPending(true);
    RunAlertResource(alert, 0);
    SetErrorAlertPending(false);
  };
  services.documentWindowCount = [] {
    int count = 0;
    // Counted afresh by walking the linked peers, so no separate total has to be kept in step; an
    // empty list gives 0.
    for (FrameworkWindowPeer* peer = FirstDocumentPeer(); peer != nullptr; peer = peer->nextDocumentPeer) ++count;
    return count;
  };
  services.commandLine = [] { return GetCommandLineText(); };
  services.applicationActive = [] { return ApplicationIsActiveFlag(); };
  services.runMessageLoop = [] { return RunMessageLoop(); };
  services.sendToMdiClient = [](uint32_t message) {
    // SendMessage returns only after the client has handled the message; without a client window
    // nothing happens.
    if (HWND client = GetMdiClientWindow()) SendMessage(client, message, 0, 0);
  };
  services.frameMinimised = [] {
    HWND frame = GetFrameWindow();
    // A missing frame counts as not minimised.
    return frame != nullptr && IsIconic(frame);
  };
  services.setGoingDownMutex = [](void* mutex) { SetGoingDownMutex(static_cast<HANDLE>(mutex)); };
  services.postFrameCommand = [](int32_t command) {
    // Posted, so the caller continues before the command is handled. The cast keeps the low 16
    // bits and leaves the high word 0, as for a menu choice: 10258 passes unchanged, while 65537
    // would arrive as 1.
    if (HWND frame = GetFrameWindow()) PostMessage(frame, WM_COMMAND, WPARAM(uint16_t(command)), 0);
  };
  services.processPendingCommands = [] { return int32_t(ProcessPendingCommands()); };
  services.setFileMenuItem = [](int16_t position, int32_t command, const std::string& text) {
    return SetFileMenuItem(position, command, CountedString(text));
  };
  services.frameWindow = [] { return GetFrameWindow(); };

  // Windows ends the session: the preferences are written and the
  // application shuts down before the frame goes.
  GetAppFrameServices().endSession = [] {
    SavePreferencesFile();
    ShutDownApplication();
  };

  auto& appFrame = GetFrameworkAppFrameServices();
  appFrame.buildMenuBar = [] {
    if (HWND frame = GetFrameWindow()) BuildMenuBar(frame);
  };
  appFrame.createHiddenChildWindow = [](const std::string& className) {
    HWND frame = GetFrameWindow();
    if (frame == nullptr) return;
    // Created without WS_VISIBLE, so it stays hidden until shown; the class must already be
    // registered.
    gHiddenChildWindow = CreateWindowEx(0, className.c_str(), className.c_str(), WS_CHILD, 0, 0, 206, 95, frame,
                                        reinterpret_cast<HMENU>(intptr_t(-1)), GetProgramInstance(), nullptr);
  };
  appFrame.setModalDialogWindowToFrame = [] { SetModalDialogWindow(GetFrameWindow()); };
  appFrame.stopPeriodicTimer = [] {
    if (HWND frame = GetFrameWindow()) KillTimer(frame, 0);
  };
  appFrame.disposeAllMenus = [] { DisposeAllMenus(); };
  appFrame.shutdownDrawing = [] { ShutdownDrawing(); };
  appFrame.resetMenuBarState = [] { GetMenuBarState().Reset(); };
}

namespace {

// What the program's run installs into the layers below; given back when the
// run is over, so that the process is left as the run found it.
struct InstalledServices {
  // The member initialisers copy the tables by value, so the object must be built before anything
  // is installed.
  ApplicationServices application = GetApplicationServices();
  FrameworkAppFrameServices frameworkAppFrame = GetFrameworkAppFrameServices();
  MenuServices menu = GetMenuServices();
  FailureAlertServices failureAlerts = FailureServices();
  ModalDialogServices modalDialog = GetModalDialogServices();
  WindowServices windows = GetWindowServices();
  CountedStringServices strings = StringServices();
  ScreenDeviceServices screens = ScreenDevices();
  ~InstalledServices() {
    StringServices() = strings;
    ScreenDevices() = screens;
    GetApplicationServices() = application;
    GetFrameworkAppFrameServices() = frameworkAppFrame;
    GetMenuServices() = menu;
    FailureServices() = failureAlerts;
    GetModalDialogServices() = modalDialog;
    GetWindowServices() = windows;
  }
};

}  // namespace

void ProgramMain() {
  InitFailureHandling();
  // A named local, so its destructor runs on both ways out, after ShutDownApplication or Run has
  // returned.
  const InstalledServices before;
  InstallAppFrameApplicationServices();
  InstallStartupPanelServices();
  InitFrameworkToolbox();
  // The pool is initialised only if it is to serve objects, and its allocator is installed only on
  // result 0; otherwise the present allocator stays.
  if (SmallBlockPoolServesObjects() && InitSmallBlockPool() == 0)
    InstallObjectAllocator(SmallBlockPoolAllocate, SmallBlockPoolRelease, 0);
  InitFrameworkClasses();
  auto* application = new TEditorApplication;
  FailureFrame frame;
  if (!frame.Try([&] { application->InitApplication(); })) {
    frame.Catch();
    // Only a nonzero error ends the start here; with error 0 control goes on to Run. Either way
    // the failure frame is popped exactly once.
    if (frame.Error() != 0) {
      frame.Pop();
      ShutDownApplication();
      return;
    }
  }
  frame.Pop();
  application->Run();
}
