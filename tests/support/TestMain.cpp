#include <gtest/gtest.h>

#include "tests/support/FailureTesting.h"
#include "toolbox/Failure.h"

namespace {
std::vector<RecordedAlert>& Alerts() {
  static std::vector<RecordedAlert> alerts;
  return alerts;
}
}  // namespace

std::vector<RecordedAlert>& RecordedFailureAlerts() { return Alerts(); }

int main(int argc, char** argv) {
  InitFailureHandling();
  // Alerts are recorded, never shown, under test.
  FailureServices().showAlert = [](int16_t id, const std::array<std::string, 4>& params,
                                   ErrorCode error) { Alerts().push_back({id, params, error}); };
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
