#pragma once
// The desktop's clipboard (the CLIPBOARD selection) bridged to the
// program's clipboard. What the program puts on its clipboard is offered to
// other programs, rendered only when one asks: as "image/bmp" (the packed
// DIB behind a file header) and in the kinds the program registers codecs
// for ("image/tiff", "image/jpeg"); large answers go in increments (INCR).
// What another program offers is read when the program asks for it, the
// first kind it can turn into a DIB ("image/bmp", "image/tiff",
// "image/jpeg", "image/png") taken. At quit the clipboard goes to the
// clipboard manager when one runs. Reading a selection waits a bounded time
// for the other program, taking only the selection events meanwhile.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class X11Selections {
 public:
  X11Selections(Display* display, Window window);
  ~X11Selections();
  X11Selections(const X11Selections&) = delete;
  X11Selections& operator=(const X11Selections&) = delete;

  // Answers the selection events of the window (requests, the selection
  // taken by another program, increments); true when the event was one.
  bool Handle(XEvent& event);
  // The time of the latest input, for claiming the selection.
  void NoteTime(Time time);
  // The selection converted to the target and read (increments too); false
  // when the owner refuses or does not answer in time.
  bool Read(Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes, int& format);
  Atom Intern(const char* name) const;

  // Another selection the window holds (a drag's XdndSelection): the kinds
  // it is offered in and their bytes, made only when another program asks
  // for one (false: none to give). Large answers go in increments as the
  // clipboard's do. Withdraw gives the selection up.
  using MakeBytes = std::function<bool(Atom kind, std::vector<uint8_t>& bytes)>;
  bool Offer(Atom selection, Time time, std::vector<Atom> kinds, MakeBytes make);
  void Withdraw(Atom selection);
  // Waits until an event the caller wants comes (true, the event taken) or
  // the time is up, answering the requests and increments of other
  // programs meanwhile; other events stay queued.
  bool WaitFor(std::chrono::milliseconds limit, XEvent& event, const std::function<bool(XEvent&)>& wanted);
  // The server's time now (a property of the window touched and its event
  // awaited); the latest input's time when it does not come.
  Time ServerTime();

 private:
  struct State;
  std::unique_ptr<State> s_;
};
