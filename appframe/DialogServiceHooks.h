#pragma once
// What the window and dialog services ask of the engine's palettes, tools
// and documents, which register later. Until they do, an entry does nothing
// and answers as noted beside it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

class TBaseDocument;
class TView;

struct CommandsListEntry {
  std::string name;
  int32_t command = 0;
  bool enabled = true;
};

struct DialogServiceHooks {
  // The current tool: whether there is one (false), and whether the tool for
  // the modifier keys takes clicks for itself (false).
  std::function<bool()> hasCurrentTool;
  std::function<bool(uint8_t modifiers)> toolCapturesClicks;
  // The tools palette's window view and the application's 'Tool' view (null).
  std::function<TView*()> toolsPalette;
  std::function<TView*()> toolView;
  // The tools palette's frame on the screen (false: none).
  std::function<bool(RECT& frame)> toolsPaletteFrame;
  // The command set the Commands palette shows (none).
  std::function<std::vector<CommandsListEntry>()> commandsList;
  // The front document's window fits its view to the screen mode.
  std::function<void(int mode)> adjustFrontWindowForScreenMode;
  // The Info palette shows no point when the front document's view is active.
  std::function<void()> refreshInfoPalette;
  // The error the EPS format raises for a file it cannot read (0: none).
  int16_t epsFormatError = 0;
};

DialogServiceHooks& GetDialogServiceHooks();
