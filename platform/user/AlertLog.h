#pragma once
// With LUMI_ALERT_LOG=1 in the environment, every message box and alert
// shown writes one line, "alert: " and its texts, to standard error: random
// use finds there an alert that keeps coming back after it is answered.
#include <string>

void LogShownAlert(const std::string& texts);
