// The text of the placeholder picture other programs get for a clip too
// large for the clipboard.
#include "platform/kernel/Resource.h"
#include "appframe/TransferDataObject.h"
#include "toolbox/ResourceManager.h"

namespace {
constexpr UINT kPlaceholderTextString = 110;
}  // namespace

std::string LoadPlaceholderText() {
  char text[256] = {};
  if (HMODULE library = FirstResourceLibrary()) LoadString(library, kPlaceholderTextString, text, sizeof text);
  return text;
}
