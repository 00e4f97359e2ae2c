/*
 * Edits menu texts in place by way of a std::string; "Save &As...\tF12" becomes "Save As".
 */
#include "framework/application/ApplicationMenuText.h"

#include <string>

#include "framework/commands/ApplicationServices.h"

void StripMenuDecorations(CountedString& text, bool doubleByteSystem) {
  std::string s = text.ToString();
  if (size_t dots = s.find("..."); dots != std::string::npos) s.erase(dots, 3);
  if (doubleByteSystem) {
    // Must come before the loop below, which would take only the '&' and turn "(&F)" into "(F)".
    if (size_t group = s.find("(&"); group != std::string::npos && group + 4 <= s.size()) s.erase(group, 4);
  }
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  if (size_t tab = out.find('\t'); tab != std::string::npos) out.resize(tab);
  text = CountedString(out);
}

void AppendUndoSuffix(CountedString& text) {
  auto& services = GetApplicationServices();
  if (!services.libraryString) return;
  std::string s = text.ToString() + services.libraryString(62, 64);
  // The joined text is held to 255 characters before it becomes a counted string again.
  if (s.size() > 255) s.resize(255);
  text = CountedString(s);
}
