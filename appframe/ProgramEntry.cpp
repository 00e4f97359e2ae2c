#include "appframe/ProgramEntry.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Atom.h"
#include "platform/kernel/File.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/Sync.h"
#include "platform/ole/Com.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "appframe/Alerts.h"
#include "appframe/ClipboardTransfer.h"
#include "appframe/CustomControls.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/InstanceHandOver.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ServerClassFactory.h"
#include "appframe/ServerGlue.h"
#include "appframe/ServerRegistration.h"
#include "appframe/SettingsFailureAlert.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StatusBar.h"
#include "appframe/SystemCheck.h"
#include "appframe/UiBitmaps.h"
#include "appframe/Win32Services.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/Memory.h"
#include "toolbox/MemoryCheck.h"

namespace {

constexpr const char* kCaption = "Velna Lumicrafter";
constexpr const char* kInstanceMutex = "VXUT 1.0";
constexpr const char* kGoingDownMutex = "goingDownForeverKQ10";
// How long a running instance in another process may take to answer: as
// long as the search for its window may last.
constexpr int kHandOverWait = 32 * 750;

COLORREF gLightGrey = RGB(192, 192, 192);
COLORREF gDarkGrey = RGB(128, 128, 128);
HBRUSH gGreyBrush = nullptr;
bool gClassFactoryRegistered = false;
UINT gPrivateClipboardFormat = 0;
HMODULE gThunkLibrary = nullptr;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void RegisterOrStop(const WNDCLASS& wc) {
  if (RegisterClass(&wc) == 0) {
    std::fprintf(stderr, "Lumicrafter: the window class %s cannot be registered.\n", wc.lpszClassName);
    std::exit(1);
  }
}

// The settings folder named by string 98 of the first library, before the
// resource layer is up.
std::string SettingsFolderNamedBy(HMODULE library) {
  char text[256] = {};
  return SettingsFolderNamed(library != nullptr && LoadString(library, 98, text, sizeof text) > 0 ? text : "");
}

}  // namespace

COLORREF LightGreyColor() { return gLightGrey; }
COLORREF DarkGreyColor() { return gDarkGrey; }
HBRUSH GreyBackgroundBrush() { return gGreyBrush; }

HBRUSH MakeUiBackgroundBrush() {
  if (gGreyBrush != nullptr) DeleteObject(gGreyBrush);
  gGreyBrush = CreateSolidBrush(gLightGrey);
  return gGreyBrush;
}

bool HasTestModeSwitch(const std::string& commandLine) {
  for (size_t at = commandLine.find("-t"); at != std::string::npos; at = commandLine.find("-t", at + 1)) {
    const bool startsArgument = at == 0 || commandLine[at - 1] == ' ' || commandLine[at - 1] == '\t';
    const bool endsArgument = at + 2 == commandLine.size() || commandLine[at + 2] == ' ' ||
                              commandLine[at + 2] == '\t';
    if (startsArgument && endsArgument) return true;
  }
  return false;
}

bool TakeEmbeddingFlag(char* text) {
  if (text == nullptr) return false;
  char* at = std::strstr(text, "-Embedding");
  if (at == nullptr) return false;
  *at = 0;
  AppFrameState().embedded = true;
  return true;
}

bool HandCommandLineToInstance(HWND frame, const std::string& commandLine) {
  if (commandLine.empty() || HasTestModeSwitch(commandLine)) return true;
  std::string rest = commandLine;
  bool print = false;
  if (const size_t p = rest.find("-p "); p != std::string::npos) {
    rest = rest.substr(p + 3);
    print = true;
  }
  // The path ends at a blank that comes before another drive-letter path.
  for (size_t i = 0; i < rest.size(); ++i)
    if (rest[i] == ' ' && i + 2 < rest.size() && rest[i + 2] == ':') {
      rest.resize(i);
      break;
    }
  const std::string message = (print ? "-p " : "") + rest;
  if (message.size() < 256) {
    const ATOM atom = GlobalAddAtom(message.c_str());
    if (atom != 0) PostMessage(frame, kHandOverMessage, WPARAM(atom), 0);
  }
  return true;
}

