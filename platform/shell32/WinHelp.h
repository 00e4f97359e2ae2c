#pragma once
// The help program. There is none here: every request is recorded (owner,
// help file, command, data) so that tests and the developer can see what the
// program asked for, and answered as done.
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_PARTIALKEY = 0x0105;

BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, UINT_PTR data);

struct WinHelpRequest {
  HWND owner = nullptr;
  std::string helpFile;  // "" for none
  UINT command = 0;
  UINT_PTR data = 0;
  // The key text of a HELP_PARTIALKEY request (its data points to it).
  std::string key;
};
const std::vector<WinHelpRequest>& WinHelpRequests();
void ClearWinHelpRequests();
