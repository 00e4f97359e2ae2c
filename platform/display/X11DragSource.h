#pragma once
// The window as the source of an XDND drag (version 5): a drag the program
// runs (DoDragDrop) that leaves the program's screen, or passes over another
// program's window on it, is offered to the XDND-aware window under the
// pointer. The dragged picture goes as "image/png", "image/bmp" (the packed
// DIB behind a file header) and "text/uri-list" (a PNG file written in the
// temporary folder), each made only when the other program asks for it,
// large ones in increments. The other window's answer is the drag's effect.
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/XdndAtoms.h"
#include "platform/user/WindowTypes.h"

class X11Selections;

// The "text/uri-list" of one local file: its file URL, percent-encoded.
std::string UriListOfPath(const std::string& hostPath);

class X11DragSource {
 public:
  X11DragSource(Display* display, Window window, X11Selections& selections, const XdndAtoms& atoms);
  ~X11DragSource();
  X11DragSource(const X11DragSource&) = delete;
  X11DragSource& operator=(const X11DragSource&) = delete;

  bool Active() const { return active_; }
  // The drag's client messages to the window (XdndStatus, XdndFinished);
  // true when the event was one.
  bool Handle(const XEvent& event);
  // The pointer at a point of the root window while a drag runs: the
  // window under it is followed. True, with the point the program's pointer
  // takes (off the program's screen), when it is over no window of the
  // program.
  bool OffScreenPoint(int rootX, int rootY, POINT& point);

 private:
  void Begin(std::function<bool(std::vector<uint8_t>&)> picture);
  DWORD Drop();
  void End();
  void Follow(int rootX, int rootY);
  Window AwareWindowAt(int rootX, int rootY, bool& own, long& version);
  void TakeMessages();
  void SendEnter();
  void SendPosition();
  void SendLeave();
  void Send(Atom type, long l1, long l2, long l3, long l4);
  DWORD EffectOf(Atom action) const;
  bool Bytes(Atom kind, std::vector<uint8_t>& bytes);
  bool Dib();
  std::string WriteFile();

  Display* d_;
  Window w_;
  X11Selections& selections_;
  const XdndAtoms atoms_;
  Atom png_, bmp_;

  bool active_ = false;
  Time since_ = CurrentTime;
  std::function<bool(std::vector<uint8_t>&)> picture_;
  // What was made for this drag, kept while it runs.
  bool dibMade_ = false, dibFailed_ = false;
  std::vector<uint8_t> dib_, pngBytes_;
  std::string file_;
  // The window the drag is over, its protocol version and its last answer.
  Window target_ = None;
  long version_ = 0;
  bool outside_ = false;
  int rootX_ = -1, rootY_ = -1;
  bool statusPending_ = false, positionWanted_ = false;
  bool accepted_ = false;
  Atom action_ = None;
  bool finishedSeen_ = false, finishedOk_ = false;
  Atom finishedAction_ = None;
};
