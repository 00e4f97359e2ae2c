#pragma once
// Short requests between processes of this user on this machine, over a
// local socket at a path: one process listens there, another sends a request
// and waits for the answer. Paths are in the program's form.
#include <functional>
#include <memory>
#include <string>

class LocalChannelListener {
 public:
  // Requests and answers longer than this are cut off.
  static constexpr size_t kMaxMessage = 4096;

  // Listens at the path, replacing a socket nobody listens at any more; null
  // when that cannot be done.
  static std::unique_ptr<LocalChannelListener> Listen(const std::string& path);
  ~LocalChannelListener();  // stops listening and removes the socket
  LocalChannelListener(const LocalChannelListener&) = delete;
  LocalChannelListener& operator=(const LocalChannelListener&) = delete;

  // Ready to read when a request waits.
  int Descriptor() const { return socket_; }
  // Takes one waiting request and sends what `handle` answers. A peer that is
  // another user, or that sends nothing within a second, is turned away.
  // False when nothing was served.
  bool Serve(const std::function<std::string(const std::string& request)>& handle);

 private:
  LocalChannelListener(int socket, std::string hostPath) : socket_(socket), hostPath_(std::move(hostPath)) {}
  int socket_;
  std::string hostPath_;
};

// Sends the request to the listener at the path and waits at most the time
// given for its answer; false when nobody listens there or no answer came.
bool SendOverLocalChannel(const std::string& path, const std::string& request, std::string& answer,
                          int milliseconds);
