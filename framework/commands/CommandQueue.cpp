/*
 * Keeps pending commands in one vector of plain pointers and picks the next one to run.
 * InsertOrdered sets up the order that NextReadyCommand's backward scan relies on. Neither removal
 * path deletes the command; it only leaves the vector.
 */
#include "framework/commands/CommandQueue.h"

#include <algorithm>

int TCommandQueue::CompareValues(const TCommandBase* existing, const TCommandBase* added) {
  int8_t a = existing->GetPriority(), b = added->GetPriority();
  if (b < a) return -1;
  if (b > a) return 1;
  return 0;
}

void TCommandQueue::InsertOrdered(TCommandBase* command) {
  // With priorities 5, 3, 1 queued, a new 3 compares -1 with the 5 and 0 with the old 3, so it
  // lands between them and the older 3 is reached first from the back.
  auto at = std::find_if(items_.begin(), items_.end(), [&](const TCommandBase* existing) {
    return CompareValues(existing, command) >= 0;
  });
  items_.insert(at, command);
}

bool TCommandQueue::Delete(TCommandBase* command) {
  auto at = std::find(items_.begin(), items_.end(), command);
  if (at == items_.end()) return false;
  items_.erase(at);
  return true;
}

bool TCommandQueue::Contains(const TCommandBase* command) const {
  return std::find(items_.begin(), items_.end(), command) != items_.end();
}

bool TCommandQueue::HasReadyCommand() const {
  return std::any_of(items_.begin(), items_.end(), [](const TCommandBase* c) { return c->ReadyToPerform(); });
}

TCommandBase* TCommandQueue::NextReadyCommand() {
  for (size_t i = items_.size(); i > 0; --i) {
    TCommandBase* command = items_[i - 1];
    if (!command->ReadyToPerform()) continue;
    // The method returns straight after the erase, so the shifted indexes are not used again.
    if (!command->StayQueued()) items_.erase(items_.begin() + std::ptrdiff_t(i - 1));
    return command;
  }
  return nullptr;
}
