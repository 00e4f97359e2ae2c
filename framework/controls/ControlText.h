#pragma once
// Line ends between the program's texts and the text windows of controls:
// the program ends a line with a carriage return alone, the edit and static
// windows want a carriage return followed by a line feed.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/user/WindowTypes.h"

// How many of the first count characters are carriage returns without a
// line feed after them.
int32_t CountLoneCarriageReturns(std::string_view text, int32_t count);
// The text with a line feed after every lone carriage return among its first
// count characters, except the last of those characters.
std::string ExpandLoneCarriageReturns(std::string_view text, int32_t count);
// The text without the line feeds among its first count characters.
std::string RemoveLineFeeds(std::string_view text, int32_t count);
// Sets a window's text and updates it at once.
void SetWindowTextAndUpdate(HWND window, const char* text);
