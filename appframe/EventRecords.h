#pragma once
// The two shared event records that carry mouse and key input into the
// framework's target chain. The framework's event command takes them over
// when it exists; the fields are those the input plumbing fills.
#include <cstdint>

#include "framework/commands/EventRecord.h"

EventRecord& MouseEventRecord();
EventRecord& KeyEventRecord();
