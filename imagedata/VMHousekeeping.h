#pragma once
// The virtual memory's background work: the idle behaviour 'idvm' that
// examines and writes changed pages, the budget-reset behaviour 'idfr', and
// the two deferred clean-up commands (compact the VM; give back spare block
// ids) that run from the command queue once armed.
#include <cstdint>

#include "framework/commands/HandlerChain.h"

// Installs the clean-up commands (enabled); without an application they are
// not queued and arming them does nothing.
void InstallVMCleanUpCommands();
// Disables the clean-up and frees both commands.
void RemoveVMCleanUpCommands();
bool VMCleanUpEnabled();

// While enabled: empties the recent-block list, gives back spare block ids
// and compacts the block table and, when asked, the scratch pages.
void VMCleanUp(bool compactPages);
// Arms the first clean-up command (a compaction without moving pages).
void RequestVMCleanUp();
// Arms the second clean-up command (giving back spare block ids).
void RequestSpareIdRelease();
// When enabled and ids are spare: unreserves them in the block table.
void ReleaseSpareBlockIds();
// Block ids reserved in the block table but not yet given to blocks.
int32_t& SpareBlockIds();

// One step of idle work: empties the recent-block list, then examines one
// changed page or writes one dirty page. Answers whether it did something.
bool IdleStepVM();

// While held, the idle pass examines changed pages but writes none back:
// a preview dialog holds it while it is up, since each new setting computes
// its pages again and every earlier version written would be written in
// vain. Pages still go out when their memory is wanted. The last release
// wakes the idle pass, which then writes what is left once.
void HoldVMWriteBack();
void ReleaseVMWriteBack();
bool VMWriteBackHeld();

class TVMIdleBehaviour final : public TAttachedHandler {
 public:
  TVMIdleBehaviour();
  bool DoIdle(int phase) override;
};

class TVMBudgetResetBehaviour final : public TAttachedHandler {
 public:
  TVMBudgetResetBehaviour();
  bool DoIdle(int phase) override;
};

// The 'idvm' behaviour made at start-up (none before).
TVMIdleBehaviour* VMIdleBehaviour();
void SetVMIdleBehaviour(TVMIdleBehaviour* behaviour);
// A released write lock wakes 'idvm' so it runs at every idle until done.
void WakeVMIdle();
