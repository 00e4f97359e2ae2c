/*
 * Runs the VM's upkeep outside normal commands: clean-up on request, release of spare block ids,
 * and idle work on the buffer pool. Installing posts two deferred commands, and the request
 * functions merely arm them, so the work happens later in their callbacks. One flag gates the
 * clean-up and the id release. The idle behaviour puts itself to sleep when there is nothing to do
 * and must be woken through WakeVMIdle.
 */
#include "imagedata/VMHousekeeping.h"

#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "imagedata/BlockTable.h"
#include "imagedata/BufferPool.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "imagedata/TileTable.h"
#include "imagedata/VMStartup.h"
#include "pixels/PixelServices.h"
#include "toolbox/Failure.h"

namespace {

constexpr uint32_t kBudgetResetTicks = 3600;

TDeferredCallbackCommand* gCleanUpCommand = nullptr;
TDeferredCallbackCommand* gSpareIdCommand = nullptr;
bool gCleanUpEnabled = false;
int32_t gSpareBlockIds = 0;
TVMIdleBehaviour* gIdleBehaviour = nullptr;
int32_t gWriteBackHolds = 0;

TDeferredCallbackCommand* PostCommand(TDeferredCallbackCommand::Callback callback) {
  auto* command = new TDeferredCallbackCommand;
  FailureFrame frame;
  // A failure to post ends here. The caller gets null, and the matching request function then does
  // nothing.
  if (!frame.Try([&] { command->Post(kHousekeepingCommandPriority, callback, nullptr); })) {
    command = nullptr;  // a command that cannot be posted is freed
    frame.Catch();
  }
  frame.Pop();
  return command;
}

void FreeCommand(TDeferredCallbackCommand*& command) {
  if (command != nullptr) command->Free();
  command = nullptr;
}

}  // namespace

void InstallVMCleanUpCommands() {
  // Set before the application test, so direct calls to VMCleanUp work even when no commands can
  // be posted.
  gCleanUpEnabled = true;
  if (gApplication == nullptr) return;
  gCleanUpCommand = PostCommand([](void*) { VMCleanUp(false); });
  gSpareIdCommand = PostCommand([](void*) { ReleaseSpareBlockIds(); });
}

void RemoveVMCleanUpCommands() {
  // Clearing the flag first turns any later clean-up or id release into a no-op.
  gCleanUpEnabled = false;
  FreeCommand(gCleanUpCommand);
  FreeCommand(gSpareIdCommand);
}

bool VMCleanUpEnabled() { return gCleanUpEnabled; }

void VMCleanUp(bool compactPages) {
  if (!gCleanUpEnabled) return;
  const auto& services = PixelServices();
  if (services.pollEventsAndCheckCancel) services.pollEventsAndCheckCancel(false);
  EmptyRecentBlocks();
  ReleaseSpareBlockIds();
  CompactVM(compactPages);
}

void RequestVMCleanUp() {
  if (gCleanUpCommand != nullptr) gCleanUpCommand->Arm();
}

void RequestSpareIdRelease() {
  if (gSpareIdCommand != nullptr) gSpareIdCommand->Arm();
}

void ReleaseSpareBlockIds() {
  if (!gCleanUpEnabled || gSpareBlockIds <= 0) return;
  UnreserveBlockIds(gSpareBlockIds);
  gSpareBlockIds = 0;
}

// Hands out the counter itself, so callers can change it; ReleaseSpareBlockIds returns that many
// reservations and zeroes it.
int32_t& SpareBlockIds() { return gSpareBlockIds; }

void HoldVMWriteBack() { ++gWriteBackHolds; }

void ReleaseVMWriteBack() {
  // Holds nest: after two holds, only the second release wakes the idle work. A release without a
  // hold is ignored.
  if (gWriteBackHolds > 0 && --gWriteBackHolds == 0) WakeVMIdle();
}

bool VMWriteBackHeld() { return gWriteBackHolds > 0; }

bool IdleStepVM() {
  EmptyRecentBlocks();
  TVMBufferPool* pool = VMBufferPool();
  return pool != nullptr && pool->IdleStep();
}

TVMIdleBehaviour::TVMIdleBehaviour() { SetIdentifier(FourCC("idvm")); }

bool TVMIdleBehaviour::DoIdle(int phase) {
  bool did = false;
  // A page that cannot be written stays changed in memory; the failure
  // reaches the next command that needs the page.
  IgnoreFailure([&] { did = IdleStepVM(); });
  const bool applicationSleeps = gApplication == nullptr || gApplication->IdleFrequency() == kNeverIdle;
  // Sleeps only in phase 1, when this step did nothing and the application does not idle either. A
  // failed step leaves did false and so counts as nothing done.
  if (phase == 1 && applicationSleeps && !did) SetIdleFrequency(kNeverIdle);
  return false;
}

TVMBudgetResetBehaviour::TVMBudgetResetBehaviour() {
  SetIdentifier(FourCC("idfr"));
  SetIdleFrequency(kBudgetResetTicks);
}

bool TVMBudgetResetBehaviour::DoIdle(int phase) {
  const auto& modalDepth = GetVMStartupServices().modalDepth;
  // The reset is skipped while modalDepth answers more than 1; without that service, the depth is
  // no obstacle.
  if (phase == 1 && (!modalDepth || modalDepth() <= 1) && VMScratchStore() != nullptr)
    VMScratchStore()->ResetHardShortfall();
  return false;
}

TVMIdleBehaviour* VMIdleBehaviour() { return gIdleBehaviour; }
void SetVMIdleBehaviour(TVMIdleBehaviour* behaviour) { gIdleBehaviour = behaviour; }

void WakeVMIdle() {
  // Frequency 0 replaces the kNeverIdle that DoIdle may have set.
  if (gIdleBehaviour != nullptr) gIdleBehaviour->SetIdleFrequency(0);
}
