#include "platform/display/X11Selections.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "platform/display/ClipboardPictures.h"
#include "platform/display/SelectionReplies.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long another program may take: to answer a request, and between the
// increments of a large answer.
constexpr auto kAnswerTime = std::chrono::milliseconds(2000);
// The clipboard manager takes every kind of the clipboard at quit.
constexpr auto kHandOverTime = std::chrono::milliseconds(8000);
// The targets another program offers are asked again after this long.
constexpr auto kTargetsKept = std::chrono::milliseconds(300);
// The picture read from another program is kept this long for the asks of
// one paste (its size, then its bytes).
constexpr auto kPictureKept = std::chrono::milliseconds(1000);
// Larger answers than this go in increments of this size.
constexpr size_t kLargestPiece = 262144;
// Nothing larger is taken from another program.
constexpr size_t kLargestTransfer = size_t(512) << 20;

const char* const kBmpTypes[] = {"image/bmp", "image/x-bmp", "image/x-MS-bmp"};

}  // namespace

struct X11Selections::State {
  Display* d = nullptr;
  Window w = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, manager = 0, saveTargets = 0, property = 0;
  Atom bmp = 0, png = 0;
  Time lastTime = CurrentTime;
  Time ownedAt = CurrentTime;
  bool owned = false;
  size_t piece = kLargestPiece;

  // An answer going to another program in increments.
  struct Outgoing {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::vector<uint8_t> data;
    size_t at = 0;
  };
  std::vector<Outgoing> outgoing;

  // The other selection held, with its kinds and their maker.
  struct Held {
    Atom selection = 0;
    Time since = CurrentTime;
    std::vector<Atom> kinds;
    X11Selections::MakeBytes make;
  };
  Held held;

  // What another program offered when last asked, and the last picture
  // read from it with its DIB.
  Window targetsOwner = 0;
  Clock::time_point targetsAt{};
  std::vector<Atom> offered;
  Atom lastTarget = 0;
  std::vector<uint8_t> lastRaw, lastDib;
  // Whose picture that was and when it arrived: a paste asks for it more
  // than once in a row (its size, then its bytes), and a photo's worth of
  // bytes is not fetched again so soon from the same owner.
  Window lastOwner = 0;
  Clock::time_point lastAt{};
  // Whether the last read broke off (no answer in time, increments that
  // stopped, more than is taken); and the offer whose picture broke off,
  // not asked for again: its owner and the time it says it took the
  // clipboard.
  bool broke = false;
  Window brokenOwner = 0;
  long brokenAt = 0;

  Atom Intern(const char* name) const { return XInternAtom(d, name, False); }

  bool OwnsClipboard() { return owned && XGetSelectionOwner(d, clipboard) == w; }

  // ---- answering other programs ----

  // The kinds the program's clipboard is offered in, with the bytes of each.
  std::vector<Atom> OfferedKinds() {
    std::vector<Atom> kinds{targets, timestamp};
    const std::vector<UINT> formats = ClipboardFormatsForDesktop();
    if (std::find(formats.begin(), formats.end(), UINT(CF_DIB)) == formats.end()) return kinds;
    kinds.push_back(bmp);
    for (const DesktopPictureCodec& codec : DesktopPictureCodecs())
      if (codec.fromDib) kinds.push_back(Intern(codec.mimeType.c_str()));
    return kinds;
  }

  bool BytesOf(Atom target, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> dib;
    if (target == bmp) return ReadClipboardForDesktop(CF_DIB, dib) && DibToBmpFile(dib, bytes);
    for (const DesktopPictureCodec& codec : DesktopPictureCodecs())
      if (codec.fromDib && Intern(codec.mimeType.c_str()) == target)
        return ReadClipboardForDesktop(CF_DIB, dib) && codec.fromDib(dib, bytes);
    return false;
  }

