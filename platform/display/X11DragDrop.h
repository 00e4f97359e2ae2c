#pragma once
// The window as a drop target of the XDND protocol (version 5): files
// dragged from a file manager (a "text/uri-list" of file URLs) are handed
// to the window system's drop receiver as paths in the program's form, the
// effect it answers told back to the drag's source.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/display/XdndAtoms.h"

class X11Selections;

// The local paths of a "text/uri-list": file URLs of this host (no host,
// "localhost" or the host's name), percent-decoded; comments, other
// schemes, other hosts and names holding a zero byte are left out.
std::vector<std::string> LocalPathsOfUriList(const std::string& list, const std::string& hostName);

class X11DragDrop {
 public:
  X11DragDrop(Display* display, Window window, X11Selections& selections, const XdndAtoms& atoms);
  // The XDND client messages of the window; true when the event was one.
  bool Handle(const XEvent& event);

 private:
  void SendStatus(bool accept);
  void SendFinished(bool accepted);
  unsigned long KeyState() const;

  Display* d_;
  Window w_;
  X11Selections& selections_;
  const XdndAtoms atoms_;
  Window source_ = 0;
  bool offersFiles_ = false;
  bool accepted_ = false;
  int x_ = 0, y_ = 0;
};