int SingleInstanceCheckOnce(const std::string& commandLine) {
  HANDLE mutex = CreateMutex(nullptr, TRUE, kInstanceMutex);
  if (mutex == nullptr) return -1;
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    AppFrameState().singleInstanceMutex = mutex;
    return 1;
  }
  CloseHandle(mutex);
  HANDLE goingDown = CreateMutex(nullptr, TRUE, kGoingDownMutex);
  const bool quitting = goingDown != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  if (goingDown != nullptr) CloseHandle(goingDown);
  if (quitting) {
    for (int poll = 0; poll < 30; ++poll) {
      Sleep(500);
      HANDLE again = CreateMutex(nullptr, TRUE, kGoingDownMutex);
      const bool gone = again != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
      if (again != nullptr) CloseHandle(again);
      if (gone) return 0;
    }
  }
  HMODULE library = LoadLibrary("KQ1.DLL");
  if (library == nullptr) {
    MessageBox(nullptr, "Cannot Load KQ1.DLL", kCaption, MB_OK);
    return 0;
  }
  char title[101] = {};
  if (LoadString(library, 10002, title, sizeof title) == 0) std::strcpy(title, "Lumicrafter");
  FreeLibrary(library);
  HWND running = nullptr;
  for (int attempt = 0; attempt < 32; ++attempt) {
    if (attempt > 0) Sleep(750);
    running = FindWindow(nullptr, title);
    if (running != nullptr) break;
    // The instance runs in another process: it restores its frame, takes the
    // command line and comes to the front itself.
    if (HandOverToRunningInstance(commandLine, kHandOverWait)) return 2;
  }
  if (running == nullptr) return -1;
  PostMessage(running, WM_SYSCOMMAND, SC_RESTORE, 0);
  if (!commandLine.empty()) HandCommandLineToInstance(running, commandLine);
  SetForegroundWindow(running);
  return 2;
}

bool CheckSingleInstance(const std::string& commandLine) {
  int answer = SingleInstanceCheckOnce(commandLine);
  if (answer == 0) answer = SingleInstanceCheckOnce(commandLine);
  return answer != 1;
}

HWND ActivateRunningFrame() {
  const std::string className = LibraryText(10003, 24, "LumicrafterFrame");
  HWND frame = FindWindow(className.c_str(), nullptr);
  if (frame == nullptr) return nullptr;
  HWND popup = GetLastActivePopup(frame);
  SetForegroundWindow(popup != nullptr ? popup : frame);
  if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
  return frame;
}

namespace {

struct WindowClassEntry {
  unsigned id;
  const char* fallback;
  WNDPROC proc;
  UINT style;
  int extra;
  int background = -1;  // system colour of the background, -1: none
};
const WindowClassEntry kAppFrameWindowClasses[] = {
    // The frame's client area shows the face colour where the guided panels
    // do not cover it.
    {10003, "LumicrafterFrame", FrameWindowProc, 0, 4, COLOR_BTNFACE},
    {10061, "LumicrafterDocument", DocumentChildProc, CS_DBLCLKS, 4},
    {10066, "LumicrafterPalette", FloatingPaletteProc, CS_DBLCLKS | CS_SAVEBITS, 4},
    {10062, "LumicrafterContent", ContentWindowProc, CS_DBLCLKS, 4},
    {10081, "LumicrafterRelay", CommandRelayWindowProc, 0, 0},
    {10080, "LumicrafterPopup", PopupWindowProc, CS_DBLCLKS | CS_SAVEBITS, 4},
};

// The application frame's classes go when the program ends, as they would with the
// process, so that a later start in the same process registers them anew.
void UnregisterWindowClasses() {
  for (const WindowClassEntry& entry : kAppFrameWindowClasses)
    UnregisterClass(LibraryText(entry.id, 24, entry.fallback).c_str(), GetProgramInstance());
}

}  // namespace

