/*
 * Routes help requests from the application frame, windows, modal dialogs and command entry to
 * WinHelp. InstallHelpServices fills their service tables with small lambdas, so it has to run
 * before those callers can reach help. Most of the lambdas pass through ShowHelp, which builds the
 * path anew on each call and then ends context-help mode.
 */
#include "appframe/Help.h"

#include <cstring>

#include "framework/views/WindowServices.h"
#include "platform/kernel/Module.h"
#include "platform/shell32/WinHelp.h"
#include "platform/user/Menu.h"
#include "appframe/CommandEntry.h"
#include "appframe/CommandEntryHelp.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/ContextHelp.h"
#include "toolbox/DoubleByteText.h"

namespace {

constexpr DWORD kMaxProgramPath = 255;

}  // namespace

std::string HelpFilePath() {
  char path[kMaxProgramPath + 1] = {};
  // A null module asks for the running program's own path. On failure the length is 0, keep stays
  // 0 and the result is the bare help file name.
  const DWORD length = GetModuleFileName(nullptr, path, kMaxProgramPath + 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(path);
  size_t keep = 0;
  // In Shift-JIS a backslash value can be the second byte of a character, so bytes of kind 1 are
  // not taken as separators. For "C:\A\P.EXE" keep ends at 5, which leaves "C:\A\".
  for (DWORD i = 0; i < length && path[i] != '\0'; ++i)
    if (path[i] == '\\' && CharByteKindAt(bytes, int32_t(i)) != 1) keep = i + 1;
  return std::string(path, keep) + kHelpFileName;
}

bool ShowHelp(HWND, UINT command, UINT_PTR data) {
  const std::string path = HelpFilePath();
  if (command == HELP_CONTEXT && data == 0) command = HELP_CONTENTS;
  WinHelp(GetFrameWindow(), path.c_str(), command, data);
  // Read before the mode is cleared, because the caller is told the earlier state.
  const bool wasOn = IsContextHelpMode();
  SetContextHelpMode(false);
  return wasOn;
}

void InstallHelpServices() {
  AppFrameServices& appFrame = GetAppFrameServices();
  appFrame.showHelp = [](UINT command, uintptr_t data) { ShowHelp(nullptr, command, data); };
  // Unlike showHelp, this takes the caller's own help file and leaves context-help mode as it is.
  appFrame.winHelp = [](const char* helpFile, UINT command, uintptr_t data) {
    WinHelp(GetFrameWindow(), helpFile, command, data);
  };
  appFrame.setContextHelpMode = [](bool on) { SetContextHelpMode(on); };
  appFrame.inContextHelpMode = [] { return IsContextHelpMode(); };
  appFrame.showCommandHelp = [](int32_t command) { ShowCommandHelp(command); };
  WindowServices& windows = GetWindowServices();
  windows.inContextHelpMode = [] { return IsContextHelpMode(); };
  windows.showHelpContext = [](int32_t topic) { ShowHelp(nullptr, HELP_CONTEXT, UINT_PTR(topic)); };
  GetModalDialogServices().leaveContextHelp = [] { SetContextHelpMode(false); };
  GetCommandEntryServices().openHelpContents = [] { ShowHelp(nullptr, HELP_CONTENTS, 0); };
  // While a help topic is picked every menu item can be picked; after it the
  // menus are set up again.
  ContextHelpServices& help = TheContextHelpServices();
  help.enableAllMenuItems = [] {
    if (HWND frame = GetFrameWindow(); frame != nullptr && GetMenu(frame) != nullptr)
      EnableMenuTree(GetMenu(frame), MF_ENABLED, true);
    for (int16_t id : {int16_t(30), int16_t(36), int16_t(37), int16_t(38), int16_t(39), int16_t(40), int16_t(41),
                       int16_t(42), int16_t(43), int16_t(44), int16_t(45), int16_t(46)})
      if (MenuRecord* menu = MenuById(id)) EnableMenuTree(menu->menu, MF_ENABLED, false);
  };
  help.requestMenuSetup = [] { MarkMenusChanged(); };
}
