/*
 * Carries a picture dragged out of the program to other X programs, as PNG, BMP or the URI of a
 * PNG file. The constructor installs the desktop's drag-out functions: begin offers the selection,
 * follow tracks the pointer and the window under it, drop waits for that window's answers, and end
 * withdraws the offer. Follow keeps target_ up to date and sends enter, position and leave, while
 * Handle records the status and finished replies that SendPosition and Drop depend on. The picture
 * is fetched and converted when a receiver first asks for it, then kept for the rest of the drag.
 */
#include "platform/display/X11DragSource.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/display/ClipboardPictures.h"
#include "platform/display/X11Selections.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/TemporaryFiles.h"
#include "platform/user/DesktopDrop.h"
#include "platform/user/Input.h"

namespace {

// The effects of the window system's drag and drop.
constexpr DWORD kEffectCopy = 1;
constexpr DWORD kEffectMove = 2;
// The oldest version whose messages are laid out as these.
constexpr long kOldestVersion = 3;
// How long the other window may take to answer the last position before a
// drop, and to take the drop (read the data and say it finished).
constexpr auto kStatusTime = std::chrono::milliseconds(1000);
constexpr auto kFinishTime = std::chrono::milliseconds(10000);
// The folder of the files dragged out, one per run of the program; those of
// runs that ended are swept when the next run makes its own.
constexpr const char* kFilesPrefix = "lumicrafter-drag";

// A TMPDIR that is unset or not an absolute path is passed over for "/tmp".
std::string TemporaryHostFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// The static is filled once, when the first file is written, so the sweep and the creation run
// once per process. An empty result stays as well, and WriteFile then fails each time.
const std::string& FilesFolder() {
  static const std::string folder = [] {
    RemoveAbandonedTemporaryFolders(TemporaryHostFolder(), kFilesPrefix);
    return CreateOwnTemporaryFolder(TemporaryHostFolder(), kFilesPrefix);
  }();
  return folder;
}

}  // namespace

