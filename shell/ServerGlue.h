#pragma once
// The OLE server's share of the frame's commands.
#include "platform/user/WindowTypes.h"

class MainFrame;

// Takes 98, 430, 431 and 436 (436 quits through the frame command) and gives
// every other number to the frame command.
LRESULT HandleServerCommand(MainFrame* frame, WPARAM wParam, LPARAM lParam);
