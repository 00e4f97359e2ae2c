/*
 * Holds the state the frame's parts share and hands it out through small functions. The getters
 * read the start-up record afresh at each call, so they answer null or false until the program
 * entry has filled it. DetectWindowsVersion has to run before the version tests mean anything:
 * with neither flag set, IsWindowsNT answers true.
 */
#include "appframe/AppFrameGlobals.h"

#include <utility>

#include "platform/kernel/Resource.h"
#include "platform/kernel/WindowsVersion.h"
#include "appframe/ModalDialog.h"
#include "toolbox/ResourceManager.h"

namespace {
MainFrame* gMainFrame = nullptr;
bool gFileDialog = false;
HANDLE gGoingDown = nullptr;
}  // namespace

AppFrameStartupState& AppFrameState() {
  static AppFrameStartupState state;
  return state;
}

MainFrame* GetMainFrame() { return gMainFrame; }
void SetMainFrame(MainFrame* frame) { gMainFrame = frame; }
HINSTANCE GetProgramInstance() { return AppFrameState().programInstance; }
HMODULE GetResourceLibrary1() { return AppFrameState().library1; }
HMODULE GetResourceLibrary2() { return AppFrameState().library2; }
HWND GetFrameWindow() { return AppFrameState().frameWindow; }
HWND GetMdiClientWindow() { return AppFrameState().mdiClient; }

namespace {
HWND gGuideWindow = nullptr;
}  // namespace

HWND GetGuideWindow() {
  // A destroyed window's handle is dropped here, so callers need no check beyond null.
  if (gGuideWindow != nullptr && !IsWindow(gGuideWindow)) gGuideWindow = nullptr;
  return gGuideWindow;
}
void SetGuideWindow(HWND window) { gGuideWindow = window; }

// The modal dialog loop's own running flag is the modal state's first half.
bool InModalState() { return InModalLoop() || gFileDialog; }
// The old mark is answered so that a caller can put it back, which keeps nested file dialogs
// right.
bool SetFileDialogOpen(bool on) { return std::exchange(gFileDialog, on); }

bool IsWindows95() { return AppFrameState().windows95; }
bool IsWin32s() { return AppFrameState().win32s; }
bool IsWindowsNT() { return !AppFrameState().windows95 && !AppFrameState().win32s; }

void DetectWindowsVersion() {
  const DWORD version = GetVersion();
  // The top bit marks the systems outside the NT line, and the low byte is the major version:
  // 0xC0000004 sets windows95, 0x80000A03 sets win32s.
  const bool notNT = (version & 0x80000000u) != 0;
  const int major = int(version & 0xFF);
  AppFrameState().windows95 = notNT && major >= 4;
  AppFrameState().win32s = notNT && major < 4;
}

bool IsEmbedded() { return AppFrameState().embedded; }
bool IsTestMode() { return AppFrameState().testMode; }
const std::string& GetCommandLineText() { return AppFrameState().commandLine; }

HANDLE GetGoingDownMutex() { return gGoingDown; }
void SetGoingDownMutex(HANDLE mutex) { gGoingDown = mutex; }

std::string LibraryText(unsigned id, size_t limit, const char* fallback) {
  char buffer[512] = {};
  // One more than the limit, for the closing zero, but never beyond the buffer: a limit of 31 asks
  // for 32.
  const int size = int(std::min<size_t>(limit + 1, sizeof buffer));
  // The library the program entry loaded, or, before it did, the resource
  // layer's.
  HMODULE library = GetResourceLibrary1() != nullptr ? GetResourceLibrary1() : FirstResourceLibrary();
  if (library != nullptr && LoadString(library, id, buffer, size) > 0) return buffer;
  std::string text = fallback != nullptr ? fallback : "";
  if (text.size() > limit) text.resize(limit);
  return text;
}
