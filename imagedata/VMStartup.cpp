/*
 * Brings the virtual memory up and takes it down, driven by the Init and Terminate steps of a
 * preference unit. Start-up settles the scratch volumes first, then sets up memory and scratch
 * files, and only then makes the commands and behaviours that work on them. Shut-down removes
 * those workers before the memory goes. The row buffer and screen mask are held in file-level
 * pointers, so a repeated set-up frees the earlier ones before making new ones.
 */
#include "imagedata/VMStartup.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/objects/RowBuffer.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchChannelPlanes.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"
#include "platform/kernel/MemoryStatus.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

constexpr int64_t kLeastBudget = 1048576;
constexpr int32_t kShortScratchSpace = 3145728;
constexpr size_t kRowBufferBytes = 65536;
constexpr int32_t kScratchStoreMinimum = 16;
constexpr uint16_t kStartupDialogFlag = 0x0400;  // bit 2 of the second byte

// VMPageSizeCopy answers this starting value until VMSetUp stores the chosen size.
int32_t gPageSizeCopy = 16384;
void* gRowBuffer = nullptr;
MemoryHandle gScreenMask = nullptr;
TVMBudgetResetBehaviour* gBudgetReset = nullptr;
// Records whether an application was there to attach to, so that DropBehaviours detaches only what
// was attached.
bool gBehavioursAttached = false;

// The VM's own preference unit: no block, only start-up and quit.
class TVMPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TVMPrefsUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "virtual-memory") {}
  void Init() override { VMStartUp(); }
  void Terminate() override { VMTerminate(); }
};

TVMPrefsUnit gVMUnit;

void FreeRowBuffer() {
  if (gRowBuffer == nullptr) return;
  // The shared row buffer is withdrawn before its memory is freed, so that its users are not left
  // with a dangling pointer.
  SetRowBuffer(nullptr, 0);
  DisposeMemoryBlock(gRowBuffer);
  gRowBuffer = nullptr;
}

void FreeScreenMask() { gScreenMask = DisposeMemoryHandleIfAny(gScreenMask); }

// Both names are emptied first, so without the service the caller gets empty names and not old
// ones.
void ScratchVolumeNames(std::string& primary, std::string& secondary) {
  primary.clear();
  secondary.clear();
  if (const auto& names = GetVMStartupServices().scratchVolumes) names(primary, secondary);
}

void MakeBehaviours() {
  auto* idle = new TVMIdleBehaviour;
  SetVMIdleBehaviour(idle);
  gBudgetReset = new TVMBudgetResetBehaviour;
  gBehavioursAttached = gApplication != nullptr;
  if (gBehavioursAttached) {
    gApplication->AttachHandler(idle);
    gApplication->AttachHandler(gBudgetReset);
  }
}

void DropBehaviours() {
  TVMIdleBehaviour* idle = VMIdleBehaviour();
  // Cleared before the behaviour is freed, so VMIdleBehaviour cannot hand out a dead object.
  SetVMIdleBehaviour(nullptr);
  for (TAttachedHandler* behaviour : {static_cast<TAttachedHandler*>(idle),
                                      static_cast<TAttachedHandler*>(gBudgetReset)}) {
    if (behaviour == nullptr) continue;
    if (gBehavioursAttached && gApplication != nullptr) gApplication->DetachHandler(behaviour);
    behaviour->Free();
  }
  gBudgetReset = nullptr;
  gBehavioursAttached = false;
}

}  // namespace

VMStartupServices& GetVMStartupServices() {
  static VMStartupServices services;
  return services;
}

// A budget of 10,000,000 bytes gives pages of 32,768.
int32_t ChoosePageSize(int64_t budget) {
  if (budget >= 12582912) return 65536;
  if (budget >= 8388608) return 32768;
  return 16384;
}

int64_t ApplicationMemoryBudget() {
  if (const auto& memory = GetVMStartupServices().applicationMemory)
    return std::clamp<int64_t>(memory(), kLeastBudget, kLargest32BitFigure);
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  // With 1,572,864 bytes free, half is 786,432, which is raised to the least budget of 1,048,576.
  // The upper limit is what lets VMSetUp narrow the budget to 32 bits.
  return std::clamp<int64_t>(int64_t(status.dwAvailPhys) / 2, kLeastBudget, kLargest32BitFigure);
}

int32_t VMPageSizeCopy() { return gPageSizeCopy; }

