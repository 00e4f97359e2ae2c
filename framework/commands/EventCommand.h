#pragma once
// The event command: a command that carries a copy of an input event record
// for the handler it is made for. It lives on the stack, so freeing it does
// not delete it. Also the key-state queries, which read the keyboard now.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/commands/Command.h"

constexpr size_t kEventRecordSize = 20;

class TEventCommand : public TCommandBase {
 public:
  // Command number 0, the handler as context and target, the event copied.
  void InitEventCommand(THandlerNode* handler, const void* event);
  // Keeps the object: only the dependencies are kept once more.
  void Free() override;
  // Supplied by the event plumbing and derived commands: 0x8001 here.
  void Process() override;

  const std::array<uint8_t, kEventRecordSize>& Event() const { return event_; }

 private:
  std::array<uint8_t, kEventRecordSize> event_{};
};

// A new event command for the event, bound to the application (its context
// and target). Free does not delete an event command, so the caller owns it.
std::unique_ptr<TEventCommand> NewApplicationEventCommand(const void* event);

// The keyboard state now; an event argument is not used.
bool IsControlKeyDown(const void* event = nullptr);
bool IsShiftKeyDown(const void* event = nullptr);
bool IsOptionKeyDown(const void* event = nullptr);
bool IsCommandKeyDown(const void* event = nullptr);  // false here
