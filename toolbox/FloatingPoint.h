#pragma once
// The floating-point unit around calls into outside code (plug-in modules):
// the host resets it to the run time's default before and after each call,
// whatever the outside code left behind.
#include <cfenv>

#include "toolbox/Failure.h"

// The default environment: rounding to nearest, every exception masked, no
// exception flag set.
void RestoreFloatingPointState();

// Keeps the environment in force at construction and puts it back at the end
// of the scope or when a failure passes.
class TSavedFloatingPointState : public TStackObject {
 public:
  TSavedFloatingPointState();
  ~TSavedFloatingPointState() override;

 private:
  std::fenv_t saved_;
};
