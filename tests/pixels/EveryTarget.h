#pragma once
// Runs a check of a SIMD routine once with each instruction set that both
// this machine and the build have, so that every dispatched form is compared
// with its reference, not only the best one.
#include <gtest/gtest.h>

#include "hwy/targets.h"

template <class Check>
void OnEveryTarget(Check check) {
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(target);
    check();
    if (::testing::Test::HasFatalFailure()) break;
  }
  hwy::SetSupportedTargetsForTest(0);
}