std::string UriListOfPath(const std::string& hostPath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : hostPath) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(char(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri + "\r\n";
}

X11DragSource::X11DragSource(Display* display, Window window, X11Selections& selections, const XdndAtoms& atoms)
    : d_(display), w_(window), selections_(selections), atoms_(atoms) {
  png_ = selections.Intern("image/png");
  bmp_ = selections.Intern("image/bmp");
  DesktopDragOut dragOut;
  dragOut.begin = [this](std::function<bool(std::vector<uint8_t>&)> picture) { Begin(std::move(picture)); };
  // Polled while the drag lasts. OffScreenPoint runs Follow, which may send messages; TakeMessages
  // then collects replies already here, so the effect returned is the newest known.
  dragOut.follow = [this] {
    DesktopDragPlace place;
    if (!active_) return place;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(d_, DefaultRootWindow(d_), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
      POINT point;
      if (OffScreenPoint(rootX, rootY, point)) {
        POINT now;
        GetCursorPos(&now);
        // Injected only when the point differs from the cursor, so a resting pointer makes no
        // stream of moves.
        if (now.x != point.x || now.y != point.y) InjectMouseMove(point.x, point.y);
      }
    }
    TakeMessages();
    place.outside = outside_;
    place.effect = target_ != None && accepted_ ? EffectOf(action_) : 0;
    return place;
  };
  dragOut.drop = [this] { return Drop(); };
  dragOut.end = [this] { End(); };
  SetDesktopDragOut(std::move(dragOut));
}

X11DragSource::~X11DragSource() {
  // The installed functions hold this object's address, so they go before anything else is torn
  // down.
  SetDesktopDragOut({});
  if (active_) End();
}

void X11DragSource::Begin(std::function<bool(std::vector<uint8_t>&)> picture) {
  // A drag still open is closed first, so its target gets a leave and its selection is withdrawn
  // before the state is reset.
  if (active_) End();
  active_ = true;
  picture_ = std::move(picture);
  dibMade_ = dibFailed_ = false;
  dib_.clear();
  pngBytes_.clear();
  file_.clear();
  target_ = None;
  outside_ = false;
  rootX_ = rootY_ = -1;
  statusPending_ = positionWanted_ = accepted_ = false;
  // One server time serves both as the start of the selection's ownership and as the time sent
  // with each position.
  since_ = selections_.ServerTime();
  const std::vector<Atom> kinds{png_, bmp_, atoms_.uriList};
  // Format 32 properties are handed to Xlib as an array of long, hence the copy.
  const std::vector<long> list(kinds.begin(), kinds.end());
  XChangeProperty(d_, w_, atoms_.typeList, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
  // No picture data is made here; Bytes is called when a receiver requests one of the kinds.
  selections_.Offer(atoms_.selection, since_, kinds, [this](Atom kind, std::vector<uint8_t>& bytes) {
    return Bytes(kind, bytes);
  });
}

void X11DragSource::End() {
  if (!active_) return;
  // The leave goes to target_, so it must be sent before target_ is cleared. After a drop target_
  // is already None and none is sent.
  if (target_ != None) SendLeave();
  target_ = None;
  active_ = false;
  selections_.Withdraw(atoms_.selection);
  XDeleteProperty(d_, w_, atoms_.typeList);
  XFlush(d_);
  picture_ = nullptr;
  dib_.clear();
  dib_.shrink_to_fit();
  pngBytes_.clear();
  pngBytes_.shrink_to_fit();
}

// Answers the window under the point that announces XDND, with its version, or None. Reaching the
// program's own window sets own and ends the search, so the program never becomes its own target.
Window X11DragSource::AwareWindowAt(int rootX, int rootY, bool& own, long& version) {
  own = false;
  version = 0;
  const Window root = DefaultRootWindow(d_);
  Window child = None;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(d_, root, root, rootX, rootY, &x, &y, &child)) return None;
  // Down from the top-level window under the pointer (a window manager's
  // frame holds the program's window) to the first that says it takes drags.
  while (child != None) {
    if (child == w_) {
      own = true;
      return None;
    }
    const std::vector<Atom> aware = XdndAtomList(d_, child, atoms_.aware, 1);
    if (aware.size() == 1) version = long(aware[0]);
    if (version > 0) return child;
    // Translating into child yields the next window down under the same point; None there ends the
    // loop.
    Window next = None;
    if (!XTranslateCoordinates(d_, root, child, rootX, rootY, &x, &y, &next)) return None;
    child = next;
  }
  return None;
}

void X11DragSource::Send(Atom type, long l1, long l2, long l3, long l4) {
  SendXdndMessage(d_, w_, target_, type, l1, l2, l3, l4);
}

void X11DragSource::SendEnter() {
  // The three kinds fit in the message (the list on the window names them
  // too); more would set bit 0 and be read from the list alone.
  Send(atoms_.enter, version_ << 24, long(png_), long(bmp_), long(atoms_.uriList));
}

void X11DragSource::SendPosition() {
  // A new position only once the last one is answered.
  if (statusPending_) {
    positionWanted_ = true;
    return;
  }
  positionWanted_ = false;
  statusPending_ = true;
  // The mask keeps a negative y from spilling its sign bits over x. For x 300 and y 200 the value
  // is 300 * 65536 + 200 = 19661000.
  Send(atoms_.position, 0, long(rootX_) << 16 | (rootY_ & 0xFFFF), long(since_), long(atoms_.copy));
}

void X11DragSource::SendLeave() {
  Send(atoms_.leave, 0, 0, 0, 0);
  statusPending_ = positionWanted_ = accepted_ = false;
}

void X11DragSource::Follow(int rootX, int rootY) {
  bool own = false;
  long version = 0;
  Window target = AwareWindowAt(rootX, rootY, own, version);
  // A window with too old a version counts as no target, though the pointer is still outside.
  if (version < kOldestVersion) target = None;
  outside_ = !own;
  if (target != target_) {
    if (target_ != None) SendLeave();
    // Set after the old target's leave and before the new one's enter, because Send addresses
    // whatever target_ holds.
    target_ = target;
    accepted_ = false;
    action_ = None;
    if (target_ == None) return;
    // Both sides speak the lower version: a target announcing 4 is sent 4. Handle reads the
    // replies by this number.
    version_ = std::min(kXdndVersion, version);
    SendEnter();
  } else if (target_ == None || (rootX == rootX_ && rootY == rootY_)) {
    return;
  }
  rootX_ = rootX;
  rootY_ = rootY;
  SendPosition();
}

// False while the pointer is over the program's own window or no drag is active, so the caller
// keeps the real position. Calling it also advances the drag through Follow.
bool X11DragSource::OffScreenPoint(int rootX, int rootY, POINT& point) {
  if (!active_) return false;
  Follow(rootX, rootY);
  if (!outside_) return false;
  // Where the pointer is beside the screen, its own point; over another
  // program's window on the screen, one just off it.
  Window child = None;
  int x = -1, y = -1;
  XTranslateCoordinates(d_, DefaultRootWindow(d_), w_, rootX, rootY, &x, &y, &child);
  // On a screen of 800 by 600, a pointer at (500, 300) over another window becomes (-1, -1), while
  // one at (-40, 300) stays as it is.
  if (x >= 0 && y >= 0 && x < VirtualScreen::Width() && y < VirtualScreen::Height()) x = y = -1;
  point = POINT{x, y};
  return true;
}

bool X11DragSource::Handle(const XEvent& event) {
  if (event.type != ClientMessage || event.xclient.window != w_) return false;
  const XClientMessageEvent& m = event.xclient;
  if (m.message_type == atoms_.status) {
    // A late answer from a window the drag has left must not count for the present one.
    if (Window(m.data.l[0]) != target_ || target_ == None) return true;
    statusPending_ = false;
    accepted_ = (m.data.l[1] & 1) != 0;
    // Before version 2 the answer names no action: a copy.
    action_ = version_ >= 2 ? Atom(m.data.l[4]) : atoms_.copy;
    // Moves made while the answer was awaited collapse into one position, sent from the newest
    // rootX_ and rootY_.
    if (positionWanted_) SendPosition();
    return true;
  }
  if (m.message_type == atoms_.finished) {
    if (Window(m.data.l[0]) != target_ || target_ == None) return true;
    finishedSeen_ = true;
    // Before version 5 the message carries neither success nor action, so it counts as success
    // with the action of the last status.
    finishedOk_ = version_ < 5 || (m.data.l[1] & 1) != 0;
    finishedAction_ = version_ < 5 ? action_ : Atom(m.data.l[2]);
    return true;
  }
  return false;
}

// Removes just the status and finished messages from the queue; other events stay there in order.
// The predicate captures nothing because Xlib takes a plain function pointer, so the object
// travels through the XPointer.
void X11DragSource::TakeMessages() {
  XEvent event;
  auto ours = [](Display*, XEvent* e, XPointer p) -> Bool {
    const auto* self = reinterpret_cast<const X11DragSource*>(p);
    return e->type == ClientMessage && e->xclient.window == self->w_ &&
                   (e->xclient.message_type == self->atoms_.status || e->xclient.message_type == self->atoms_.finished)
               ? True
               : False;
  };
  while (XCheckIfEvent(d_, &event, ours, reinterpret_cast<XPointer>(this))) Handle(event);
}

// Any action but move counts as a copy, None included.
DWORD X11DragSource::EffectOf(Atom action) const {
  return action == atoms_.move ? kEffectMove : kEffectCopy;
}

// Answers the effect the target reported, or 0 when it refused, failed or did not answer in time.
// Either way target_ ends as None.
DWORD X11DragSource::Drop() {
  if (!active_ || target_ == None) return 0;
  XEvent event;
  auto fromTarget = [this](Atom type) {
    return [this, type](XEvent& e) {
      return e.type == ClientMessage && e.xclient.window == w_ && e.xclient.message_type == type &&
             Window(e.xclient.data.l[0]) == target_;
    };
  };
  TakeMessages();
  // The answer to the last position decides.
  while (statusPending_) {
    if (!selections_.WaitFor(kStatusTime, event, fromTarget(atoms_.status))) break;
    // Handle may send a held-back position and set statusPending_ again, so the loop then waits
    // for that answer too.
    Handle(event);
  }
  if (statusPending_ || !accepted_) {
    SendLeave();
    target_ = None;
    return 0;
  }
  const DWORD offered = EffectOf(action_);
  // Cleared before the drop is sent, so that only a finished message handled after it can count.
  finishedSeen_ = false;
  Send(atoms_.drop, 0, long(selections_.ServerTime()), 0, 0);
  if (selections_.WaitFor(kFinishTime, event, fromTarget(atoms_.finished))) Handle(event);
  DWORD effect = 0;
  // A success that names no action falls back on the effect of the last status.
  if (finishedSeen_ && finishedOk_) effect = finishedAction_ == None ? offered : EffectOf(finishedAction_);
  // The drop ends the drag with that window: no leave follows.
  target_ = None;
  return effect;
}

// Fetches the picture at most once a drag; a failure is remembered as well, so later requests fail
// without asking again.
bool X11DragSource::Dib() {
  if (!dibMade_ && !dibFailed_) {
    dibMade_ = picture_ && picture_(dib_);
    dibFailed_ = !dibMade_;
  }
  return dibMade_;
}

std::string X11DragSource::WriteFile() {
  // Receivers may ask for the list repeatedly; they all get the one file of this drag.
  if (!file_.empty()) return file_;
  if (pngBytes_.empty() && !(Dib() && DibToPng(dib_, pngBytes_))) return {};
  const std::string& folder = FilesFolder();
  if (folder.empty()) return {};
  // Counts over the whole run, so later drags get new names in the shared folder and earlier files
  // stay for programs still reading them.
  static int dragged = 0;
  const std::string path = folder + "/Selection " + std::to_string(++dragged) + ".png";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  size_t at = 0;
  while (at < pngBytes_.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = write(fd, pngBytes_.data() + at, pngBytes_.size() - at);
    if (n <= 0) break;
    at += size_t(n);
  }
  // An error may first show at close, so its result counts too. A partial file is removed and
  // file_ stays empty, which lets the next request try again.
  const bool whole = close(fd) == 0 && at == pngBytes_.size();
  if (!whole) {
    unlink(path.c_str());
    return {};
  }
  file_ = path;
  return file_;
}

// Called by the selection for the kind a receiver chose; false means that kind cannot be given.
// PNG and file requests share pngBytes_, so the picture is encoded once for both.
bool X11DragSource::Bytes(Atom kind, std::vector<uint8_t>& bytes) {
  if (kind == png_) {
    if (pngBytes_.empty() && !(Dib() && DibToPng(dib_, pngBytes_))) return false;
    bytes = pngBytes_;
    return true;
  }
  if (kind == bmp_) return Dib() && DibToBmpFile(dib_, bytes);
  if (kind == atoms_.uriList) {
    const std::string path = WriteFile();
    if (path.empty()) return false;
    const std::string list = UriListOfPath(path);
    bytes.assign(list.begin(), list.end());
    return true;
  }
  return false;
}
