#pragma once
// How input and translated characters enter the message queue (platform internals).
#include "platform/user/WindowTypes.h"

void QueueInputMessage(const MSG& message);
// Puts a message in front of the posted ones (the character of a key).
void PostMessageFirst(const MSG& message);
// The key and button states follow the input messages as they are taken.
void NoteInputMessageTaken(const MSG& message);
