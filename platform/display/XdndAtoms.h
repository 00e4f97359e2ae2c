#pragma once
// What the window as a drag's source and as a drop target share of the XDND
// protocol (version 5): its atoms, interned once for the display, and the
// layout of its client messages.
#include <X11/Xlib.h>

#include <vector>

// The protocol version the window speaks, and says it takes drops in.
constexpr long kXdndVersion = 5;

struct XdndAtoms {
  // All of them in one round trip to the server.
  explicit XdndAtoms(Display* display);

  Atom aware = None, selection = None, typeList = None;
  Atom enter = None, position = None, status = None, leave = None, drop = None, finished = None;
  Atom copy = None, move = None;
  Atom uriList = None;
};

// A message of the protocol from the window `from` to the window `to`: the
// first of its five longs names the sender, the other four are given.
void SendXdndMessage(Display* display, Window from, Window to, Atom type, long l1, long l2, long l3, long l4);

// The atoms of a window's atom list (its XdndAware version, a source's
// XdndTypeList), the first `most` of them; none when it has no such list.
std::vector<Atom> XdndAtomList(Display* display, Window window, Atom property, long most);
