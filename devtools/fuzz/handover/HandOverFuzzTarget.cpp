// Feeds arbitrary bytes to the running instance's hand-over channel, as a
// later start (or any process of this user) writes them onto its socket:
// the listener takes the request as the program does, hands the command
// line it carries over to the frame, and the frame's messages are read back
// as the frame reads them. The channel's answer is read as a later start
// reads it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/fuzz/support/FuzzWindows.h"
#include "framework/application/ApplicationCommandLine.h"
#include "platform/kernel/Atom.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Sync.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/InstanceHandOver.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"

namespace {

std::string gSocket;

// The instance's guard and listener in a folder of the target's own.
void StartListening() {
  StartFuzzWindows();
  std::string folder = (std::filesystem::temp_directory_path() / "lumi-fuzz-handover-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  ShareInstanceGuard(HostPathToProgram(folder));
  AppFrameStartupState& state = AppFrameState();
  state.singleInstanceMutex = CreateMutex(nullptr, TRUE, "fuzz-hand-over");
  state.frameWindow = CreateFuzzWindow(0, 100, 100);
  ListenForLaterStarts();
  gSocket = folder + "/VXUT 1.0.socket";
  if (!std::filesystem::exists(gSocket)) std::abort();
}

// A peer that connected and sent the bytes, its half of the connection closed.
int SendRaw(const uint8_t* data, size_t size) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, gSocket.c_str(), std::min(gSocket.size(), sizeof address.sun_path - 1));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += size_t(n);
  }
  shutdown(fd, SHUT_WR);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartListening(), true);
  (void)started;
  // What one peer may send before the socket's buffer is full; the listener
  // reads at most its limit of it anyway.
  size = std::min<size_t>(size, 65536);
  const int peer = SendRaw(data, size);
  ServeLaterStart();
  // The answer, as a later start reads it.
  char answer[64];
  pollfd p{peer, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(peer, answer, sizeof answer) > 0) {
  }
  close(peer);
  // The frame's messages, read as the frame reads the hand-over.
  HWND frame = AppFrameState().frameWindow;
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.hwnd != frame || message.message != 1547) continue;
    char handed[257] = {};
    GlobalGetAtomName(ATOM(message.wParam), handed, 256);
    if (!TakeEmbeddingFlag(handed)) ParseCommandLine(handed);
    GlobalDeleteAtom(ATOM(message.wParam));
  }
  AppFrameState().embedded = false;
  return 0;
}