void RegisterWindowClasses() {
  HINSTANCE instance = GetProgramInstance();
  for (const WindowClassEntry& entry : kAppFrameWindowClasses) {
    const std::string name = LibraryText(entry.id, 24, entry.fallback);
    WNDCLASS wc{};
    wc.style = entry.style;
    wc.lpfnWndProc = entry.proc;
    wc.cbWndExtra = entry.extra;
    wc.hInstance = instance;
    wc.lpszClassName = name.c_str();
    if (entry.background >= 0) wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(entry.background + 1));
    RegisterOrStop(wc);
  }
  RegisterCustomControls();
  LoadUIBitmapTable(GetResourceLibrary2(), kUIBitmapTableId);
  InstallStatusBarServices();
}

bool RegisterClassFactory() {
  if (gClassFactoryRegistered) return true;
  InstallServerGlue();
  if (!RegisterServerClassFactory(GetFrameWindow())) return false;
  gClassFactoryRegistered = true;
  gPrivateClipboardFormat = RegisterClipboardFormat(kPrivateClipboardFormatName);
  return true;
}

UINT PrivateClipboardFormat() { return gPrivateClipboardFormat; }

void UpdateSystemColors() {
  HDC screen = GetDC(nullptr);
  gLightGrey = GetNearestColor(screen, RGB(192, 192, 192));
  gDarkGrey = GetNearestColor(screen, RGB(128, 128, 128));
  ReleaseDC(nullptr, screen);
  MakeUiBackgroundBrush();
  RepaintStatusBar();
}

void FreeSharedGdiObjects() {
  FreeUIBitmapTable();
  if (gGreyBrush != nullptr) DeleteObject(gGreyBrush);
  gGreyBrush = nullptr;
}

