#pragma once
// Helpers for tests that raise failures: every raise needs a frame.
#include <array>
#include <string>
#include <vector>

#include "toolbox/Failure.h"

struct RecordedAlert {
  int16_t id;
  std::array<std::string, 4> params;
  ErrorCode error;
};
// Failure alerts shown since the test binary started (tests may clear it).
std::vector<RecordedAlert>& RecordedFailureAlerts();

struct CaughtFailure {
  bool raised = false;
  ErrorCode error = 0;
  MessageNumber message = 0;
};

// Runs the body inside a frame that is not the outermost one (so no alert is
// shown) and answers what, if anything, it raised.
template <class Body>
CaughtFailure CatchAnyFailure(Body&& body) {
  CaughtFailure result;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try(body)) {
    result.raised = true;
    result.error = frame.Error();
    result.message = frame.Message();
    frame.Catch();
  }
  frame.Pop();
  outer.Pop();
  return result;
}

#define EXPECT_FAILURE(code, ...)                                   \
  do {                                                              \
    CaughtFailure caught_ = CatchAnyFailure([&] { __VA_ARGS__; });  \
    EXPECT_TRUE(caught_.raised) << "no failure raised";             \
    EXPECT_EQ(caught_.error, ErrorCode(code));                      \
  } while (0)
