#pragma once
// The application's queue of pending commands, kept in descending order of
// their signed priority byte. It is taken from its last element, so the lowest
// value runs first and equal priorities run in the order they were posted.
#include <vector>

#include "framework/commands/Command.h"

class TCommandQueue {
 public:
  // -1 when the new command's priority is below the existing one's, 1 when
  // above, 0 when equal.
  static int CompareValues(const TCommandBase* existing, const TCommandBase* added);
  // In front of the first queued command that compares 0 or 1, else at the end.
  void InsertOrdered(TCommandBase* command);
  bool Delete(TCommandBase* command);
  bool Contains(const TCommandBase* command) const;
  // 1-based, as every list of the framework.
  TCommandBase* At(size_t index) const { return items_[index - 1]; }
  size_t GetSize() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  // From the last element to the first, the first command that is ready.
  // Stay-queued commands are left in the queue; others are taken out.
  TCommandBase* NextReadyCommand();
  // Whether NextReadyCommand would answer one.
  bool HasReadyCommand() const;

 private:
  std::vector<TCommandBase*> items_;
};
