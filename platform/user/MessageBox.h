#pragma once
// Message boxes. There is no one to answer them on the virtual screen: each
// box is written to standard error and answered by the installed answerer,
// else with its first button (OK, or Yes).
#include <functional>
#include <string>

#include "platform/user/WindowTypes.h"

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

using MessageBoxAnswerer = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
