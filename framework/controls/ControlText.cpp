/*
 * Converts line ends between a lone carriage return and the pair with a line feed, within a given
 * count of characters.
 */
#include "framework/controls/ControlText.h"

#include <algorithm>

#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {
// Clamps the count to the text: for four characters, -1 gives 0 and 10 gives 4.
size_t Reach(std::string_view text, int32_t count) { return std::min(text.size(), size_t(std::max(0, count))); }
}  // namespace

int32_t CountLoneCarriageReturns(std::string_view text, int32_t count) {
  const size_t n = Reach(text, count);
  int32_t lone = 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++lone;
  return lone;
}

std::string ExpandLoneCarriageReturns(std::string_view text, int32_t count) {
  const size_t n = Reach(text, count);
  std::string out;
  out.reserve(text.size() + size_t(CountLoneCarriageReturns(text, count)));
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // With "a\rb\r" and a count of 4, the first return gains a line feed and the last does not.
    if (i + 1 < n && text[i] == '\r' && text[i + 1] != '\n') out += '\n';
  }
  return out;
}

std::string RemoveLineFeeds(std::string_view text, int32_t count) {
  const size_t n = Reach(text, count);
  std::string out;
  out.reserve(text.size());
  // Drops every line feed within the count, whether or not a return precedes it.
  for (size_t i = 0; i < text.size(); ++i)
    if (i >= n || text[i] != '\n') out += text[i];
  return out;
}

void SetWindowTextAndUpdate(HWND window, const char* text) {
  SetWindowText(window, text);
  UpdateWindow(window);
}
