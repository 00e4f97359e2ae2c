#pragma once
// Default operations shared by small classes with their own slot tables:
// freeing an object that may be null, and showing a help topic, each
// answering 1 (handled).
#include <cstdint>

#include "platform/user/WindowTypes.h"

class TBaseObject;
class TStackObject;

// Deletes the object when it is not null.
int32_t DeleteAndAnswerOne(TBaseObject* object);
// The same through the object's own virtual destructor.
int32_t DeleteVirtualAndAnswerOne(TStackObject* object);
// The help topic through the shell's help (HELP_CONTEXT); the window is not used.
int32_t ShowHelpTopicAndAnswerOne(HWND window, int32_t topic);
