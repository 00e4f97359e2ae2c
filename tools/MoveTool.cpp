#include "tools/MoveTool.h"

TMoveTool* GetMoveTool() {
  static TMoveTool tool;
  return &tool;
}
