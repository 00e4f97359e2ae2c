#pragma once
// The move tool: the tool over the selection, chosen by the pointer tool and
// the selection tools (its cursor is 1004). Its drag is built with the move
// command; until then a press with it does nothing.
#include "tools/Tool.h"

class TMoveTool : public TTool {
 public:
  TMoveTool() : TTool(ToolDescription{kNoFourCC, 1, 0, -1, 1004, 0, 0, 0}) {}
};

TMoveTool* GetMoveTool();
