#pragma once
// A virtual X server for one test, on a display number it picks itself, and
// the outside tools run against it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

class XvfbServer {
 public:
  // extraArguments: e.g. "-extension MIT-SHM".
  explicit XvfbServer(const std::string& extraArguments = "") {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server writes nowhere the test's runner reads: a test that dies
    // without stopping it must not hold the runner's output open.
    const std::string command = "exec /usr/bin/Xvfb -displayfd " + std::to_string(fds[1]) +
                                " -screen 0 1280x1024x24 -nolisten tcp -noreset " + extraArguments + " >/dev/null 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ != 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    // The server answers on its display before anyone is sent to it. It keeps
    // running when this probe leaves (-noreset): a server that resets with its
    // last client refuses the next one for a moment.
    for (int attempt = 0; attempt < 100 && name_.empty(); ++attempt) {
      if (Display* display = XOpenDisplay((":" + number).c_str())) {
        XCloseDisplay(display);
        name_ = ":" + number;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  ~XvfbServer() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
  bool Running() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  // Runs a shell command with DISPLAY set to this server; answers its exit status.
  int Run(const std::string& command) const {
    return std::system(("DISPLAY=" + name_ + " " + command).c_str());
  }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

inline bool ToolsPresent() {
  return access("/usr/bin/xdotool", X_OK) == 0 && access("/usr/bin/import", X_OK) == 0 && access("/usr/bin/xmodmap", X_OK) == 0;
}

// Calls step until it answers true, for at most the time given.
template <typename Step>
bool WaitFor(Step step, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!step()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
