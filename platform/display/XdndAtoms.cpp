/*
 * Looks up the atoms of the drag protocol, sends its client messages and reads atom lists from
 * window properties. The constructor fills the members that callers then pass as message types or
 * property names to the two free functions, which keep no state of their own.
 */
#include "platform/display/XdndAtoms.h"

#include <X11/Xatom.h>

#include <iterator>

#include "platform/display/SelectionReplies.h"

XdndAtoms::XdndAtoms(Display* display) {
  struct Named {
    const char* name;
    Atom XdndAtoms::*atom;
  };
  // Pairs each name with the member that receives its atom, so names, atoms and members share one
  // index. A new atom needs a member and a row here.
  static constexpr Named kNamed[] = {
      {"XdndAware", &XdndAtoms::aware},       {"XdndSelection", &XdndAtoms::selection},
      {"XdndTypeList", &XdndAtoms::typeList}, {"XdndEnter", &XdndAtoms::enter},
      {"XdndPosition", &XdndAtoms::position}, {"XdndStatus", &XdndAtoms::status},
      {"XdndLeave", &XdndAtoms::leave},       {"XdndDrop", &XdndAtoms::drop},
      {"XdndFinished", &XdndAtoms::finished}, {"XdndActionCopy", &XdndAtoms::copy},
      {"XdndActionMove", &XdndAtoms::move},   {"text/uri-list", &XdndAtoms::uriList},
  };
  constexpr int kCount = int(std::size(kNamed));
  char* names[kCount];
  Atom atoms[kCount];
  for (int i = 0; i < kCount; ++i) {
    // Xlib's signature wants char* although it only reads the names.
    names[i] = const_cast<char*>(kNamed[i].name);
    atoms[i] = None;
  }
  // A name the server could not take stays None, as a lone intern leaves it.
  XInternAtoms(display, names, kCount, False, atoms);
  for (int i = 0; i < kCount; ++i) this->*kNamed[i].atom = atoms[i];
}

void SendXdndMessage(Display* display, Window from, Window to, Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(from);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With an empty event mask the server delivers the event to the client that created the window
  // `to`.
  XSendEvent(display, to, False, NoEventMask, &e);
  // XSendEvent only queues the request; the flush sends it out now.
  XFlush(display);
}

std::vector<Atom> XdndAtomList(Display* display, Window window, Atom property, long most) {
  std::vector<Atom> atoms;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, most, False, XA_ATOM, &type, &format, &count, &after, &data) !=
          Success ||
      data == nullptr)
    return atoms;
  size_t size = 0;
  if (PropertyValueSize(format, count, size))
    for (const SelectionAtom atom : AtomsOfValue(format, data, size)) atoms.push_back(Atom(atom));
  // The atoms have been copied into the vector, so Xlib's buffer can go.
  XFree(data);
  return atoms;
}
