#pragma once
// Help: every request opens the help program on "LUMICRFT.HLP" beside the
// program, owned by the frame, and ends context-help mode.
#include <string>

#include "platform/user/WindowTypes.h"

constexpr const char* kHelpFileName = "LUMICRFT.HLP";

// The window is not used. A context request for topic 0 opens the contents.
// Answers the context-help mode that was on before.
bool ShowHelp(HWND window, UINT command, UINT_PTR data);
// The help file's path: the program's folder and kHelpFileName.
std::string HelpFilePath();

// Lets the frame, the window procedures, the views and the modal dialog loop
// reach help and context-help mode.
void InstallHelpServices();
