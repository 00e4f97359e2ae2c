/*
 * Lets the running instance receive the command lines of later processes over a local channel in
 * the settings folder. ShareInstanceGuard has to come first, because the folder it stores names
 * the socket; with an empty folder neither listening nor handing over does anything. The sender
 * counts its line as taken only when the fixed answer comes back.
 */
#include "appframe/InstanceHandOver.h"

#include <memory>

#include "platform/kernel/LocalChannel.h"
#include "platform/kernel/Sync.h"
#include "platform/user/DescriptorWatch.h"
#include "platform/user/Message.h"
#include "appframe/MainFrame.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"

namespace {

constexpr const char* kHandedOver = "handed over";

std::string gFolder;
std::unique_ptr<LocalChannelListener> gListener;

// Beside the guard's lock file.
std::string SocketPath() { return gFolder + "\\VXUT 1.0.socket"; }

// Without a frame the answer is empty text, which the sender does not accept as taken.
std::string TakeCommandLine(const std::string& commandLine) {
  HWND frame = GetFrameWindow();
  if (frame == nullptr) return "";
  PostMessage(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
  HandCommandLineToInstance(frame, commandLine);
  SetForegroundWindow(frame);
  return kHandedOver;
}

void StopListening() {
  if (!gListener) return;
  // The watch ends first, while the listener still exists to name its descriptor.
  UnwatchDescriptor(gListener->Descriptor());
  gListener.reset();
}

}  // namespace

void ShareInstanceGuard(const std::string& settingsFolder) {
  gFolder = settingsFolder;
  SetNamedObjectFolder(settingsFolder);
}

void EndInstanceGuard() {
  StopListening();
  AppFrameStartupState& state = AppFrameState();
  if (state.singleInstanceMutex != nullptr) CloseHandle(state.singleInstanceMutex);
  state.singleInstanceMutex = nullptr;
  SetNamedObjectFolder("");
  gFolder.clear();
}

void ListenForLaterStarts() {
  // Needs the guard mutex in this process; a second call keeps the listener already there.
  if (gFolder.empty() || gListener || AppFrameState().singleInstanceMutex == nullptr) return;
  gListener = LocalChannelListener::Listen(SocketPath());
  if (!gListener) return;
  WatchDescriptor(gListener->Descriptor(), [] { ServeLaterStart(); });
}

bool ServeLaterStart() { return gListener && gListener->Serve(TakeCommandLine); }

bool HandOverToRunningInstance(const std::string& commandLine, int milliseconds) {
  if (gFolder.empty()) return false;
  std::string answer;
  return SendOverLocalChannel(SocketPath(), commandLine, answer, milliseconds) && answer == kHandedOver;
}
