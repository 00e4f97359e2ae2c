/*
 * Opens an X connection, maps a window marked as XDND-aware and hands both to a thread that
 * answers drag messages until the destructor stops it. Serve turns each client message into an
 * entry in seen_ and, where the protocol wants one, a Reply; a drop goes on to Read, which fetches
 * the data through Next and Take. Once the thread runs, it alone talks to the display, while seen_
 * is shared with the caller under lock_.
 */
#pragma once
// Another program's window that takes XDND drags, for the tests of drags
// carried out of the program: a window of its own connection and thread.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace xdnd_target {

using Bytes = std::vector<uint8_t>;

// Another program's window that takes drags: it answers each position with
// its acceptance (a copy), and on a drop asks for one kind of the dragged
// data (reading increments), then says it finished. Its own connection and
// thread.
class XdndTarget {
 public:
  XdndTarget(const std::string& display, bool accept, std::string kind, int x, int y, int size)
      : d_(XOpenDisplay(display.c_str())), accept_(accept), kind_(std::move(kind)) {
    // Without a display no thread starts and w_ stays 0, so check Ready() before counting on any
    // answer.
    if (d_ == nullptr) return;
    XSetWindowAttributes attributes{};
    // Read waits for PropertyNotify to follow increments, and the server sends it only with this
    // mask; client messages and SelectionNotify need none.
    attributes.event_mask = PropertyChangeMask;
    // Keeps a window manager from moving or framing the window, so it stays at x, y.
    attributes.override_redirect = True;
    w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, y, unsigned(size), unsigned(size), 0, CopyFromParent,
                       InputOutput, CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    const long version = 5;
    XChangeProperty(d_, w_, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapRaised(d_, w_);
    XSync(d_, False);
    // Started last, when every member is built and the constructor has finished with the
    // connection.
    thread_ = std::thread([this] { Serve(); });
  }
  ~XdndTarget() {
    stop_ = true;
    // Join before closing, since the thread uses d_ to the end. A Read under way doesn't look at
    // stop_, so this can wait out its time limits.
    if (thread_.joinable()) thread_.join();
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  bool Ready() const { return d_ != nullptr; }

  // What the drags have brought so far; nothing resets it, so positions and offered add up over
  // several drags.
  struct Seen {
    long version = 0;
    std::vector<std::string> offered;
    int positions = 0;
    int rootX = 0, rootY = 0;
    long action = 0;
    bool left = false, dropped = false;
    std::string type;  // of the data read
    Bytes data;
    bool incremental = false;
  };
  Seen seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }

 private:
  Atom Intern(const char* name) const { return XInternAtom(d_, name, False); }
  std::string Name(Atom atom) const {
    // Asking for the name of None is an X error, which by default ends the process.
    char* name = atom != None ? XGetAtomName(d_, atom) : nullptr;
    const std::string text = name != nullptr ? name : "";
    if (name != nullptr) XFree(name);
    return text;
  }

  void Reply(Window source, const char* type, long l1, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = source;
    e.xclient.message_type = Intern(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(w_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l4;  // XdndFinished: the action
    e.xclient.data.l[4] = l4;  // XdndStatus: the action
    XSendEvent(d_, source, False, NoEventMask, &e);
    XFlush(d_);
  }

  // Waits for an event of the window that the test wants.
  bool Next(XEvent& event, const std::function<bool(const XEvent&)>& wanted) {
    // Events that aren't wanted are dropped, drag messages among them. The five seconds count anew
    // for each call, so for each increment too.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      // XPending also flushes requests such as XConvertSelection, and finds events Xlib has
      // already queued, which poll on the socket would miss.
      while (XPending(d_) > 0) {
        XNextEvent(d_, &event);
        if (wanted(event)) return true;
      }
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 10);
    }
    return false;
  }

  // The property's value, deleted as it is read.
  bool Take(Atom property, Atom& type, Bytes& bytes) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w_, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
      return false;
    // Xlib hands back format 32 items as longs: 3 items make 24 bytes where long has 8.
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    bytes.assign(data, data + (data != nullptr ? count * unit : 0));
    if (data != nullptr) XFree(data);
    return type != None;
  }

  void Read(Window source, Time time) {
    const Atom property = Intern("DRAGGED"), wanted = Intern(kind_.c_str());
    XConvertSelection(d_, Intern("XdndSelection"), wanted, property, w_, time);
    XEvent event;
    Bytes bytes;
    Atom type = None;
    bool incremental = false;
    if (Next(event, [](const XEvent& e) { return e.type == SelectionNotify; }) &&
        event.xselection.property != None && Take(property, type, bytes)) {
      // Taking the INCR property deleted it, which tells the source to send the first piece. Each
      // later Take asks for the next in the same way, and an empty piece ends the data. Take also
      // replaces type, so the kind of the pieces is recorded, not INCR.
      if (type == Intern("INCR")) {
        incremental = true;
        bytes.clear();
        for (;;) {
          if (!Next(event, [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
              }))
            break;
          Bytes piece;
          if (!Take(property, type, piece)) continue;
          if (piece.empty()) break;
          bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
      }
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Set even if nothing came, with type and data left empty, and together with them, so a
      // caller who sees dropped sees the result too.
      seen_.dropped = true;
      seen_.type = Name(type);
      seen_.data = std::move(bytes);
      seen_.incremental = incremental;
    }
    Reply(source, "XdndFinished", 1, long(Intern("XdndActionCopy")));
  }

  void Serve() {
    while (!stop_) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type != ClientMessage) continue;
        const XClientMessageEvent& m = e.xclient;
        const Window source = Window(m.data.l[0]);
        const std::string type = Name(m.message_type);
        std::lock_guard<std::mutex> hold(lock_);
        if (type == "XdndEnter") {
          // The version is in the top byte: 0x05000000 gives 5.
          seen_.version = m.data.l[1] >> 24;
          for (int i = 2; i <= 4; ++i)
            if (m.data.l[i] != None) seen_.offered.push_back(Name(Atom(m.data.l[i])));
        } else if (type == "XdndPosition") {
          ++seen_.positions;
          // Both coordinates share one value: 0x00640032 is x 100, y 50.
          seen_.rootX = int(m.data.l[2] >> 16);
          seen_.rootY = int(m.data.l[2] & 0xFFFF);
          seen_.action = m.data.l[4];
          Reply(source, "XdndStatus", accept_ ? 1 : 0, accept_ ? long(Intern("XdndActionCopy")) : 0);
        } else if (type == "XdndLeave") {
          seen_.left = true;
        } else if (type == "XdndDrop") {
          // Read takes lock_ itself and may wait for seconds, while seen() must stay free to
          // answer. It is locked again because hold unlocks it at the end of the scope.
          lock_.unlock();
          Read(source, Time(m.data.l[2]));
          lock_.lock();
        }
      }
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 10);
    }
  }

  Display* d_ = nullptr;
  Window w_ = 0;
  bool accept_;
  std::string kind_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  Seen seen_;
};

}  // namespace xdnd_target
