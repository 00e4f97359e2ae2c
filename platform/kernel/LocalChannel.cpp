/*
 * Carries one short request and one answer over a Unix stream socket that lives at a file path.
 * The sender adds an end byte and shuts down its sending side, so the listener reads up to end of
 * file. The listener checks the sender's user id and the end byte, answers and closes the
 * connection, which in turn ends the sender's read. The listener object owns both the descriptor
 * and the socket file until it is destroyed.
 */
#include "platform/kernel/LocalChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "platform/kernel/Path.h"

namespace {

// The socket's address. A path too long for an address is reached through
// its folder, held open for the call.
class Address {
 public:
  explicit Address(const std::string& hostPath) {
    std::string path = hostPath;
    // The field must also hold the terminating zero, so a path of exactly its size is already too
    // long: with the 108 bytes of Linux, 107 characters fit.
    if (path.size() >= sizeof address_.sun_path) {
      const size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return;
      folder_ = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_ < 0) return;
      // The kernel resolves this to the open folder, so with descriptor 7 a long folder and /chat
      // become /proc/self/fd/7/chat. The descriptor has to stay open until bind or connect has
      // used the address, which is why the object holds it.
      path = "/proc/self/fd/" + std::to_string(folder_) + path.substr(slash);
      if (path.size() >= sizeof address_.sun_path) return;
    }
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    valid_ = true;
  }
  ~Address() {
    if (folder_ >= 0) close(folder_);
  }
  bool Valid() const { return valid_; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t Size() const { return socklen_t(sizeof address_); }

 private:
  sockaddr_un address_{};
  int folder_ = -1;
  bool valid_ = false;
};

using SteadyClock = std::chrono::steady_clock;

// Ends every request, so that a connection closed without one is told apart
// from an empty request.
constexpr char kEnd = '\n';

// Stops at zero because poll takes a negative timeout as waiting without end.
int MillisecondsLeft(SteadyClock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
  return left > 0 ? int(left) : 0;
}

// Reads until the peer has sent everything, the limit is reached or the
// time is up; false on time-out or error.
bool ReadAll(int fd, std::string& out, SteadyClock::time_point end) {
  out.clear();
  char buffer[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The wait is worked out anew from a fixed end point, so a message arriving in pieces shares
    // one time limit instead of restarting it with each piece.
    if (poll(&p, 1, MillisecondsLeft(end)) <= 0) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    out.append(buffer, size_t(n));
    if (out.size() >= LocalChannelListener::kMaxMessage) {
      out.resize(LocalChannelListener::kMaxMessage);
      return true;
    }
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // send may take only part of the text, hence the loop. Without MSG_NOSIGNAL, writing to a peer
    // that has gone would raise SIGPIPE, which ends the process by default.
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<LocalChannelListener> LocalChannelListener::Listen(const std::string& path) {
  const std::optional<std::string> host = ProgramPathToHost(path);
  if (!host) return nullptr;
  const Address address(*host);
  if (!address.Valid()) return nullptr;
  // Non-blocking, so that accept4 in Serve returns at once when no connection waits.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  if (bind(fd, address.Get(), address.Size()) != 0) {
    // A socket left by a process that has gone: nobody answers there.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = probe >= 0 && connect(probe, address.Get(), address.Size()) == 0;
    if (probe >= 0) close(probe);
    struct stat info{};
    // The order matters: the file is unlinked only after nobody answered and lstat, which does not
    // follow links, showed a socket. A regular file or a symbolic link at the path is left alone
    // and Listen fails.
    if (answered || lstat(host->c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || unlink(host->c_str()) != 0 ||
        bind(fd, address.Get(), address.Size()) != 0) {
      close(fd);
      return nullptr;
    }
  }
  // Only this user may connect (and Serve checks who did).
  if (chmod(host->c_str(), 0600) != 0 || listen(fd, 8) != 0) {
    // bind has already created the file, so a failure from here on has to remove it as well as
    // close the descriptor.
    close(fd);
    unlink(host->c_str());
    return nullptr;
  }
  return std::unique_ptr<LocalChannelListener>(new LocalChannelListener(fd, *host));
}

LocalChannelListener::~LocalChannelListener() {
  close(socket_);
  unlink(hostPath_.c_str());
}

bool LocalChannelListener::Serve(const std::function<std::string(const std::string& request)>& handle) {
  // Connections that bring no request (another listener looking whether
  // this one is alive) are passed over.
  for (;;) {
    // Fails at once when the queue is empty; that is how the loop ends with false.
    const int peer = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) return false;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    std::string request;
    // The checks run from left to right, so nothing is read from a peer of another user. The read
    // may hold the caller for up to a second for each peer.
    const bool accepted = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
                          credentials.uid == getuid() &&
                          ReadAll(peer, request, SteadyClock::now() + std::chrono::seconds(1)) &&
                          !request.empty() && request.back() == kEnd;
    if (accepted) {
      request.pop_back();
      // The handler gets the request without its end byte. Serve returns true once the handler has
      // run, whether or not the answer could be delivered.
      WriteAll(peer, handle(request));
    }
    close(peer);
    if (accepted) return true;
  }
}

bool SendOverLocalChannel(const std::string& path, const std::string& request, std::string& answer,
                          int milliseconds) {
  const std::optional<std::string> host = ProgramPathToHost(path);
  if (!host) return false;
  const Address address(*host);
  if (!address.Valid()) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The request is cut to 4095 bytes so that with the end byte it makes 4096, the most ReadAll
  // keeps; one byte more and the end byte would be cut off and the request refused. Shutting down
  // the sending side gives the listener its end of file while the answer can still come back.
  const bool answered = connect(fd, address.Get(), address.Size()) == 0 &&
                        WriteAll(fd, request.substr(0, LocalChannelListener::kMaxMessage - 1) + kEnd) &&
                        shutdown(fd, SHUT_WR) == 0 &&
                        ReadAll(fd, answer, SteadyClock::now() + std::chrono::milliseconds(milliseconds));
  close(fd);
  return answered;
}