  void Put(Window requestor, Atom property, Atom type, int format, const void* data, size_t count) {
    XChangeProperty(d, requestor, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data),
                    int(count));
  }

  // The answer in the property, in increments when it is large.
  void Send(Window requestor, Atom property, Atom type, std::vector<uint8_t> data) {
    if (data.size() <= piece) {
      Put(requestor, property, type, 8, data.data(), data.size());
      return;
    }
    XSelectInput(d, requestor, PropertyChangeMask);
    const long size = long(data.size());
    Put(requestor, property, incr, 32, &size, 1);
    outgoing.push_back({requestor, property, type, std::move(data), 0});
  }

  void Answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    const bool current = request.time == CurrentTime || ownedAt == CurrentTime || request.time >= ownedAt;
    if (held.selection != 0 && request.selection == held.selection) {
      AnswerHeld(request, property, reply);
    } else if (request.selection == clipboard && owned && current) {
      if (request.target == targets) {
        const std::vector<Atom> kinds = OfferedKinds();
        const std::vector<long> list(kinds.begin(), kinds.end());
        Put(request.requestor, property, XA_ATOM, 32, list.data(), list.size());
        reply.property = property;
      } else if (request.target == timestamp) {
        const long at = long(ownedAt);
        Put(request.requestor, property, XA_INTEGER, 32, &at, 1);
        reply.property = property;
      } else {
        std::vector<uint8_t> bytes;
        const std::vector<Atom> kinds = OfferedKinds();
        if (std::find(kinds.begin(), kinds.end(), request.target) != kinds.end() && BytesOf(request.target, bytes)) {
          Send(request.requestor, property, request.target, std::move(bytes));
          reply.property = property;
        }
      }
    }
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }

  void AnswerHeld(const XSelectionRequestEvent& request, Atom property, XSelectionEvent& reply) {
    if (request.target == targets) {
      std::vector<long> list{long(targets), long(timestamp)};
      for (Atom kind : held.kinds) list.push_back(long(kind));
      Put(request.requestor, property, XA_ATOM, 32, list.data(), list.size());
      reply.property = property;
    } else if (request.target == timestamp) {
      const long at = long(held.since);
      Put(request.requestor, property, XA_INTEGER, 32, &at, 1);
      reply.property = property;
    } else if (std::find(held.kinds.begin(), held.kinds.end(), request.target) != held.kinds.end()) {
      std::vector<uint8_t> bytes;
      if (held.make && held.make(request.target, bytes)) {
        Send(request.requestor, property, request.target, std::move(bytes));
        reply.property = property;
      }
    }
  }

  // The requestor took an increment: the next one, and an empty one at the end.
  bool NextPiece(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return false;
    for (auto it = outgoing.begin(); it != outgoing.end(); ++it) {
      if (it->requestor != event.window || it->property != event.atom) continue;
      const size_t count = std::min(piece, it->data.size() - it->at);
      Put(it->requestor, it->property, it->type, 8, it->data.data() + it->at, count);
      it->at += count;
      if (count == 0) {
        XSelectInput(d, it->requestor, NoEventMask);
        outgoing.erase(it);
      }
      XFlush(d);
      return true;
    }
    return false;
  }

  // ---- reading what another program offers ----

  // The property's value, deleted once read; false when there is none. The
  // size is asked first and the value then fetched in one piece of exactly
  // that length (a length larger than the server's 32 bits overflows).
  bool TakeProperty(Atom& type, int& format, std::vector<uint8_t>& bytes) {
    bytes.clear();
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
        Success)
      return false;
    if (data != nullptr) XFree(data);
    data = nullptr;
    if (type == None) return false;
    long units = 0;
    if (!PropertyReadLength(after, kLargestTransfer, units)) {
      XDeleteProperty(d, w, property);
      return false;
    }
    if (XGetWindowProperty(d, w, property, 0, units, True, AnyPropertyType, &type, &format, &count, &after, &data) !=
        Success)
      return false;
    if (data != nullptr) {
      size_t size = 0;
      const bool fits = PropertyValueSize(format, count, size);
      if (fits) bytes.assign(data, data + size);
      XFree(data);
      if (!fits) return false;
    }
    return type != None;
  }

  // Drops the property events of the window's transfer property that are
  // waiting (the ones of values already taken).
  void DropPropertyEvents() {
    XEvent event;
    auto ours = [](Display*, XEvent* e, XPointer p) -> Bool {
      const State* s = reinterpret_cast<const State*>(p);
      return e->type == PropertyNotify && e->xproperty.window == s->w && e->xproperty.atom == s->property ? True
                                                                                                          : False;
    };
    while (XCheckIfEvent(d, &event, ours, reinterpret_cast<XPointer>(this))) {
    }
  }

  // Waits for an event the selection protocol needs, answering requests and
  // increments of others meanwhile; false at the deadline.
  bool WaitFor(Clock::time_point deadline, XEvent& event, const std::function<bool(XEvent&)>& wanted) {
    for (;;) {
      XFlush(d);
      while (XPending(d) > 0) {
        struct Match {
          State* s;
          const std::function<bool(XEvent&)>* wanted;
        } match{this, &wanted};
        auto predicate = [](Display*, XEvent* e, XPointer p) -> Bool {
          auto* m = reinterpret_cast<Match*>(p);
          return (*m->wanted)(*e) || e->type == SelectionRequest || e->type == SelectionClear ||
                         (e->type == PropertyNotify && e->xproperty.window != m->s->w)
                     ? True
                     : False;
        };
        if (!XCheckIfEvent(d, &event, predicate, reinterpret_cast<XPointer>(&match))) break;
        if (wanted(event)) return true;
        HandleEvent(event);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, int(std::min<long long>(left, 50)));
    }
  }

  bool Read(Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes, int& format) {
    bytes.clear();
    // Until the answer is whole the transfer counts as broken; a refusal
    // does not.
    broke = true;
    XDeleteProperty(d, w, property);
    XConvertSelection(d, selection, target, property, w, time);
    XEvent event;
    auto notified = [&](XEvent& e) {
      return e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.selection == selection;
    };
    if (!WaitFor(Clock::now() + kAnswerTime, event, notified)) return false;
    if (event.xselection.property == None) {
      broke = false;
      return false;
    }
    Atom type = None;
    std::vector<uint8_t> value;
    if (!TakeProperty(type, format, value)) return false;
    SelectionAnswer answer(incr, kLargestTransfer);
    if (answer.First(type, format, std::move(value)) == SelectionAnswer::Step::kWhole) {
      bytes = std::move(answer.Bytes());
      broke = false;
      return true;
    }
    // In increments: each new value is the next one, an empty one the end.
    // The value announcing them was deleted when it was taken, which asks
    // for the first; its own event is stale by now. A quick owner may have
    // put the first piece there already, its event dropped with the stale
    // ones: a value there is taken before any wait.
    DropPropertyEvents();
    auto newValue = [&](XEvent& e) {
      return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == property &&
             e.xproperty.state == PropertyNewValue;
    };
    for (;;) {
      if (!TakeProperty(type, format, value)) {
        // Nothing there yet (or an event whose value was already taken
        // with an earlier one): wait for the next.
        if (!WaitFor(Clock::now() + kAnswerTime, event, newValue)) {
          XDeleteProperty(d, w, property);
          return false;
        }
        continue;
      }
      const SelectionAnswer::Step step = answer.Next(type, format, value);
      if (step == SelectionAnswer::Step::kWhole) {
        bytes = std::move(answer.Bytes());
        broke = false;
        return true;
      }
      if (step == SelectionAnswer::Step::kTooLarge) {
        XDeleteProperty(d, w, property);
        return false;
      }
    }
  }

  std::vector<Atom> Offered() {
    const Window owner = XGetSelectionOwner(d, clipboard);
    if (owner == None || owner == w) return {};
    if (owner == targetsOwner && Clock::now() - targetsAt < kTargetsKept) return offered;
    offered.clear();
    if (owner == brokenOwner && TakenAt() == brokenAt) {
      targetsOwner = owner;
      targetsAt = Clock::now();
      return offered;
    }
    std::vector<uint8_t> bytes;
    int format = 0;
    if (Read(clipboard, targets, lastTime, bytes, format))
      for (SelectionAtom atom : AtomsOfValue(format, bytes.data(), bytes.size())) offered.push_back(Atom(atom));
    targetsOwner = owner;
    targetsAt = Clock::now();
    return offered;
  }

  // When the other program says it took the clipboard (0: it does not say).
  long TakenAt() {
    std::vector<uint8_t> bytes;
    int format = 0;
    if (!Read(clipboard, timestamp, lastTime, bytes, format)) return 0;
    return TimestampOfValue(format, bytes.data(), bytes.size());
  }

  // The kinds this program reads, best first, with their reading into a DIB.
  struct Reader {
    Atom target;
    std::function<bool(const std::vector<uint8_t>&, std::vector<uint8_t>&)> toDib;
  };
  std::vector<Reader> Readers() {
    std::vector<Reader> readers;
    // A BMP whose DIB the program's clipboard reads goes as it is; the other
    // kinds of BMP (run-length, bit fields, 16 and 32 bits, OS/2 headers)
    // are read by the program's BMP reader.
    std::function<bool(const std::vector<uint8_t>&, std::vector<uint8_t>&)> bmpReader;
    for (const DesktopPictureCodec& codec : DesktopPictureCodecs())
      if (codec.toDib && codec.mimeType == "image/bmp") bmpReader = codec.toDib;
    auto readBmp = [bmpReader](const std::vector<uint8_t>& file, std::vector<uint8_t>& dib) {
      if (BmpFileToDib(file, dib) && IsPlainDib(dib)) return true;
      return bmpReader && bmpReader(file, dib);
    };
    for (const char* name : kBmpTypes) readers.push_back({Intern(name), readBmp});
    for (const char* name : {"image/tiff", "image/jpeg"})
      for (const DesktopPictureCodec& codec : DesktopPictureCodecs())
        if (codec.toDib && codec.mimeType == name) readers.push_back({Intern(name), codec.toDib});
    readers.push_back({png, PngToDib});
    return readers;
  }

  std::vector<UINT> Formats() {
    if (OwnsClipboard()) return {};
    const std::vector<Atom> kinds = Offered();
    for (const Reader& reader : Readers())
      if (std::find(kinds.begin(), kinds.end(), reader.target) != kinds.end()) return {CF_DIB};
    return {};
  }

  // Another program's picture as a DIB; null when none of its kinds reads.
  // A transfer that broke off says so (ERROR_TIMEOUT), once: the offer is
  // not asked for again.
  static HANDLE DibBlock(const std::vector<uint8_t>& dib) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, dib.size());
    void* to = block != nullptr ? GlobalLock(block) : nullptr;
    if (to == nullptr) {
      if (block != nullptr) GlobalFree(block);
      return nullptr;
    }
    std::memcpy(to, dib.data(), dib.size());
    GlobalUnlock(block);
    return block;
  }

  HANDLE ReadDib(UINT format) {
    if (format != CF_DIB || OwnsClipboard()) return nullptr;
    const std::vector<Atom> kinds = Offered();
    const Window owner = XGetSelectionOwner(d, clipboard);
    if (owner != None && owner == lastOwner && Clock::now() - lastAt < kPictureKept && !lastDib.empty() &&
        std::find(kinds.begin(), kinds.end(), lastTarget) != kinds.end())
      return DibBlock(lastDib);
    bool broken = false;
    for (const Reader& reader : Readers()) {
      if (std::find(kinds.begin(), kinds.end(), reader.target) == kinds.end()) continue;
      std::vector<uint8_t> raw, dib;
      int unit = 0;
      if (!Read(clipboard, reader.target, lastTime, raw, unit) || unit != 8) {
        broken = broken || broke;
        continue;
      }
      if (reader.target == lastTarget && raw == lastRaw) {
        dib = lastDib;
      } else if (!reader.toDib(raw, dib)) {
        continue;
      }
      lastTarget = reader.target;
      lastRaw = std::move(raw);
      lastDib = std::move(dib);
      lastOwner = owner;
      lastAt = Clock::now();
      return DibBlock(lastDib);
    }
    if (broken) {
      brokenOwner = XGetSelectionOwner(d, clipboard);
      brokenAt = TakenAt();
      targetsOwner = 0;
      SetLastError(ERROR_TIMEOUT);
    }
    return nullptr;
  }

  void Claim() {
    XSetSelectionOwner(d, clipboard, w, lastTime);
    owned = XGetSelectionOwner(d, clipboard) == w;
    ownedAt = lastTime;
    targetsOwner = 0;
    XFlush(d);
  }

  // The clipboard manager, when one runs, takes every kind now.
  void HandOver() {
    if (!OwnsClipboard()) return;
    const Window keeper = XGetSelectionOwner(d, manager);
    if (keeper == None) return;
    std::vector<long> kinds;
    for (Atom kind : OfferedKinds())
      if (kind != targets && kind != timestamp) kinds.push_back(long(kind));
    if (kinds.empty()) return;
    const Atom list = Intern("LUMI_SAVE_TARGETS");
    Put(w, list, XA_ATOM, 32, kinds.data(), kinds.size());
    XConvertSelection(d, manager, saveTargets, list, w, lastTime);
    XEvent event;
    const auto deadline = Clock::now() + kHandOverTime;
    WaitFor(deadline, event, [&](XEvent& e) {
      return e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.selection == manager;
    });
    // Increments still going are finished while the time lasts.
    while (!outgoing.empty() && Clock::now() < deadline)
      WaitFor(std::min(deadline, Clock::now() + std::chrono::milliseconds(50)), event, [](XEvent&) { return false; });
  }

  bool HandleEvent(XEvent& event) {
    switch (event.type) {
      case SelectionRequest: Answer(event.xselectionrequest); return true;
      case SelectionClear:
        if (held.selection != 0 && event.xselectionclear.selection == held.selection) {
          held = Held{};
          return true;
        }
        if (event.xselectionclear.selection != clipboard) return false;
        // Another program took the clipboard.
        owned = false;
        ClipboardTakenByDesktop();
        return true;
      case PropertyNotify:
        if (event.xproperty.window != w) return NextPiece(event.xproperty);
        return false;
      default: return false;
    }
  }
};

