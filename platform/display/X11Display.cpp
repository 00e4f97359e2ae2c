#include "platform/display/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/ScreenDamage.h"
#include "platform/display/X11DragDrop.h"
#include "platform/display/X11DragSource.h"
#include "platform/display/X11Selections.h"
#include "platform/display/X11Keys.h"
#include "platform/display/XdndAtoms.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/CodePage.h"
#include "platform/user/Cursor.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageInput.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"

namespace {

constexpr int kOpenAttempts = 5;

// X errors while shared memory is attached mean the server cannot share it
// (a display on another machine); they are caught here instead of ending the
// program.
bool gShmFailed = false;
int CatchShmError(Display*, XErrorEvent*) {
  gShmFailed = true;
  return 0;
}

// Where one colour channel of a true-colour pixel lies.
struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(unsigned long mask) {
    if (mask == 0) return;
    while (!(mask & 1)) { mask >>= 1; ++shift; }
    while (mask & 1) { mask >>= 1; ++bits; }
  }
  unsigned long Place(uint32_t value8) const {
    const unsigned long v = bits >= 8 ? (unsigned long)value8 << (bits - 8) : value8 >> (8 - bits);
    return v << shift;
  }
};

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace

struct X11Display::State {
  Display* display = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Window window = 0;
  GC gc = nullptr;
  Atom deleteWindow = 0, wmProtocols = 0, netWmName = 0, utf8String = 0;
  XIM im = nullptr;
  XIC ic = nullptr;

  // The image the pixels go through: whole-screen sized, in shared memory
  // where the server takes it.
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  std::vector<char> buffer;  // the image's pixels without shared memory
  bool directCopy = false;   // the image's pixels are laid out as the screen's
  Channel red{0}, green{0}, blue{0};

  ScreenDamage damage;
  std::vector<RECT> exposed;
  int64_t rectanglesSent = 0;
  bool resizePending = false;
  // The X focus came or went: applied by the caller once the events are
  // taken (activation runs window procedures, which may run a modal loop that
  // must take the display's events itself).
  std::deque<bool> activations;
  int resizeWidth = 0, resizeHeight = 0;

  HWND frame = nullptr;
  std::string title;  // as set on the X window, Windows-1252
  // The window is mapped at the first Present, so that a program that ends
  // before it shows anything never appears. It iconifies with the frame.
  bool mapped = false;
  bool iconified = false;
  Atom netActiveWindow = 0;
  struct Pressed {
    int vk;
    bool extended;
  };
  std::map<unsigned, Pressed> pressed;  // by X key code
  bool capsLock = false;  // the toggle as the program has been told it
  // The program's cursors as X cursors, and the one the window shows.
  std::map<HCURSOR, Cursor> cursors;
  HCURSOR shownCursor = nullptr;
  bool cursorHidden = false;
  Cursor invisible = 0;
  // The desktop's clipboard, files dropped from other programs and drags
  // carried out to them.
  std::unique_ptr<X11Selections> selections;
  std::unique_ptr<X11DragDrop> drops;
  std::unique_ptr<X11DragSource> dragOut;

  ~State() {
    dragOut.reset();
    drops.reset();
    selections.reset();
    for (const auto& [handle, cursor] : cursors) XFreeCursor(display, cursor);
    if (invisible) XFreeCursor(display, invisible);
    DropImage();
    if (ic) XDestroyIC(ic);
    if (im) XCloseIM(im);
    if (gc) XFreeGC(display, gc);
    if (window) XDestroyWindow(display, window);
    if (display) XCloseDisplay(display);
  }

  void DropImage() {
    if (image == nullptr) return;
    if (shared) {
      XShmDetach(display, &shm);
      XSync(display, False);
      shmdt(shm.shmaddr);
    }
    image->data = nullptr;  // the pixels are ours, not Xlib's
    XDestroyImage(image);
    image = nullptr;
    shared = false;
    buffer.clear();
  }

