/*
 * Makes no copy: cloning here raises a memory-full failure.
 */
#include "framework/RefCounted.h"

#include "toolbox/Failure.h"

TBaseObject* TRefCounted::Clone() const { RaiseFailure(kMemFullErr, 0); }
