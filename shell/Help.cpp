/*
 * Finds the help file beside the program, opens it through WinHelp and connects the shell, window,
 * modal dialog and command services to it. Requests made through ShowHelp also end context help
 * mode, whereas the shell's winHelp hook passes its own file name on and leaves the mode alone.
 * The hooks work once InstallHelpServices has run.
 */
#include "shell/Help.h"

#include <cstring>

#include "framework/views/WindowServices.h"
#include "platform/kernel/Module.h"
#include "platform/shell/WinHelp.h"
#include "shell/CommandEntry.h"
#include "shell/CommandEntryHelp.h"
#include "shell/ModalDialog.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "toolbox/ContextHelp.h"
#include "toolbox/DoubleByteText.h"

namespace {

constexpr DWORD kMaxProgramPath = 255;

}  // namespace

std::string HelpFilePath() {
  char path[kMaxProgramPath + 1] = {};
  const DWORD length = GetModuleFileName(nullptr, path, kMaxProgramPath + 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(path);
  size_t keep = 0;
  // Keeps everything up to the last backslash: "C:\APP\P.EXE" gives "C:\APP\". In double-byte text
  // the second byte of a character can equal a backslash, so kind 1 is skipped. With no path at
  // all, the bare help file name is returned.
  for (DWORD i = 0; i < length && path[i] != '\0'; ++i)
    if (path[i] == '\\' && CharByteKindAt(bytes, int32_t(i)) != 1) keep = i + 1;
  return std::string(path, keep) + kHelpFileName;
}

bool ShowHelp(HWND, UINT command, UINT_PTR data) {
  const std::string path = HelpFilePath();
  // Topic 0 stands for no particular topic, so the contents page is shown instead.
  if (command == HELP_CONTEXT && data == 0) command = HELP_CONTENTS;
  WinHelp(GetFrameWindow(), path.c_str(), command, data);
  // Read before the mode is switched off, so the caller learns whether context help was active.
  const bool wasOn = IsContextHelpMode();
  SetContextHelpMode(false);
  return wasOn;
}

void InstallHelpServices() {
  ShellServices& shell = GetShellServices();
  shell.showHelp = [](UINT command, uintptr_t data) { ShowHelp(nullptr, command, data); };
  shell.winHelp = [](const char* helpFile, UINT command, uintptr_t data) {
    WinHelp(GetFrameWindow(), helpFile, command, data);
  };
  shell.setContextHelpMode = [](bool on) { SetContextHelpMode(on); };
  shell.inContextHelpMode = [] { return IsContextHelpMode(); };
  shell.showCommandHelp = [](int32_t command) { ShowCommandHelp(command); };
  WindowServices& windows = GetWindowServices();
  windows.inContextHelpMode = [] { return IsContextHelpMode(); };
  windows.showHelpContext = [](int32_t topic) { ShowHelp(nullptr, HELP_CONTEXT, UINT_PTR(topic)); };
  GetModalDialogServices().leaveContextHelp = [] { SetContextHelpMode(false); };
  GetCommandEntryServices().openHelpContents = [] { ShowHelp(nullptr, HELP_CONTENTS, 0); };
}