X11Selections::X11Selections(Display* display, Window window) : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.d = display;
  s.w = window;
  s.clipboard = s.Intern("CLIPBOARD");
  s.targets = s.Intern("TARGETS");
  s.timestamp = s.Intern("TIMESTAMP");
  s.incr = s.Intern("INCR");
  s.manager = s.Intern("CLIPBOARD_MANAGER");
  s.saveTargets = s.Intern("SAVE_TARGETS");
  s.property = s.Intern("LUMI_SELECTION");
  s.bmp = s.Intern("image/bmp");
  s.png = s.Intern("image/png");
  const long largest = std::max(XExtendedMaxRequestSize(display), XMaxRequestSize(display));
  s.piece = std::min(kLargestPiece, size_t(std::max(largest, 4096L)) * 4 / 2);
  DesktopClipboard desktop;
  State* state = &s;
  desktop.claim = [state] { state->Claim(); };
  desktop.formats = [state] { return state->Formats(); };
  desktop.read = [state](UINT format) { return state->ReadDib(format); };
  desktop.handOver = [state] { state->HandOver(); };
  SetDesktopClipboard(desktop);
}

X11Selections::~X11Selections() { SetDesktopClipboard({}); }

bool X11Selections::Offer(Atom selection, Time time, std::vector<Atom> kinds, MakeBytes make) {
  State& s = *s_;
  XSetSelectionOwner(s.d, selection, s.w, time);
  if (XGetSelectionOwner(s.d, selection) != s.w) return false;
  s.held = State::Held{selection, time, std::move(kinds), std::move(make)};
  XFlush(s.d);
  return true;
}

