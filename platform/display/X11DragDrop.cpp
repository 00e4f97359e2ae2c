/*
 * Takes files that another X program drops on the window. Handle follows the drag through its
 * client messages: enter notes the source and whether it offers a URI list, position asks the
 * desktop drop receiver for an effect and answers with a status, and drop reads the list, hands
 * the local paths to the receiver and reports the end. What one message finds is kept for the next
 * in source_, offersFiles_, accepted_ and the last point, so a drop depends on the enter and
 * position that came before it.
 */
#include "platform/display/X11DragDrop.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/display/X11Selections.h"
#include "platform/kernel/Path.h"
#include "platform/user/DesktopDrop.h"

namespace {

// Answers -1 for anything but a hex digit, which Decode takes as a bad escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoded; false for a bad escape or a zero byte.
bool Decode(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: a '%' at index 3 of 5 characters fails, since 3 + 2
      // reaches the size.
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      // "%2F" gives 2 * 16 + 15 = 47, the character '/'.
      c = char(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so "%00" is refused as well as a raw zero.
    if (c == 0) return false;
    out.push_back(c);
  }
  return true;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is held back and the array starts zeroed, so even a cut name ends in a zero.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::vector<std::string> LocalPathsOfUriList(const std::string& list, const std::string& hostName) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    constexpr const char* kScheme = "file:";
    if (line.compare(0, 5, kScheme) != 0) continue;
    std::string rest = line.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      const size_t slash = rest.find('/', 2);
      if (slash == std::string::npos) continue;
      const std::string host = rest.substr(2, slash - 2);
      if (!host.empty() && host != "localhost" && host != hostName) continue;
      rest = rest.substr(slash);
    }
    std::string path;
    if (rest.empty() || rest[0] != '/' || !Decode(rest, path)) continue;
    paths.push_back(path);
  }
  return paths;
}

X11DragDrop::X11DragDrop(Display* display, Window window, X11Selections& selections, const XdndAtoms& atoms)
    : d_(display), w_(window), selections_(selections), atoms_(atoms) {
  // Xlib reads format 32 data as an array of long, whatever the size of a long, so the version is
  // held in one.
  const long version = kXdndVersion;
  XChangeProperty(d_, w_, atoms_.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version),
                  1);
}

// Asks the server for the buttons and modifiers of this moment; 0 when the pointer is on another X
// screen.
unsigned long X11DragDrop::KeyState() const {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d_, w_, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
  unsigned long keys = 0;
  if (mask & Button1Mask) keys |= 0x01;
  if (mask & ShiftMask) keys |= 0x04;
  if (mask & ControlMask) keys |= 0x08;
  if (mask & Mod1Mask) keys |= 0x20;
  return keys;
}

void X11DragDrop::SendStatus(bool accept) {
  // Positions wanted all over the window (bit 1).
  SendXdndMessage(d_, w_, source_, atoms_.status, (accept ? 1 : 0) | 2, 0, 0, accept ? long(atoms_.copy) : long(None));
}

void X11DragDrop::SendFinished(bool accepted) {
  SendXdndMessage(d_, w_, source_, atoms_.finished, accepted ? 1 : 0, accepted ? long(atoms_.copy) : long(None), 0, 0);
}

bool X11DragDrop::Handle(const XEvent& event) {
  if (event.type != ClientMessage || event.xclient.window != w_) return false;
  const XClientMessageEvent& m = event.xclient;
  const DesktopDropReceiver& receiver = GetDesktopDropReceiver();
  if (m.message_type == atoms_.enter) {
    source_ = Window(m.data.l[0]);
    // A new drag starts refused: a drop without an accepted position hands over nothing.
    accepted_ = false;
    offersFiles_ = false;
    if (m.data.l[1] & 1) {
      // More than three types: the list is on the source window.
      const std::vector<Atom> types = XdndAtomList(d_, source_, atoms_.typeList, 1024);
      offersFiles_ = std::find(types.begin(), types.end(), atoms_.uriList) != types.end();
    } else {
      for (int i = 2; i <= 4; ++i) offersFiles_ = offersFiles_ || Atom(m.data.l[i]) == atoms_.uriList;
    }
    return true;
  }
  if (m.message_type == atoms_.position) {
    // A message from a window other than the current source is consumed but changes nothing.
    if (Window(m.data.l[0]) != source_) return true;
    // Root coordinates come packed in one value: 0x01F40064 is x 500, y 100.
    const int rootX = int((m.data.l[2] >> 16) & 0xFFFF), rootY = int(m.data.l[2] & 0xFFFF);
    Window child = 0;
    XTranslateCoordinates(d_, DefaultRootWindow(d_), w_, rootX, rootY, &x_, &y_, &child);
    selections_.NoteTime(Time(m.data.l[3]));
    unsigned long effect = 0;
    if (offersFiles_ && receiver.over) effect = receiver.over(POINT{x_, y_}, KeyState());
    accepted_ = effect != 0;
    SendStatus(accepted_);
    return true;
  }
  if (m.message_type == atoms_.leave) {
    if (Window(m.data.l[0]) == source_ && receiver.leave) receiver.leave();
    source_ = 0;
    accepted_ = false;
    return true;
  }
  if (m.message_type == atoms_.drop) {
    if (Window(m.data.l[0]) != source_) return true;
    bool done = false;
    if (accepted_ && receiver.drop) {
      std::vector<uint8_t> bytes;
      int format = 0;
      if (selections_.Read(atoms_.selection, atoms_.uriList, Time(m.data.l[2]), bytes, format) && format == 8) {
        std::vector<std::string> paths;
        for (const std::string& host : LocalPathsOfUriList(std::string(bytes.begin(), bytes.end()), HostName()))
          paths.push_back(HostPathToProgram(host));
        if (!paths.empty()) done = receiver.drop(POINT{x_, y_}, KeyState(), paths) != 0;
      }
    }
    // A receiver that took no drop is told the drag left, so it can end what over began.
    if (!done && receiver.leave) receiver.leave();
    // Sent for a refused or failed drop too, because the source waits for it.
    SendFinished(done);
    source_ = 0;
    accepted_ = false;
    return true;
  }
  return false;
}
