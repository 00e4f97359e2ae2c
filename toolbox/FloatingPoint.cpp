/*
 * Sets, saves and restores the calling thread's floating-point environment through the C library's
 * fenv calls.
 */
#include "toolbox/FloatingPoint.h"

void RestoreFloatingPointState() { std::fesetenv(FE_DFL_ENV); }

TSavedFloatingPointState::TSavedFloatingPointState() { std::fegetenv(&saved_); }

TSavedFloatingPointState::~TSavedFloatingPointState() { std::fesetenv(&saved_); }
