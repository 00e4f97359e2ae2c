#pragma once
// The help topic of a menu command, asked for in context-help mode.
#include <cstdint>
#include <functional>
#include <string>

constexpr unsigned kHelpContext = 0x0001;

// The topic of a non-negative command number; 0 opens the contents.
int32_t HelpTopicForCommand(int32_t command);
// The topic of a run-time menu item (a negative number) of the menu.
int32_t HelpTopicForMenuItem(int32_t menuId, const std::string& itemText);
// Asks the help stand-in for the command's topic.
void ShowCommandHelp(int32_t command);

// What the filter menus tell about a run-time item; empty gives topic 2600.
struct FilterHelpInfo {
  bool found = false;
  int16_t helpId = 0;        // the plug-in's own help id, 0 when none
  std::string categoryName;  // compared with strings 87 to 95
};
std::function<FilterHelpInfo(int32_t command)>& FilterHelpLookup();