std::string ProgramCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    argument = HostArgumentToProgram(argument);
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  std::string text = commandLine != nullptr ? commandLine : "";
  AppFrameStartupState& state = AppFrameState();
  // The guard meets other processes in the settings folder; however the run
  // ends, they see it gone as they would when the process ends.
  {
    HMODULE library = LoadLibrary("KQ1.DLL");
    ShareInstanceGuard(SettingsFolderNamedBy(library));
    if (library != nullptr) FreeLibrary(library);
  }
  struct EndOfRun {
    ~EndOfRun() {
      EndInstanceGuard();
      // No alert can show once the run is over: settings written after it
      // that fail are said on standard error.
      RemoveSettingsFailureAlert();
    }
  } endOfRun;
  // 1. One instance only.
  if (CheckSingleInstance(text)) return 1;
  // 2. The system.
  DetectWindowsVersion();
  state.programInstance = instance;
  // 3, 4. The resource libraries. Without them the program cannot run: the
  // start ends as a failure, so that whoever started it can tell.
  state.library1 = LoadLibrary("KQ1.DLL");
  if (state.library1 == nullptr) {
    MessageBox(nullptr, "Cannot Load KQ1.DLL", kCaption, MB_OK);
    return kMissingResourcesStatus;
  }
  state.library2 = LoadLibrary("KQ2.DLL");
  if (state.library2 == nullptr) {
    MessageBox(nullptr, "Cannot Load KQ2.DLL", kCaption, MB_OK);
    FreeLibrary(state.library1);
    state.library1 = nullptr;
    return kMissingResourcesStatus;
  }
  // Settings that cannot be written are said once, in an alert.
  InstallSettingsFailureAlert();
  auto freeLibraries = [&] {
    FreeLibrary(state.library1);
    FreeLibrary(state.library2);
    state.library1 = state.library2 = nullptr;
  };
  // A start that stops at the memory check leaves no instance behind that a
  // later start would wait for.
  auto endWithoutRunning = [&] {
    if (gThunkLibrary != nullptr) FreeLibrary(gThunkLibrary);
    gThunkLibrary = nullptr;
    freeLibraries();
    if (state.singleInstanceMutex != nullptr) CloseHandle(state.singleInstanceMutex);
    state.singleInstanceMutex = nullptr;
    return 0;
  };
  // 5. A frame of this program already runs here.
  if (HWND running = ActivateRunningFrame()) {
    if (!text.empty()) HandCommandLineToInstance(running, text);
    FreeLibrary(state.library1);
    state.library1 = nullptr;
    return 0;
  }
  // 6. The server's registry entries.
  SetRegistryFile(SettingsFolderNamedBy(state.library1) + "\\Registry.dat");
  if (!IsWin32s()) {
    const std::string upper = Upper(text.substr(0, 511));
    if (upper.find("-REGSERVER") != std::string::npos) {
      RegisterServer();
      return 0;
    }
    if (upper.find("-UNREGSERVER") != std::string::npos) {
      UnregisterServer();
      return 0;
    }
    if (!IsServerRegistered()) RegisterServer();
  }
  // 7. The system check.
  if (!CheckSystemRequirements()) {
    freeLibraries();
    return 0;
  }
  // 8. The 16-bit thunk library does not exist on this system: ask whether to go on.
  if (!IsWindowsNT()) {
    gThunkLibrary = LoadLibrary(IsWin32s() ? "TGUT32.DLL" : "TGUT9532.DLL");
    if (gThunkLibrary == nullptr) {
      const std::string question = LibraryText(IsWin32s() ? 96 : 97, 255,
                                                "The library for 16-bit plug-ins is missing. Go on without it?");
      if (MessageBox(nullptr, question.c_str(), kCaption, MB_YESNO | MB_ICONQUESTION) == IDNO) return 0;
    }
  }
  // 9. 3-D dialog controls are not present here.
  // 10. The memory check. Its paging-file answer is stored in the INI file,
  // so that file is named first.
  SetProgramIniFile(state.library1);
  GetMemoryCheckServices().showAlert = [](int16_t id) { ShowAlertIgnoreResult(id); };
  if (!CheckStartupMemory()) return endWithoutRunning();
  // 11. OLE.
  AppFrameServices& services = GetAppFrameServices();
  OleInitialize(nullptr);
  // The frame's drop target and the clipboard's exchange with other programs.
  InstallClipboardTransfer();
  // 12. Started by OLE? (Asked afresh for each run.)
  state.embedded = false;
  std::vector<char> line(text.begin(), text.end());
  line.push_back(0);
  TakeEmbeddingFlag(line.data());
  text = line.data();
  // 13. The file and resource layer.
  InitFileAndResourceLayer(state.library1, state.library2, instance);
  // 14. The INI flag word.
  ReadIniFlags(IsWin32s());
  // 15. The system and memory checks once more.
  if (!CheckSystemRequirements() || !CheckStartupMemory()) return endWithoutRunning();
  // 16, 17. The command line for the application; test mode.
  state.commandLine = text;
  state.testMode = HasTestModeSwitch(text);
  UpdateSystemColors();
  // 18. The frame.
  static MainFrame* frame = nullptr;
  frame = new MainFrame(state.embedded ? 0 : show, instance, previous);
  SetMainFrame(frame);
  SetDisplayFrame(GetFrameWindow());
  // Later starts hand their command lines over to this frame.
  ListenForLaterStarts();
  // 19. Menu 2000 is not among the program's own resources.
  state.menu2000 = nullptr;
  // 20. The class factory.
  RegisterClassFactory();
  // 21. The program.
  if (services.programMain)
    services.programMain();
  else
    RunMessageLoop();
  // 22. Shut-down.
  ReleaseServerClassFactory();
  gClassFactoryRegistered = false;
  OleUninitialize();
  if (HWND window = GetFrameWindow(); window != nullptr && IsWindow(window)) {
    // The menu bar goes with its window; its menus were disposed of at the end of the run.
    if (HMENU bar = GetMenu(window)) {
      SetMenu(window, nullptr);
      DestroyMenu(bar);
    }
    DestroyWindow(window);
  }
  SetMainFrame(nullptr);
  delete frame;
  frame = nullptr;
  UnregisterWindowClasses();
  FreeSharedGdiObjects();
  freeLibraries();
  if (IsWindows95()) {
    WriteProfileString("embedding", "Lumicrafter.Image.3", nullptr);
  }
  if (gThunkLibrary != nullptr) FreeLibrary(gThunkLibrary);
  gThunkLibrary = nullptr;
  ShutdownMemory();
  if (HANDLE goingDown = GetGoingDownMutex();
      goingDown != nullptr && goingDown != reinterpret_cast<HANDLE>(uintptr_t(1)))
    CloseHandle(goingDown);
  SetGoingDownMutex(nullptr);
  EndInstanceGuard();
  return 0;
}
