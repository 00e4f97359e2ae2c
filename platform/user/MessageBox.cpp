#include "platform/user/MessageBox.h"

#include <cstdio>

#include "platform/kernel/Path.h"

namespace {
MessageBoxAnswerer& Answerer() {
  static MessageBoxAnswerer answerer;
  return answerer;
}
}  // namespace

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string t = text != nullptr ? text : "";
  const std::string c = caption != nullptr ? caption : "";
  if (Answerer()) return Answerer()(t, c, type);
  std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(c).c_str(), Cp1252ToUtf8(t).c_str());
  switch (type & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
  }
}

void MessageBeep(UINT) {}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }
