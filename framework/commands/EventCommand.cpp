/*
 * Wraps a copied event record in a command and answers modifier key queries from the live
 * keyboard. Process raises a failure here, so a command that will be performed needs a class that
 * overrides it.
 */
#include "framework/commands/EventCommand.h"

#include <cstring>

#include "framework/commands/ApplicationHandler.h"
#include "platform/user/Input.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/Failure.h"

void TEventCommand::InitEventCommand(THandlerNode* handler, const void* event) {
  InitCommand(0, handler, handler);
  // Exactly 20 bytes are read, so the event must be at least that long. Null leaves the record as
  // it was, all zero in a new object.
  if (event != nullptr) std::memcpy(event_.data(), event, kEventRecordSize);
}

void TEventCommand::Free() { KeepDependenciesOnNextFree(); }

void TEventCommand::Process() { RaiseFailure(kUnimplemented, 0); }

std::unique_ptr<TEventCommand> NewApplicationEventCommand(const void* event) {
  auto command = std::make_unique<TEventCommand>();
  command->InitEventCommand(TheApplication(), event);
  return command;
}

namespace {
// The top bit of the result tells that the key is down at this moment; the other bits are masked
// off.
bool KeyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }
}  // namespace

bool IsControlKeyDown(const void*) { return KeyDown(VK_CONTROL); }
bool IsShiftKeyDown(const void*) { return KeyDown(VK_SHIFT); }
bool IsOptionKeyDown(const void*) { return KeyDown(VK_MENU); }
bool IsCommandKeyDown(const void*) { return false; }