void X11Selections::Withdraw(Atom selection) {
  State& s = *s_;
  if (s.held.selection != selection) return;
  if (XGetSelectionOwner(s.d, selection) == s.w) XSetSelectionOwner(s.d, selection, None, s.held.since);
  s.held = State::Held{};
  XFlush(s.d);
}

bool X11Selections::WaitFor(std::chrono::milliseconds limit, XEvent& event, const std::function<bool(XEvent&)>& wanted) {
  return s_->WaitFor(Clock::now() + limit, event, wanted);
}

Time X11Selections::ServerTime() {
  State& s = *s_;
  const Atom stamp = s.Intern("LUMI_TIMESTAMP");
  XChangeProperty(s.d, s.w, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XEvent event;
  if (s.WaitFor(Clock::now() + kAnswerTime, event, [&](XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == s.w && e.xproperty.atom == stamp;
      })) {
    NoteTime(event.xproperty.time);
    return event.xproperty.time;
  }
  return s.lastTime;
}

bool X11Selections::Handle(XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease: NoteTime(event.xkey.time); return false;
    case ButtonPress:
    case ButtonRelease: NoteTime(event.xbutton.time); return false;
    case MotionNotify: NoteTime(event.xmotion.time); return false;
    case PropertyNotify: NoteTime(event.xproperty.time); break;
    default: break;
  }
  return s_->HandleEvent(event);
}

void X11Selections::NoteTime(Time time) {
  if (time != CurrentTime) s_->lastTime = time;
}

bool X11Selections::Read(Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes, int& format) {
  return s_->Read(selection, target, time, bytes, format);
}

Atom X11Selections::Intern(const char* name) const { return s_->Intern(name); }