void VMSetUp(const std::string& primaryVolume, const std::string& secondaryVolume) {
  try {
    InstallScratchFileRoutines();
    CloseScratch();
    StartBlockTable();
    SpareBlockIds() = 0;
    const int64_t budget = ApplicationMemoryBudget();
    int32_t pageSize = 0;
    int32_t other = 0;
    vm::ChoosePageSize::Call(int32_t(budget), &pageSize, &other);
    // Rounds up to a multiple of 4: 16,385 becomes 16,388, while 16,384 stays.
    pageSize = (pageSize + 3) & ~3;
    gPageSizeCopy = pageSize;

    FreeRowBuffer();
    gRowBuffer = NewMemoryBlock(int32_t(kRowBufferBytes));
    if (gRowBuffer == nullptr) RaiseFailure(kMemFullErr);
    SetRowBuffer(static_cast<uint8_t*>(gRowBuffer), kRowBufferBytes);

    FreeScreenMask();
    const auto& maskBytes = GetVMStartupServices().screenMaskBytes;
    // The mask is optional: with no service, or a size of 0, none is made and set-up goes on.
    if (const int32_t bytes = maskBytes ? maskBytes() : 0; bytes > 0) {
      gScreenMask = NewLockedMemoryHandle(bytes);
      if (gScreenMask == nullptr) RaiseFailure(kMemFullErr);
    }

    VMSetUpMemory(budget, pageSize, kScratchStoreMinimum);
    const ErrorCode error = vm::OpenScratch::Call(pageSize, 0, primaryVolume.c_str(),
                                                  secondaryVolume.c_str());
    if (error != 0) RaiseFailure(error);
    // Set last, so the VM counts as set up only once the scratch files are open.
    SetVMSetUp(true);
  } catch (...) {
    // A failure at any step undoes the whole set-up before the error goes on to the caller.
    // VMShutDown must therefore cope with parts that were never made, as FreeRowBuffer does by
    // testing for null.
    VMShutDown();
    throw;
  }
}

void VMShutDown() {
  // The shared pool and the scratch planes are given up while the VM still counts as set up; the
  // scratch files, block table and memory follow.
  DisposeSharedBufferPool();
  ClearScratchChannelPlanes();
  SetVMSetUp(false);
  CloseScratch();
  FreeScreenMask();
  StopBlockTable();
  VMShutDownMemory();
  FreeRowBuffer();
  SpareBlockIds() = 0;
}

void VMStartUp() {
  InstallScratchFileRoutines();
  std::string primary, secondary;
  ScratchVolumeNames(primary, secondary);
  const VMStartupServices& services = GetVMStartupServices();
  const bool shortOfSpace = ScratchSpaceFree(primary, secondary) < kShortScratchSpace;
  const bool asked = services.controlAndAltHeld && services.controlAndAltHeld();
  // Shortage decides the dialog's kind even when the keys are held too: 2 when short of space,
  // otherwise 1.
  if ((shortOfSpace || asked) && services.runMemoryPreferencesDialog) {
    const uint16_t saved = gApplication != nullptr ? gApplication->StatusWord() : 0;
    // The flag is off only while the dialog runs. The saved word is put back afterwards, also when
    // the dialog failed, because the failure is caught here and start-up goes on.
    if (gApplication != nullptr) gApplication->SetStatusWord(saved & ~kStartupDialogFlag);
    FailureFrame frame;
    if (!frame.Try([&] { services.runMemoryPreferencesDialog(shortOfSpace ? 2 : 1); }))
      frame.Catch();
    frame.Pop();
    if (gApplication != nullptr) gApplication->SetStatusWord(saved);
    // Read again, since the dialog may have changed the volumes.
    ScratchVolumeNames(primary, secondary);
  }
  VMSetUp(primary, secondary);
  InstallVMCleanUpCommands();
  MakeBehaviours();

  PreferencesServices& preferences = GetPreferencesServices();
  // Registered after VMSetUp, so a set-up that raises leaves none of these services pointing at a
  // VM that did not start.
  preferences.initSharedBufferPool = &InitSharedBufferPool;
  preferences.disposeSharedBufferPool = &DisposeSharedBufferPool;
  preferences.cleanUpVirtualMemory = [] { VMCleanUp(true); };
  preferences.fillScratchPlanes = &FillScratchChannelPlanes;
  preferences.releaseScratchPlanes = &ClearScratchChannelPlanes;
}

void VMTerminate() {
  RemoveVMCleanUpCommands();
  DropBehaviours();
  VMShutDown();
}