  bool MakeSharedImage(int width, int height) {
    if (!XShmQueryExtension(display)) return false;
    image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(width),
                            unsigned(height));
    if (image == nullptr) return false;
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    bool attached = false;
    if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
      gShmFailed = false;
      XSync(display, False);
      auto previous = XSetErrorHandler(CatchShmError);
      attached = XShmAttach(display, &shm) && (XSync(display, False), !gShmFailed);
      XSetErrorHandler(previous);
    }
    // Marked for removal now, it goes when both sides have let go of it.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
      if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shared = true;
    return true;
  }

  bool MakeImage(int width, int height) {
    DropImage();
    if (!MakeSharedImage(width, height)) {
      image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                           unsigned(height), 32, 0);
      if (image == nullptr) return false;
      buffer.assign(size_t(image->bytes_per_line) * size_t(height), 0);
      image->data = buffer.data();
    }
    directCopy = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                 image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                 image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    red = Channel(image->red_mask);
    green = Channel(image->green_mask);
    blue = Channel(image->blue_mask);
    damage.Reset();
    return true;
  }

  // The surface's pixels converted into an image laid out otherwise (one
  // laid out as the surface takes them from the damage).
  void ConvertIntoImage(const Bitmap& surface, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      const uint32_t* from = surface.Row(y) + r.left;
      for (int x = r.left; x < r.right; ++x, ++from) {
        const uint32_t p = *from;
        XPutPixel(image, x, y, red.Place((p >> 16) & 0xFF) | green.Place((p >> 8) & 0xFF) | blue.Place(p & 0xFF));
      }
    }
  }

  void Send(const RECT& r) {
    const unsigned w = unsigned(r.right - r.left), h = unsigned(r.bottom - r.top);
    if (shared)
      XShmPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, w, h, False);
    else
      XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, w, h);
    ++rectanglesSent;
  }

  HWND Frame() const {
    if (frame != nullptr && IsWindow(frame)) return frame;
    // Without a frame named, the first visible top-level window nobody owns.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
      if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == nullptr) return w;
    return nullptr;
  }

  void SetTitle(const std::string& text) {
    title = text;
    const std::string utf8 = ProgramTextToUtf8(text);
    XChangeProperty(display, window, netWmName, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    Xutf8SetWMProperties(display, window, utf8.c_str(), utf8.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
  }

  // The frame minimised is the window iconified; restored, the window is
  // shown again and raised.
  void FollowFrameState() {
    const HWND f = Frame();
    const bool iconic = f != nullptr && IsIconic(f);
    if (iconic == iconified) return;
    iconified = iconic;
    if (iconic)
      XIconifyWindow(display, window, DefaultScreen(display));
    else
      XMapRaised(display, window);
  }

  void Raise() {
    XMapRaised(display, window);
    // A window manager decides who is in front; it is asked.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // a request from an application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
  }

  // An X cursor of the same picture: the system shapes from the cursor
  // font, the program's own from their bitmaps (inverted pixels show black).
  Cursor MakeCursor(HCURSOR handle) {
    CursorPicture picture;
    if (GetCursorPicture(handle, picture)) {
      const int w = picture.width, h = picture.height, rowBytes = (w + 7) / 8;
      std::vector<char> source(size_t(rowBytes) * size_t(h)), mask(source.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t p = picture.pixels[size_t(y) * size_t(w) + size_t(x)];
          const char bit = char(1 << (x % 8));  // X bitmaps: least significant bit first
          const size_t at = size_t(y) * size_t(rowBytes) + size_t(x / 8);
          if (p != 2) mask[at] |= bit;
          if (p == 0 || p == 3) source[at] |= bit;
        }
      Pixmap sourceMap = XCreateBitmapFromData(display, window, source.data(), unsigned(w), unsigned(h));
      Pixmap maskMap = XCreateBitmapFromData(display, window, mask.data(), unsigned(w), unsigned(h));
      XColor black{}, white{};
      white.red = white.green = white.blue = 0xFFFF;
      black.flags = white.flags = DoRed | DoGreen | DoBlue;
      Cursor made = XCreatePixmapCursor(display, sourceMap, maskMap, &black, &white,
                                        unsigned(std::clamp(picture.hotX, 0, w - 1)),
                                        unsigned(std::clamp(picture.hotY, 0, h - 1)));
      XFreePixmap(display, sourceMap);
      XFreePixmap(display, maskMap);
      return made;
    }
    const std::string name = CursorShapeName(handle);
    unsigned shape = XC_left_ptr;
    if (name == "wait" || name == "appstarting") shape = XC_watch;
    else if (name == "ibeam") shape = XC_xterm;
    else if (name == "cross") shape = XC_crosshair;
    else if (name == "uparrow") shape = XC_sb_up_arrow;
    else if (name == "sizewe") shape = XC_sb_h_double_arrow;
    else if (name == "sizens") shape = XC_sb_v_double_arrow;
    else if (name == "sizeall" || name == "size") shape = XC_fleur;
    else if (name == "sizenwse") shape = XC_bottom_right_corner;
    else if (name == "sizenesw") shape = XC_bottom_left_corner;
    else if (name == "no") shape = XC_circle;
    return XCreateFontCursor(display, shape);
  }

  // The window shows the cursor the program shows.
  void FollowCursor() {
    const HCURSOR handle = GetCursor();
    const bool hidden = handle == nullptr || GetCursorDisplayCount() < 0;
    if (handle == shownCursor && hidden == cursorHidden) return;
    shownCursor = handle;
    cursorHidden = hidden;
    if (hidden) {
      if (!invisible) {
        const char empty[1] = {0};
        Pixmap blank = XCreateBitmapFromData(display, window, empty, 1, 1);
        XColor none{};
        invisible = XCreatePixmapCursor(display, blank, blank, &none, &none, 0, 0);
        XFreePixmap(display, blank);
      }
      XDefineCursor(display, window, invisible);
      return;
    }
    auto found = cursors.find(handle);
    if (found == cursors.end()) found = cursors.emplace(handle, MakeCursor(handle)).first;
    XDefineCursor(display, window, found->second);
  }

  void FollowFrameTitle() {
    const HWND f = Frame();
    if (f == nullptr) return;
    char text[256] = {};
    GetWindowText(f, text, int(sizeof text));
    if (text != title) SetTitle(text);
  }

  // --- input ---

  void MoveTo(int x, int y) {
    x = std::clamp(x, 0, VirtualScreen::Width() - 1);
    y = std::clamp(y, 0, VirtualScreen::Height() - 1);
    POINT now;
    GetCursorPos(&now);
    if (now.x != x || now.y != y) InjectMouseMove(x, y);
  }

  // The pointer at a point of the window (and of the root window): while a
  // drag of the program is over another program's window, off the screen.
  void PointerTo(int x, int y, int rootX, int rootY) {
    POINT outside;
    if (dragOut && dragOut->OffScreenPoint(rootX, rootY, outside)) {
      POINT now;
      GetCursorPos(&now);
      if (now.x != outside.x || now.y != outside.y) InjectMouseMove(outside.x, outside.y);
      return;
    }
    MoveTo(x, y);
  }

  void QueueCharacter(unsigned char c) {
    const HWND target = GetFocus();
    if (target == nullptr) return;
    POINT cursor;
    GetCursorPos(&cursor);
    QueueInputMessage({target, WM_CHAR, WPARAM(c), 1, GetTickCount(), cursor});
  }

  void Press(unsigned keycode, int vk, bool extended) {
    if (vk == VK_CAPITAL && !pressed.contains(keycode)) capsLock = !capsLock;
    InjectKey(vk, true, extended);
    pressed[keycode] = {vk, extended};
  }

  void OnKeyPress(XKeyEvent& event) {
    char bytes[64];
    KeySym symbol = NoSymbol;
    std::string text;
    if (ic != nullptr) {
      Status status = 0;
      const int n = Xutf8LookupString(ic, &event, bytes, int(sizeof bytes), &symbol, &status);
      if (status == XLookupChars || status == XLookupBoth) text.assign(bytes, size_t(std::max(n, 0)));
      if (status != XLookupKeySym && status != XLookupBoth) symbol = NoSymbol;
    } else {
      const int n = XLookupString(&event, bytes, int(sizeof bytes), &symbol, nullptr);
      text = Latin1ToUtf8(std::string_view(bytes, size_t(std::max(n, 0))));
    }
    // Outside a UTF-8 locale the input method gives only ASCII text.
    if (text.empty() && (event.state & ControlMask) == 0) text = Utf8OfKeysym(uint32_t(symbol));
    const KeySym base = XLookupKeysym(&event, 0);
    X11Key key = KeyOfKeysym(uint32_t(symbol));
    if (key.virtualKey == 0) key = KeyOfKeysym(uint32_t(base));
    if (key.virtualKey != 0) {
      Press(event.keycode, key.virtualKey, key.extended);
      return;
    }
    // With Ctrl or Alt held the key counts, not the character (accelerators,
    // menu letters): the US key of the character it types alone.
    if (event.state & (ControlMask | Mod1Mask)) {
      if (base >= 0x20 && base < 0x100) {
        const X11Key plain = KeyOfCharacter((unsigned char)(base));
        if (plain.virtualKey != 0) Press(event.keycode, plain.virtualKey, false);
      }
      return;
    }
    // The program's code page is UTF-8: typed text arrives as it is.
    const std::string& typed = text;
    if (typed.size() == 1) {
      const unsigned char c = (unsigned char)typed[0];
      const X11Key us = KeyOfCharacter(c);
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      const bool shift = ((event.state & ShiftMask) != 0) != (letter && capsLock);
      if (us.virtualKey != 0 && us.shift == shift) {
        Press(event.keycode, us.virtualKey, false);
      } else {
        Press(event.keycode, kUnnamedCharacterKey, false);
        QueueCharacter(c);
      }
      return;
    }
    // One character of several bytes comes with a key of its own, as one
    // that has a key of its own does; composed text or an input method
    // brings characters without a key.
    if (!typed.empty() && CharacterLength(typed, 0) == typed.size()) Press(event.keycode, kUnnamedCharacterKey, false);
    for (char c : typed) QueueCharacter((unsigned char)c);
  }

  void OnKeyRelease(const XKeyEvent& event) {
    auto it = pressed.find(event.keycode);
    if (it == pressed.end()) return;
    const Pressed key = it->second;
    pressed.erase(it);
    InjectKey(key.vk, false, key.extended);
  }

  void ReleaseKeys() {
    const auto keys = pressed;
    pressed.clear();
    for (const auto& [code, key] : keys) InjectKey(key.vk, false, key.extended);
  }

  void CloseRequest() {
    const HWND f = Frame();
    if (f != nullptr && IsWindowEnabled(f)) PostMessage(f, WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  // The X window took a new size: the screen takes it too, as a change of
  // display size; maximized windows fill it again and everything repaints.
  void Resize(int width, int height) {
    width = std::clamp(width, 1, VirtualScreen::kMaxWidth);
    height = std::clamp(height, 1, VirtualScreen::kMaxHeight);
    if (width == VirtualScreen::Width() && height == VirtualScreen::Height()) return;
    if (!VirtualScreen::Configure(width, height, VirtualScreen::BitsPixel())) return;
    DropImage();  // made again at the next Present
    damage.Reset();
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
      if (IsZoomed(w)) ShowWindow(w, SW_SHOWMAXIMIZED);
    ExposeScreenRegion(RegionData(0, 0, width, height));
  }

  // Answers true for input.
  bool Handle(XEvent& event) {
    if (selections && selections->Handle(event)) return false;
    if (dragOut && dragOut->Handle(event)) return false;
    if (drops && drops->Handle(event)) return true;
    switch (event.type) {
      case Expose:
        exposed.push_back({event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                           event.xexpose.y + event.xexpose.height});
        return false;
      case MapNotify:
      case UnmapNotify: {
        // The window manager iconified the window or showed it again: the
        // frame follows.
        const HWND f = Frame();
        if (f == nullptr) return false;
        const bool iconic = event.type == UnmapNotify;
        if (iconic == iconified) return false;
        iconified = iconic;
        if (iconic != (IsIconic(f) != FALSE))
          PostMessage(f, WM_SYSCOMMAND, iconic ? SC_MINIMIZE : SC_RESTORE, 0);
        return true;
      }
      case ConfigureNotify:
        resizePending = true;
        resizeWidth = event.xconfigure.width;
        resizeHeight = event.xconfigure.height;
        return false;
      case MotionNotify: {
        // Only the last of a run of moves counts.
        if (XEventsQueued(display, QueuedAlready) > 0) {
          XEvent next;
          XPeekEvent(display, &next);
          if (next.type == MotionNotify) return false;
        }
        PointerTo(event.xmotion.x, event.xmotion.y, event.xmotion.x_root, event.xmotion.y_root);
        return true;
      }
      case LeaveNotify: {
        // The pointer went outside the screen (a window of another program
        // above this one counts as outside too); it comes back with its next
        // move. Crossings of a grab and of the pointer held down (a drag
        // goes on with its moves) are not the pointer going.
        const XCrossingEvent& crossing = event.xcrossing;
        if (crossing.mode != NotifyNormal || crossing.detail == NotifyInferior ||
            (crossing.state & (Button1Mask | Button3Mask)) != 0)
          return false;
        int x = crossing.x, y = crossing.y;
        if (x >= 0 && y >= 0 && x < VirtualScreen::Width() && y < VirtualScreen::Height()) x = y = -1;
        InjectMouseLeave(x, y);
        return true;
      }
      case ButtonPress:
      case ButtonRelease: {
        const unsigned button = event.xbutton.button;
        if (button != Button1 && button != Button3) return false;
        PointerTo(event.xbutton.x, event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root);
        InjectMouseButton(button == Button1 ? VK_LBUTTON : VK_RBUTTON, event.type == ButtonPress);
        return true;
      }
      case KeyPress:
        OnKeyPress(event.xkey);
        return true;
      case KeyRelease:
        OnKeyRelease(event.xkey);
        return true;
      case FocusIn:
      case FocusOut:
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyInferior)
          return false;
        if (event.type == FocusOut) ReleaseKeys();
        if (ic != nullptr) (event.type == FocusIn ? XSetICFocus : XUnsetICFocus)(ic);
        activations.push_back(event.type == FocusIn);
        return true;
      case ClientMessage:
        if (event.xclient.message_type == wmProtocols && Atom(event.xclient.data.l[0]) == deleteWindow) {
          CloseRequest();
          return true;
        }
        return false;
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        return false;
      default: return false;
    }
  }
};

namespace {

// The server went away (stopped, or the connection broke). Instead of the
// process ending where it stands, with the program's objects still in use,
// the program is asked to quit: it unwinds its dialogs and shuts down in
// order. The connection answers nothing more.
void ConnectionLost(Display*, void*) { PostQuitMessage(0); }

// Xlib's own handler ends the process; this one only says what happened and
// leaves the rest to ConnectionLost.
int ReportConnectionLost(Display*) {
  std::fprintf(stderr, "Lumicrafter: the connection to the display was lost; the program quits.\n");
  return 0;
}

}  // namespace

std::unique_ptr<X11Display> X11Display::Open(const char* displayName) {
  auto s = std::make_unique<State>();
  // A server that has just started, or is resetting after its last client
  // left, refuses connections for a moment.
  for (int attempt = 0; attempt < kOpenAttempts && s->display == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s->display = XOpenDisplay(displayName);
  }
  if (s->display == nullptr) return nullptr;
  Display* d = s->display;
  XSetIOErrorHandler(ReportConnectionLost);
  XSetIOErrorExitHandler(d, ConnectionLost, nullptr);
  const int screen = DefaultScreen(d);
  s->visual = DefaultVisual(d, screen);
  s->depth = DefaultDepth(d, screen);
  if (s->visual->c_class != TrueColor) return nullptr;
  const int width = VirtualScreen::Width(), height = VirtualScreen::Height();

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                          PropertyChangeMask;
  s->window = XCreateWindow(d, RootWindow(d, screen), 0, 0, unsigned(width), unsigned(height), 0, s->depth,
                            InputOutput, s->visual, CWBackPixmap | CWEventMask, &attributes);
  s->gc = XCreateGC(d, s->window, 0, nullptr);
  s->wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
  s->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  s->netWmName = XInternAtom(d, "_NET_WM_NAME", False);
  s->utf8String = XInternAtom(d, "UTF8_STRING", False);
  s->netActiveWindow = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  XSetWMProtocols(d, s->window, &s->deleteWindow, 1);
  XClassHint hint{const_cast<char*>("lumicrafter"), const_cast<char*>("Lumicrafter")};
  XSetClassHint(d, s->window, &hint);
  s->SetTitle("Lumicrafter");
  // A held key repeats as presses alone, without a release in between.
  XkbSetDetectableAutoRepeat(d, True, nullptr);
  XSetLocaleModifiers("");
  s->im = XOpenIM(d, nullptr, nullptr, nullptr);
  if (s->im != nullptr)
    s->ic = XCreateIC(s->im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, s->window,
                      XNFocusWindow, s->window, nullptr);
  if (!s->MakeImage(width, height)) return nullptr;
  s->selections = std::make_unique<X11Selections>(d, s->window);
  const XdndAtoms xdnd(d);
  s->drops = std::make_unique<X11DragDrop>(d, s->window, *s->selections, xdnd);
  s->dragOut = std::make_unique<X11DragSource>(d, s->window, *s->selections, xdnd);
  XFlush(d);
  // The desktop shows where no window is.
  ExposeScreenRegion(RegionData(0, 0, width, height));
  return std::unique_ptr<X11Display>(new X11Display(std::move(s)));
}

X11Display::X11Display(std::unique_ptr<State> state) : s_(std::move(state)) {}
X11Display::~X11Display() = default;

int X11Display::Present() {
  State& s = *s_;
  if (!s.mapped) {
    s.mapped = true;
    XMapWindow(s.display, s.window);
  }
  s.FollowFrameState();
  Bitmap& surface = VirtualScreen::Surface();
  if (s.image == nullptr || surface.Width() != s.image->width || surface.Height() != s.image->height) {
    // The program set another screen size: the window follows.
    if (!s.MakeImage(surface.Width(), surface.Height())) return 0;
    XResizeWindow(s.display, s.window, unsigned(surface.Width()), unsigned(surface.Height()));
  }
  // An image laid out as the surface is itself the copy of what was sent:
  // the damage compares with it and brings the changed pixels into it, and
  // after that it holds the whole surface. Each band goes to the server as
  // soon as it is there, so that the server takes it in while the next is
  // copied.
  std::vector<RECT> rects;
  if (s.directCopy) {
    rects = s.damage.Collect(surface, reinterpret_cast<uint32_t*>(s.image->data), size_t(s.image->bytes_per_line) / 4,
                             [&](const RECT& piece) {
                               s.Send(piece);
                               XFlush(s.display);
                             });
  } else {
    rects = s.damage.Collect(surface);
    for (const RECT& r : rects) {
      s.ConvertIntoImage(surface, r);
      s.Send(r);
    }
  }
  const size_t changed = rects.size();
  std::vector<RECT> exposed;
  for (const RECT& e : s.exposed) {
    const RECT r{std::max<LONG>(e.left, 0), std::max<LONG>(e.top, 0), std::min<LONG>(e.right, surface.Width()),
                 std::min<LONG>(e.bottom, surface.Height())};
    if (r.left < r.right && r.top < r.bottom) exposed.push_back(r);
  }
  s.exposed.clear();
  for (const RECT& r : exposed) {
    if (!s.directCopy) s.ConvertIntoImage(surface, r);
    s.Send(r);
  }
  s.FollowFrameTitle();
  s.FollowCursor();
  // Shared pixels are written again only once the server has read them; and
  // what was sent is on the screen before the program goes on.
  if (changed + exposed.size() > 0)
    XSync(s.display, False);
  else
    XFlush(s.display);
  return int(changed + exposed.size());
}

bool X11Display::ProcessEvents() {
  State& s = *s_;
  bool input = false;
  while (XPending(s.display) > 0) {
    XEvent event;
    XNextEvent(s.display, &event);
    if (XFilterEvent(&event, None)) continue;
    input = s.Handle(event) || input;
  }
  if (s.resizePending) {
    s.resizePending = false;
    s.Resize(s.resizeWidth, s.resizeHeight);
  }
  return input;
}

std::optional<bool> X11Display::TakeActivation() {
  if (s_->activations.empty()) return std::nullopt;
  const bool active = s_->activations.front();
  s_->activations.pop_front();
  return active;
}

bool X11Display::HasQueuedEvents() const { return XEventsQueued(s_->display, QueuedAlready) > 0; }
int X11Display::ConnectionFd() const { return ConnectionNumber(s_->display); }
void X11Display::SetFrame(HWND frame) { s_->frame = frame; }
void X11Display::Raise() {
  if (s_->mapped) s_->Raise();
}
bool X11Display::UsesSharedMemory() const { return s_->shared; }
unsigned long X11Display::WindowId() const { return s_->window; }
int64_t X11Display::RectanglesSent() const { return s_->rectanglesSent; }
