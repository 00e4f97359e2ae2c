#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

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
  // A test whose dialog or alert waits for an answer nobody gives ends with
  // the window's title instead of hanging.
  SetStuckWaitHandler({
      [] {
        char title[256] = {};
        if (HWND active = GetActiveWindow()) GetWindowText(active, title, sizeof title);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "\n%s.%s waits for a message nothing will send (the active window: \"%s\"): "
                             "a dialog or alert left unanswered?\n",
                     test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?", title);
        std::fflush(stderr);
        std::_Exit(1);
      },
      60000});
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
