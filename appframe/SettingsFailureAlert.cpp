/*
 * Holds the first reported settings error under a lock until the message loop asks for it; later
 * reports are dropped while one waits.
 */
#include "appframe/SettingsFailureAlert.h"

#include <mutex>
#include <optional>

#include "platform/kernel/FileReplacement.h"
#include "toolbox/FileErrors.h"

namespace {

std::mutex gPendingLock;
std::optional<DWORD> gPending;

}  // namespace

void InstallSettingsFailureAlert() {
  SetSettingsFailureReporter([](const std::string&, DWORD error) {
    std::lock_guard guard(gPendingLock);
    if (!gPending) gPending = error;
  });
}

void RemoveSettingsFailureAlert() {
  SetSettingsFailureReporter(nullptr);
  std::lock_guard guard(gPendingLock);
  gPending.reset();
}

bool ShowPendingSettingsFailure() {
  std::optional<DWORD> error;
  {
    std::lock_guard guard(gPendingLock);
    // Taken out under the lock, but shown after it is released, so reports arriving during the
    // alert need not wait.
    error.swap(gPending);
  }
  if (!error) return false;
  ErrorCode code = MapWin32ErrorToFileError(*error);
  if (code == 0) code = kIOErr;
  ShowFailureAlert(code, kSaveSettingsMessage);
  return true;
}
