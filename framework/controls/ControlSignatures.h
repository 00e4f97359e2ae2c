#pragma once
// The framework's classes in the class registry: its class names, its own
// signatures ('view', 'dflt', 'wind', 'scrl') and the signatures of the
// dialog controls, under which a template record with no class name is
// built.
#include "toolbox/FourCharCode.h"

struct ControlSignature {
  FourCharCode signature;
  const char* className;
};

// The dialog controls' signatures, in registration order.
extern const ControlSignature kControlSignatures[14];

// Registers the framework's classes, then the framework's signatures, then
// the control signatures.
void RegisterFrameworkClasses();
