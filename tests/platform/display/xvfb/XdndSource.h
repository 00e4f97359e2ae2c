#pragma once
// Another program that drags files onto the program's windows: a drag
// source of the test's own on its own connection to the display.
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace xdnd_source {

// A file's URL as a file manager writes it: its bytes other than letters,
// digits and / . - _ escaped with %.
inline std::string FileUrl(const std::filesystem::path& file) {
  std::string url = "file://";
  for (const char c : file.string()) {
    const auto byte = uint8_t(c);
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    url += std::isalnum(byte) || c == '/' || c == '.' || c == '-' || c == '_' ? std::string(1, c) : escaped;
  }
  return url;
}

// Drags a list of file URLs onto a window of the display with the XDND
// protocol (version 5), as a file manager does: enter, a position over the
// point, the drop once the target accepts, the URLs when it asks for them.
class FileDrag {
 public:
  explicit FileDrag(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (d_ == nullptr) return;
    source_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
  }
  ~FileDrag() {
    if (d_ != nullptr) XCloseDisplay(d_);
  }

  // The top-level window that says it takes XDND drops (0: none).
  Window Target() {
    const Atom aware = Intern("XdndAware");
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d_, children[i], aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) ==
              Success &&
          type == XA_ATOM && items == 1)
        found = children[i];
      if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // True when the target accepted the drop and reported it done.
  ::testing::AssertionResult Drop(Window target, int rootX, int rootY, const std::string& uris) {
    if (d_ == nullptr) return ::testing::AssertionFailure() << "no connection to the display";
    const Atom uriList = Intern("text/uri-list"), selection = Intern("XdndSelection");
    XSetSelectionOwner(d_, selection, source_, CurrentTime);
    Send(target, "XdndEnter", {long(source_), 5L << 24, long(uriList), 0, 0});
    Send(target, "XdndPosition",
         {long(source_), 0, long(rootX) << 16 | long(rootY), CurrentTime, long(Intern("XdndActionCopy"))});
    XEvent status;
    if (!Next(status, [&](const XEvent& e) { return Is(e, "XdndStatus"); }))
      return ::testing::AssertionFailure() << "the target sent no status";
    if ((status.xclient.data.l[1] & 1) == 0) return ::testing::AssertionFailure() << "the target refused the files";
    Send(target, "XdndDrop", {long(source_), 0, CurrentTime, 0, 0});
    XEvent finished;
    const bool done = Next(finished, [&](const XEvent& e) {
      if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        if (r.target == uriList) {
          XChangeProperty(d_, r.requestor, r.property, uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
          reply.property = r.property;
        }
        XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d_);
        return false;
      }
      return Is(e, "XdndFinished");
    });
    if (!done) return ::testing::AssertionFailure() << "the target did not finish the drop";
    if ((finished.xclient.data.l[1] & 1) == 0) return ::testing::AssertionFailure() << "the target took nothing";
    return ::testing::AssertionSuccess();
  }

 private:
  Atom Intern(const char* name) { return XInternAtom(d_, name, False); }
  bool Is(const XEvent& e, const char* type) {
    return e.type == ClientMessage && e.xclient.message_type == XInternAtom(d_, type, False);
  }
  void Send(Window target, const char* type, std::initializer_list<long> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = Intern(type);
    e.xclient.format = 32;
    int i = 0;
    for (long value : data) e.xclient.data.l[i++] = value;
    XSendEvent(d_, target, False, NoEventMask, &e);
    XFlush(d_);
  }
  // The next event the test wants, the others given to it too; false after
  // half a minute.
  template <class Wanted>
  bool Next(XEvent& event, Wanted wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(d_) > 0) {
        XNextEvent(d_, &event);
        if (wanted(event)) return true;
      }
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 50);
    }
    return false;
  }

  Display* d_ = nullptr;
  Window source_ = 0;
};

}  // namespace xdnd_source
