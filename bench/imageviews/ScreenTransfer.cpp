#include "bench/imageviews/ScreenTransfer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

struct ScreenTransfer::State {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  int width = 0, height = 0;

  bool Start(int w, int h) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display)) return false;
    const int screen = DefaultScreen(display);
    width = w;
    height = h;
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(w), unsigned(h), 0, 0, 0);
    XMapWindow(display, window);
    gc = XCreateGC(display, window, 0, nullptr);
    image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)), ZPixmap,
                            nullptr, &shm, unsigned(w), unsigned(h));
    if (image == nullptr || image->bits_per_pixel != 32) return false;
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    if (shm.shmid < 0) return false;
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    const bool attached = XShmAttach(display, &shm) != 0;
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    return attached;
  }
};

ScreenTransfer* ScreenTransfer::Open(int width, int height) {
  static ScreenTransfer* opened = [&]() -> ScreenTransfer* {
    auto* transfer = new ScreenTransfer;
    transfer->state_ = new State;
    if (transfer->state_->Start(width, height)) return transfer;
    return nullptr;  // kept: a display half set up is not worth undoing here
  }();
  return opened;
}

void ScreenTransfer::Send(const uint8_t* pixels, int rowBytes) {
  State& s = *state_;
  for (int y = 0; y < s.height; ++y)
    std::memcpy(s.image->data + size_t(y) * size_t(s.image->bytes_per_line), pixels + size_t(y) * size_t(rowBytes),
                size_t(s.width) * 4);
  XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, unsigned(s.width), unsigned(s.height), False);
  XSync(s.display, False);
}
