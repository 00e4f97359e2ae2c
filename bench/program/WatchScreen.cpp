// Starts a program on an X display and watches the screen until a photo
// shows: a photo brings thousands of colours onto the screen where a
// program's window chrome has a few hundred. The screen is read every few
// milliseconds (shared memory where the server offers it); the photo counts
// as shown at the first reading with at least 90 % of the colours the screen
// settles on (and at least `least` of them). Prints one line:
//
//   shown_ms=W cpu_ms=C colours=N
//
// W from the start of the program to that reading, C the program's
// processor time (user and system, every thread) at that reading, N the
// colours of the settled screen. The program is then ended.
//
//   watch_screen DISPLAY LEAST_COLOURS TIMEOUT_S -- PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The processor time of a process so far, every thread, from /proc.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state is field 3; utime and stime are 14 and 15.
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    fields.push_back(text.substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  if (fields.size() < 13) return -1;
  const double ticks = double(std::stoll(fields[11]) + std::stoll(fields[12]));
  return ticks / double(sysconf(_SC_CLK_TCK));
}

class ScreenReader {
 public:
  explicit ScreenReader(Display* display) : display_(display) {
    const int screen = DefaultScreen(display);
    width_ = DisplayWidth(display, screen);
    height_ = DisplayHeight(display, screen);
    root_ = RootWindow(display, screen);
    if (XShmQueryExtension(display)) {
      image_ = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                               ZPixmap, nullptr, &shm_, unsigned(width_), unsigned(height_));
      if (image_ != nullptr) {
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height_), IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        shared_ = XShmAttach(display, &shm_) != 0;
        XSync(display, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
      }
    }
    seen_.assign(size_t(1) << 24, 0);
  }

  // The distinct colours on the screen now.
  int Colours() {
    XImage* image = image_;
    if (shared_) {
      if (!XShmGetImage(display_, root_, image_, 0, 0, AllPlanes)) return -1;
    } else {
      image = XGetImage(display_, root_, 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
      if (image == nullptr) return -1;
    }
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
    int count = 0;
    for (int y = 0; y < height_; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
      for (int x = 0; x < width_; ++x) {
        uint16_t& mark = seen_[row[x] & 0xFFFFFF];
        if (mark != stamp_) {
          mark = stamp_;
          ++count;
        }
      }
    }
    if (!shared_) XDestroyImage(image);
    return count;
  }

 private:
  Display* display_;
  Window root_ = 0;
  int width_ = 0, height_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  std::vector<uint16_t> seen_;
  uint16_t stamp_ = 0;
};

struct Reading {
  double seconds, cpu;
  int colours;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: watch_screen DISPLAY LEAST_COLOURS TIMEOUT_S -- PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == nullptr) {
    std::fprintf(stderr, "watch_screen: cannot open display %s\n", argv[1]);
    return 2;
  }
  const int least = std::atoi(argv[2]);
  const double timeout = std::atof(argv[3]);
  ScreenReader screen(display);
  const int before = screen.Colours();

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("DISPLAY", argv[1], 1);
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  std::vector<Reading> readings;
  double settledSince = -1;
  int settled = 0;
  for (;;) {
    const int colours = screen.Colours();
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    readings.push_back({now, ProcessCpuSeconds(child), colours});
    // Settled: at least `least` colours, within 1 % for a second and a half.
    if (colours >= least && settled > 0 && std::abs(colours - settled) * 100 <= settled) {
      if (now - settledSince >= 1.5) break;
    } else {
      settled = colours;
      settledSince = now;
    }
    int status = 0;
    if (now > timeout || waitpid(child, &status, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGTERM);
  for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);

  const int final = readings.empty() ? 0 : readings.back().colours;
  if (final < least) {
    std::printf("shown_ms=-1 cpu_ms=-1 colours=%d (before %d): the photo never showed\n", final, before);
    return 1;
  }
  for (const Reading& r : readings)
    if (r.colours * 10 >= final * 9) {
      std::printf("shown_ms=%.1f cpu_ms=%.1f colours=%d\n", r.seconds * 1e3, r.cpu * 1e3, final);
      return 0;
    }
  return 1;
}
