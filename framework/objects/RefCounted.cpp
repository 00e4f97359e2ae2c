/*
 * Copying the object's bytes would copy its count too, so cloning raises.
 */
#include "framework/objects/RefCounted.h"

#include "toolbox/Failure.h"

TBaseObject* TRefCounted::Clone() const { RaiseFailure(kMemFullErr, 0); }
