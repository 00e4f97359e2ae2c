/*
 * Writes an alert's texts to standard error as a single line when the environment asks for it.
 */
#include "platform/user/AlertLog.h"

#include <cstdio>
#include <cstdlib>

void LogShownAlert(const std::string& texts) {
  // Read once, on the first call; later environment changes have no effect.
  static const bool logged = [] {
    const char* value = std::getenv("LUMI_ALERT_LOG");
    return value != nullptr && std::string(value) == "1";
  }();
  if (!logged) return;
  std::string line = "alert: " + texts;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
