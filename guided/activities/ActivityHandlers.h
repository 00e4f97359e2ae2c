#pragma once
// Makes the handler of an activity command.
#include <cstdint>

class TActivityPanelHandler;

// The handler of the activity the command starts, none for a number that
// starts no activity.
TActivityPanelHandler* NewActivityHandler(int32_t command);
