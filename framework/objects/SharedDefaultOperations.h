#pragma once
// Default operations shared by small classes with their own slot tables:
// freeing an object that may be null, answering 1 (handled). Showing a help
// topic is beside the window services (framework/views/WindowServices.h).
#include <cstdint>

class TBaseObject;
class TStackObject;

// Deletes the object when it is not null.
int32_t DeleteAndAnswerOne(TBaseObject* object);
// The same through the object's own virtual destructor.
int32_t DeleteVirtualAndAnswerOne(TStackObject* object);
