/*
 * Keeps one X connection, window and shared-memory image, and sends a surface's changed rectangles
 * through them. Open builds this state, Send issues one put per rectangle and then waits for the
 * server, and the time waited adds up until TakeWaitedSeconds reads and clears it.
 */
#include "bench/imageviews/ScreenTransfer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <vector>

#include "platform/display/ScreenDamage.h"
#include "platform/gdi/Bitmap.h"

struct ScreenTransfer::State {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  int width = 0, height = 0;
  ScreenDamage damage;
  double waited = 0;  // seconds in XSync since the last look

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
    // The program's display compares with the image only where its pixels
    // are laid out as the surface's (0x00RRGGBB in 32 bits).
    if (image == nullptr || image->bits_per_pixel != 32 || image->red_mask != 0xFF0000 ||
        image->green_mask != 0xFF00 || image->blue_mask != 0xFF)
      return false;
    // XShmCreateImage allocates no pixels, so the segment is made here, sized by the image's own
    // line length, which may include padding.
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    if (shm.shmid < 0) return false;
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    const bool attached = XShmAttach(display, &shm) != 0;
    // The server must have handled the attach before the segment is marked for removal below; once
    // marked, it lives on until the last process detaches.
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    return attached;
  }
};

ScreenTransfer* ScreenTransfer::Open(int width, int height) {
  // The initialiser runs on the first call only: later calls get the same pointer whatever size
  // they pass, and a failure stays null.
  static ScreenTransfer* opened = [&]() -> ScreenTransfer* {
    auto* transfer = new ScreenTransfer;
    transfer->state_ = new State;
    if (transfer->state_->Start(width, height)) return transfer;
    return nullptr;  // kept: a display half set up is not worth undoing here
  }();
  return opened;
}

int ScreenTransfer::Send(Bitmap& surface) {
  State& s = *state_;
  // The stride is passed in pixels: 7680 bytes a line become 1920. Start's check for 32 bits per
  // pixel is what allows the cast and the division.
  const std::vector<RECT> rects = s.damage.Collect(
      surface, reinterpret_cast<uint32_t*>(s.image->data), size_t(s.image->bytes_per_line) / 4,
      [&](const RECT& r) {
        XShmPutImage(s.display, s.window, s.gc, s.image, r.left, r.top, r.left, r.top, unsigned(r.right - r.left),
                     unsigned(r.bottom - r.top), False);
        // Xlib buffers requests; without the flush the put could sit in this process until the
        // XSync below.
        XFlush(s.display);
      });
  // With nothing changed there is no request to wait for, so the round trip is skipped.
  if (!rects.empty()) {
    const auto start = std::chrono::steady_clock::now();
    XSync(s.display, False);
    s.waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return int(rects.size());
}

double ScreenTransfer::TakeWaitedSeconds() {
  const double waited = state_->waited;
  state_->waited = 0;
  return waited;
}
