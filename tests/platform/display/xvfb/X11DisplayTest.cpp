// The virtual screen in a window of a virtual X server: what is sent when the
// screen changes, and what the window's events become.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/display/Display.h"
#include "platform/display/X11Display.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/ResourceContainer.h"
#include "platform/user/Cursor.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "tests/platform/display/xvfb/XvfbServer.h"
#include "tests/platform/kernel/TempDrive.h"

// Xlib last: its macros must not meet the platform's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

// Every message goes to the default procedure, so the tests see default handling plus whatever
// they read from the queue themselves.
LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Writes straight into the screen's surface and reports the area to nobody, so Present has to find
// the change itself. Right and bottom are exclusive: {100, 50, 110, 60} fills columns 100 to 109
// and rows 50 to 59. Nothing is clipped here, so the rectangle must lie inside the screen.
void Paint(const RECT& r, uint32_t value) {
  Bitmap& s = VirtualScreen::Surface();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) s.Row(y)[x] = value;
}

// Tests that call Start get a server, an X11Display opened on it directly and a second connection,
// peer_, to check it from outside. Settle, Tool, ServerPixel and the members below need that call
// first. Tests that go through StartDisplay instead leave those members null and use the fixture
// for its TearDown.
class DisplayWindow : public testing::Test {
 protected:
  // A skip or failed assertion in here returns from Start alone, so each caller tests IsSkipped()
  // and HasFatalFailure() before it goes on.
  void Start(const std::string& serverArguments = "") {
    if (!ToolsPresent()) GTEST_SKIP() << "xdotool or ImageMagick is missing (see devtools/packages.txt)";
    server_ = std::make_unique<XvfbServer>(serverArguments);
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    // Windows, queued messages and held keys are state of the whole process; without these resets
    // an earlier test's leftovers would reach this one.
    ResetWindowSystem();
    ClearMessageQueue();
    ResetInputState();
    // Input comes from a separate process in real time, so the clock must run by itself.
    UseVirtualClock(false);
    ASSERT_TRUE(VirtualScreen::Configure(640, 480));
    WNDCLASS cls{};
    cls.lpfnWndProc = PlainProc;
    cls.lpszClassName = "DisplayTest";
    RegisterClass(&cls);
    // The server may not accept connections yet, so up to 50 attempts are made with 20 ms between
    // them, about a second of sleeping at most.
    for (int attempt = 0; attempt < 50 && peer_ == nullptr; ++attempt) {
      peer_ = XOpenDisplay(server_->Name().c_str());
      if (peer_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (peer_ == nullptr) GTEST_SKIP() << "the virtual X server takes no connection";
    display_ = X11Display::Open(server_->Name().c_str());
    ASSERT_TRUE(display_);
    id_ = display_->WindowId();
    // The window gets its events and updates from inside the wait, as no other loop serves it. It
    // must be viewable before ServerPixel is used, because XGetImage on an unviewable window is a
    // BadMatch error.
    ASSERT_TRUE(WaitFor([&] {
      XWindowAttributes a;
      display_->ProcessEvents();
      display_->Present();
      return XGetWindowAttributes(peer_, id_, &a) && a.map_state == IsViewable;
    }));
    // The first full picture goes out here, so a test that counts rectangles starts with nothing
    // pending.
    Settle();
  }
  // Runs after a skipped or failed Start as well, when peer_ may still be null. The display closes
  // first, while server_ still runs; the screen size is restored because it outlives the fixture.
  void TearDown() override {
    display_.reset();
    if (peer_) XCloseDisplay(peer_);
    ResetWindowSystem();
    ClearMessageQueue();
    ResetInputState();
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
  }
  // Takes events and presents until two rounds in a row send nothing.
  void Settle() {
    // The wait ends at the third quiet round in a row; a round that sends anything sets the count
    // back to zero.
    int quiet = 0;
    WaitFor([&] {
      display_->ProcessEvents();
      quiet = display_->Present() == 0 ? quiet + 1 : 0;
      return quiet >= 3;
    });
  }
  // Runs xdotool and takes the events it caused; the focus changes among them
  // activate or deactivate the program afterwards, as the display driver does.
  void Tool(const std::string& arguments) {
    // The assertion leaves this helper but not the test, which carries on and is reported as
    // failed.
    ASSERT_EQ(server_->Run("/usr/bin/xdotool " + arguments), 0) << arguments;
    XSync(peer_, False);
    // The events travel over the display's own connection and may arrive after xdotool has ended,
    // so one look is not enough. Five rounds 20 ms apart give them about 100 ms.
    for (int i = 0; i < 5; ++i) {
      display_->ProcessEvents();
      while (const std::optional<bool> active = display_->TakeActivation()) SetApplicationActive(*active);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Reads the pixel back from the server, not from the surface, so it proves that an update
  // arrived. The top byte is masked off, which means the failure value 0xFFFFFFFF can't equal a
  // real pixel and makes a comparison with a colour fail.
  uint32_t ServerPixel(int x, int y) {
    XImage* image = XGetImage(peer_, id_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFFu;
    const uint32_t p = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }
  // The popup has no border and covers the 640 x 480 screen from (0, 0), so its client coordinates
  // equal screen coordinates. It takes the focus so that key messages are addressed to it.
  HWND PopupOverScreen() {
    HWND w = CreateWindow("DisplayTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                          nullptr, nullptr);
    SetFocus(w);
    return w;
  }
  // Key and character messages, translated as the message loop does.
  std::vector<MSG> KeyMessages() {
    std::vector<MSG> out;
    MSG m;
    // The WM_CHAR that TranslateMessage posts lies inside this range too, so a later turn of the
    // same loop collects it. Messages are gathered without being dispatched, and those of other
    // kinds stay queued.
    while (PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      TranslateMessage(&m);
      out.push_back(m);
    }
    return out;
  }

  // Declared before display_, so it is destroyed after it and the server outlasts the connection.
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<X11Display> display_;
  // The test's own connection, separate from the one inside display_: it sees what any other
  // client of the server would see.
  Display* peer_ = nullptr;
  unsigned long id_ = 0;
};

// With and without shared memory between the program and the server.
class DisplayUpdates : public DisplayWindow, public testing::WithParamInterface<bool> {};

// Present returns how many rectangles it sent, and the running total in RectanglesSent must agree
// with it.
TEST_P(DisplayUpdates, AChangeOfOneSmallAreaSendsOnlyThatArea) {
  // The server argument turns the shared memory extension off, which forces the display onto its
  // other way of sending; the check below makes sure the intended way is the one tested.
  Start(GetParam() ? "" : "-extension MIT-SHM");
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(display_->UsesSharedMemory(), GetParam());
  // The display opens on the desktop.
  const uint32_t desktop = PixelFromColorRef(GetSysColor(COLOR_BACKGROUND)) & 0xFFFFFF;
  EXPECT_EQ(ServerPixel(300, 200), desktop);

  const int64_t before = display_->RectanglesSent();
  Paint({100, 50, 110, 60}, 0xC01020);
  EXPECT_EQ(display_->Present(), 1);
  EXPECT_EQ(display_->RectanglesSent() - before, 1);
  EXPECT_EQ(ServerPixel(100, 50), 0xC01020u);
  EXPECT_EQ(ServerPixel(109, 59), 0xC01020u);
  // Column 110 is the first one right of the painted area, so it must still show the desktop.
  EXPECT_EQ(ServerPixel(110, 59), desktop);

  // A 4 x 4 area and a 40 x 80 area in opposite corners must go out as two rectangles; one box
  // around both would cover the whole screen.
  Paint({0, 0, 4, 4}, 0x0000FF);
  Paint({600, 400, 640, 480}, 0x00FF00);
  EXPECT_EQ(display_->Present(), 2);
  EXPECT_EQ(ServerPixel(3, 3), 0x0000FFu);
  EXPECT_EQ(ServerPixel(639, 479), 0x00FF00u);
  // With nothing painted since the last call, nothing may be sent.
  EXPECT_EQ(display_->Present(), 0);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, DisplayUpdates, testing::Values(true, false));

TEST_F(DisplayWindow, MouseMovesAndClicksReachTheWindowUnderThem) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  HWND w = PopupOverScreen();
  Tool("mousemove 100 120");
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 120);
  // Drops what the first move queued, so the loop below meets the messages of the second command.
  ClearMessageQueue();
  Tool("mousemove 30 40 click 1 click 3");
  std::vector<UINT> buttons;
  MSG m;
  // The range begins just above WM_MOUSEMOVE, which keeps the pointer's moves out of the list.
  while (PeekMessage(&m, w, WM_LBUTTONDOWN, 0x0205, PM_REMOVE)) {
    buttons.push_back(m.message);
    EXPECT_EQ(m.lParam, MAKELPARAM(30, 40));
  }
  // X button 1 is the left and button 3 the right, so the right button's press and release are the
  // last two values.
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, 0x0204, 0x0205}));
}

TEST_F(DisplayWindow, TypedTextArrivesInTheProgramsUtf8AndModifiedKeysAsKeys) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  HWND w = PopupOverScreen();
  Tool("mousemove 10 10");
  ClearMessageQueue();
  // A key of its own for e-acute, with the euro sign on its shifted level,
  // and one for a Cyrillic letter Windows-1252 does not have.
  int first = 0, last = 0, perCode = 0;
  // The mapping read next is a table with perCode symbols for each key code, starting at first;
  // that is why code spare is looked up at (spare - first) * perCode.
  XDisplayKeycodes(peer_, &first, &last);
  KeySym* map = XGetKeyboardMapping(peer_, KeyCode(first), last - first + 1, &perCode);
  // The search starts at the highest code and goes down to one whose first symbol is empty, so the
  // keys already in use keep their meaning.
  int spare = last;
  while (spare > first && map[(spare - first) * perCode] != NoSymbol) --spare;
  XFree(map);
  KeySym symbols[2] = {XK_eacute, XK_EuroSign};
  // Two symbols for one key: the first is the plain level, the second the level reached with
  // Shift.
  XChangeKeyboardMapping(peer_, spare, 2, symbols, 1);
  KeySym cyrillic[1] = {XK_Cyrillic_ef};
  XChangeKeyboardMapping(peer_, spare - 1, 1, cyrillic, 1);
  // The new mapping must be in force at the server before xdotool looks up which keys to press.
  XSync(peer_, False);
  Tool("type 'aZ!'");
  Tool("key eacute EuroSign Cyrillic_ef");
  std::string typed;
  for (const MSG& m : KeyMessages()) {
    EXPECT_EQ(m.hwnd, w);
    if (m.message == WM_CHAR) typed += char(m.wParam);
  }
  // Each WM_CHAR carries one byte, so a character outside ASCII takes several: two for e-acute,
  // three for the euro sign and two for the Cyrillic letter. With the three ASCII characters that
  // makes ten messages.
  EXPECT_EQ(typed, "aZ!\xC3\xA9\xE2\x82\xAC\xD1\x84");

  Tool("key ctrl+s");
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const MSG& m : KeyMessages()) keys.push_back({m.message, m.wParam});
  // The keys come up in the order the tool lets them go.
  ASSERT_EQ(keys.size(), 5u);
  // Ctrl with a letter gives the control character made of the letter's low five bits: 'S' is
  // 0x53, and 0x53 & 0x1F is 0x13.
  const std::vector<std::pair<UINT, WPARAM>> downs = {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'S'}, {WM_CHAR, 0x13}};
  EXPECT_EQ(std::vector(keys.begin(), keys.begin() + 3), downs);
  // Sorting makes the check independent of the release order. Both pairs hold the same message, so
  // the key decides, and VK_CONTROL (0x11) comes before 'S' (0x53).
  std::sort(keys.begin() + 3, keys.end());
  EXPECT_EQ(keys[3], std::make_pair(UINT(0x0101), WPARAM(VK_CONTROL)));
  EXPECT_EQ(keys[4], std::make_pair(UINT(0x0101), WPARAM('S')));
}

TEST_F(DisplayWindow, LosingTheFocusReleasesHeldKeysAndDeactivatesTheProgram) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  PopupOverScreen();
  XSetInputFocus(peer_, id_, RevertToParent, CurrentTime);
  XSync(peer_, False);
  // No release is sent here, so Shift is still down at the server when the focus moves away.
  Tool("keydown shift");
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(IsApplicationActive());

  const Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 700, 0, 50, 50, 0, 0, 0);
  XMapWindow(peer_, other);
  XSync(peer_, False);
  // XSetInputFocus on a window that is not yet viewable is a BadMatch error, so the mapping has to
  // take effect first.
  WaitFor([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(peer_, other, &a) && a.map_state == IsViewable;
  });
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XSync(peer_, False);
  // The release happens while the other window has the focus. If the program had not let go of
  // Shift on losing the focus, it would go on seeing the key as held.
  Tool("keyup shift");
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(IsApplicationActive());

  XSetInputFocus(peer_, id_, RevertToParent, CurrentTime);
  XSync(peer_, False);
  // The command does no input; it is there for the rounds in Tool that take the focus event and
  // pass the activation on.
  Tool("sleep 0");
  EXPECT_TRUE(IsApplicationActive());
}

TEST_F(DisplayWindow, ClosingTheWindowIsTheFramesCloseRequestAndTheFrameTitleShows) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  // The title is one byte per character here, with 0xE9 for e-acute; the property read below must
  // hold the same text in UTF-8, where that letter is C3 A9.
  HWND frame = CreateWindow("DisplayTest", "Caf\xE9 1", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                            nullptr, nullptr, nullptr, nullptr);
  display_->SetFrame(frame);
  display_->Present();
  Atom utf8 = XInternAtom(peer_, "UTF8_STRING", False), name = XInternAtom(peer_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* value = nullptr;
  // The length 64 counts 32-bit units, so up to 256 bytes are read, more than enough for the
  // title.
  ASSERT_EQ(XGetWindowProperty(peer_, id_, name, 0, 64, False, utf8, &type, &format, &count, &rest, &value),
            Success);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(value), count), "Caf\xC3\xA9 1");
  XFree(value);

  // Sends the message a window manager sends for a click on the close box: WM_PROTOCOLS with
  // WM_DELETE_WINDOW as its first value. With an empty event mask the server delivers it to the
  // client that created the window.
  auto askToClose = [&] {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id_;
    e.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
    XSendEvent(peer_, id_, False, NoEventMask, &e);
    Tool("sleep 0");
  };
  ClearMessageQueue();
  askToClose();
  MSG m;
  // Closing arrives as a queued WM_SYSCOMMAND, so the frame can still decide what to do about it.
  ASSERT_TRUE(PeekMessage(&m, frame, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, SC_CLOSE);
  // A frame behind a modal dialog is disabled; its close box does nothing.
  EnableWindow(frame, FALSE);
  askToClose();
  EXPECT_FALSE(PeekMessage(&m, frame, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
}

TEST_F(DisplayWindow, ANewWindowSizeIsANewScreenSizeThatMaximizedWindowsFill) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  HWND frame = CreateWindow("DisplayTest", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
  // Maximized before the resize, so the frame has to follow the new screen size by itself.
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  Tool("windowsize " + std::to_string(id_) + " 500 400");
  EXPECT_EQ(VirtualScreen::Width(), 500);
  EXPECT_EQ(VirtualScreen::Height(), 400);
  RECT client{};
  GetClientRect(frame, &client);
  EXPECT_EQ(client.right, 500);
  // Tool takes the resize event but does not call Present, so the new picture is left for Settle
  // to send and can be counted.
  const int64_t before = display_->RectanglesSent();
  Settle();
  EXPECT_GE(display_->RectanglesSent() - before, 1);
  // The last pixel of the new size shows that the update reaches the far corner.
  EXPECT_EQ(ServerPixel(499, 399), VirtualScreen::Surface().Pixel(499, 399));
}

// A shell command run against the server while the test goes on.
class BackgroundCommand {
 public:
  // DISPLAY is exported inside the shell line, so the command reaches this server whatever the
  // test's own environment says. A failed spawn leaves pid_ at 0, which Ended takes as nothing
  // left to wait for.
  BackgroundCommand(const XvfbServer& server, const std::string& command) {
    const std::string line = "export DISPLAY=" + server.Name() + "; " + command;
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
  }
  // Two copies would each wait for, and could kill, the same process.
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;
  // A limit of zero kills a command that is still running, so a test that fails early leaves no
  // shell behind.
  ~BackgroundCommand() { Ended(std::chrono::milliseconds(0)); }
  // Waits for the command to end, for at most the time given; false (and
  // the command stopped) when it was still running.
  bool Ended(std::chrono::milliseconds limit) {
    if (pid_ == 0) return true;
    // With WNOHANG, waitpid gives 0 while the command runs and its pid once it has ended, which
    // also collects it.
    const bool ended = WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, limit);
    if (!ended) {
      kill(pid_, SIGKILL);
      // A killed child still has to be collected, or it would remain as a zombie.
      waitpid(pid_, nullptr, 0);
    }
    // The system may reuse the number once the child is collected; clearing it keeps the
    // destructor from signalling a stranger.
    pid_ = 0;
    return ended;
  }

 private:
  pid_t pid_ = 0;
};

// Types "q" into the program's window once the server shows it; a busy
// machine can take a while to map it.
std::unique_ptr<BackgroundCommand> TypeQOnceTheWindowShows(const XvfbServer& server) {
  // With --sync the search blocks until a visible window of that class exists, and the typing
  // starts 0.2 seconds later.
  return std::make_unique<BackgroundCommand>(
      server, "/usr/bin/xdotool search --sync --onlyvisible --classname lumicrafter >/dev/null; sleep 0.2; "
              "/usr/bin/xdotool mousemove 5 5 type q");
}

// The display is started through StartDisplay and the DISPLAY variable instead of Start. The key
// must wake a GetMessage that is already blocked; if it doesn't, the timer ends the loop after 10
// seconds with typed still false.
TEST_F(DisplayWindow, TheWaitingMessageQueueWakesForTheDisplaysInput) {
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool is missing";
  XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << "Xvfb did not start";
  ResetWindowSystem();
  ClearMessageQueue();
  ResetInputState();
  UseVirtualClock(false);
  ASSERT_TRUE(VirtualScreen::Configure(640, 480));
  WNDCLASS cls{};
  cls.lpfnWndProc = PlainProc;
  cls.lpszClassName = "DisplayTest";
  RegisterClass(&cls);
  setenv("DISPLAY", server.Name().c_str(), 1);
  ASSERT_TRUE(StartDisplay());
  EXPECT_TRUE(DisplayIsShown());
  HWND w = CreateWindow("DisplayTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                        nullptr);
  SetFocus(w);
  // The keys come while GetMessage waits with nothing else to wake it but a
  // far-off timer that ends the test if they never do.
  SetTimer(w, 1, 10000, nullptr);
  const auto typing = TypeQOnceTheWindowShows(server);
  MSG m;
  bool typed = false;
  while (!typed && GetMessage(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER) break;
    TranslateMessage(&m);
    typed = m.message == WM_CHAR && m.wParam == 'q';
    DispatchMessage(&m);
  }
  EXPECT_TRUE(typed);
  // xdotool has finished with the server before it goes.
  EXPECT_TRUE(typing->Ended(std::chrono::seconds(10)));
  // Stopped by hand while the local server is still alive, as that goes at the end of this
  // function.
  StopDisplay();
  EXPECT_FALSE(DisplayIsShown());
}

// Coming back to the front runs a loop of its own until "q" is typed, as an
// alert raised by the activation does.
bool gWentAway = false, gTypedInside = false;
// Starts its inner loop when the window is activated after the application went to the background,
// so the first activation passes through as usual. The loop ends with gTypedInside set once "q"
// arrives, or with it unset on the timer.
LRESULT LoopOnReturnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATEAPP && wParam == FALSE) gWentAway = true;
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && gWentAway) {
    // Cleared before the loop runs, so another activation handled inside it doesn't start a loop
    // within the loop.
    gWentAway = false;
    // The window takes the focus first.
    DefWindowProc(window, message, wParam, lParam);
    MSG m;
    while (!gTypedInside && GetMessage(&m, nullptr, 0, 0)) {
      if (m.message == WM_TIMER) break;
      TranslateMessage(&m);
      gTypedInside = m.message == WM_CHAR && m.wParam == 'q';
      DispatchMessage(&m);
    }
    // The default handling was already done above and must not run a second time.
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// The inner loop runs while the activation is still being delivered, and the display's input has
// to reach it even then. The outer loop does not set gTypedInside, so a "q" taken there fails the
// test.
TEST_F(DisplayWindow, ALoopRunWhenTheFocusComesBackTakesTheDisplaysInput) {
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool is missing";
  XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << "Xvfb did not start";
  ResetWindowSystem();
  ClearMessageQueue();
  ResetInputState();
  UseVirtualClock(false);
  ASSERT_TRUE(VirtualScreen::Configure(640, 480));
  WNDCLASS cls{};
  cls.lpfnWndProc = LoopOnReturnProc;
  cls.lpszClassName = "DisplayTest";
  RegisterClass(&cls);
  setenv("DISPLAY", server.Name().c_str(), 1);
  ASSERT_TRUE(StartDisplay());
  HWND w = CreateWindow("DisplayTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                        nullptr);
  SetFocus(w);
  // Cleared after the window is created and focused, so activations from the setup don't count as
  // a return.
  gWentAway = gTypedInside = false;
  // A far-off timer ends both loops if the key never comes.
  SetTimer(w, 1, 10000, nullptr);
  // The focus to the window, to the root window and back, then the key.
  BackgroundCommand person(server,
                           "/usr/bin/xdotool search --sync --onlyvisible --classname lumicrafter windowfocus --sync %1; "
                           "sleep 0.2; /usr/bin/xdotool search --maxdepth 0 --name '' windowfocus --sync %1; sleep 0.2; "
                           "/usr/bin/xdotool search --onlyvisible --classname lumicrafter windowfocus --sync %1; "
                           "sleep 0.2; /usr/bin/xdotool mousemove 5 5 type q");
  MSG m;
  while (!gTypedInside && GetMessage(&m, nullptr, 0, 0)) {
    // The timer repeats, so a tick that ended the inner loop is followed by another that ends this
    // one.
    if (m.message == WM_TIMER) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  EXPECT_TRUE(gTypedInside);
  EXPECT_TRUE(person.Ended(std::chrono::seconds(10)));
  StopDisplay();
}

// Outside the fixture, so it restores the windows, queue and screen size itself at the end.
TEST(DisplayBusy, AProgramThatOnlyPeeksAtTheQueueStillTakesTheDisplaysInput) {
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool is missing";
  XvfbServer server;
  if (!server.Running()) GTEST_SKIP() << "Xvfb did not start";
  ResetWindowSystem();
  ClearMessageQueue();
  ResetInputState();
  UseVirtualClock(false);
  ASSERT_TRUE(VirtualScreen::Configure(640, 480));
  WNDCLASS cls{};
  cls.lpfnWndProc = PlainProc;
  cls.lpszClassName = "DisplayTest";
  RegisterClass(&cls);
  setenv("DISPLAY", server.Name().c_str(), 1);
  ASSERT_TRUE(StartDisplay());
  HWND w = CreateWindow("DisplayTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                        nullptr);
  SetFocus(w);
  // A long operation polls with PeekMessage and never waits.
  const auto typing = TypeQOnceTheWindowShows(server);
  // The loop never blocks, so a deadline on the steady clock takes the place of the timer used in
  // the waiting tests.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool typed = false;
  MSG m;
  while (!typed && std::chrono::steady_clock::now() < end) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) continue;
    TranslateMessage(&m);
    typed = m.message == WM_CHAR && m.wParam == 'q';
    DispatchMessage(&m);
  }
  EXPECT_TRUE(typed);
  EXPECT_TRUE(typing->Ended(std::chrono::seconds(10)));
  StopDisplay();
  ResetWindowSystem();
  ClearMessageQueue();
  VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
}

// Covers both ways of having no display: the variable missing, and a name under which no server
// answers. In each case StartDisplay must return false, give the reason and say that it carries on
// headless.
TEST(DisplayHeadless, WithoutADisplayTheProgramSaysItRunsHeadless) {
  struct Case {
    const char* display;
    const char* says;
  };
  for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{":4095", "cannot open display \":4095\""}}) {
    if (c.display) setenv("DISPLAY", c.display, 1); else unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StartDisplay());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("running headless"), std::string::npos) << said;
    EXPECT_FALSE(DisplayIsShown());
  }
}

TEST_F(DisplayWindow, TheWindowShowsTheProgramsCursor) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  // A module with one cursor: hot spot (3, 5), a black 6 x 4 block at the
  // top left, the rest transparent.
  std::vector<uint8_t> cursor = {3, 0, 5, 0};
  // Appends the value with its low byte first: put32(40) adds 28 00 00 00.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) cursor.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    cursor.push_back(uint8_t(v));
    cursor.push_back(uint8_t(v >> 8));
  };
  // The height is given as 64 for a cursor of 32 rows, because the colour image and the mask are
  // stored one after the other.
  put32(40), put32(32), put32(64), put16(1), put16(1);
  for (int i = 0; i < 6; ++i) put32(0);
  put32(0x000000), put32(0xFFFFFF);
  cursor.insert(cursor.end(), 128, 0);  // the colour image: black
  // The low byte is written first and covers the leftmost eight pixels. In 0x03 its top six bits
  // are clear, which makes six pixels opaque; a set bit leaves the pixel transparent. Rows 0 to 3
  // have this, giving the 6 x 4 block.
  for (int row = 31; row >= 0; --row) put32(row < 4 ? 0xFFFFFF03u : 0xFFFFFFFFu);  // the mask, bottom row first
  ResourceContainerWriter writer;
  writer.Add(ResourceName::Id(1), ResourceName::Id(7), cursor);
  const std::vector<uint8_t> bytes = writer.Build();
  TempDrive drive('Q');
  drive.WriteHostFile("CURSORS.DLL", std::string(bytes.begin(), bytes.end()));
  HMODULE module = LoadLibrary(drive.Path("CURSORS.DLL").c_str());
  ASSERT_NE(module, nullptr);
  HCURSOR own = LoadCursor(module, MAKEINTRESOURCE(7));
  ASSERT_NE(own, nullptr);

  // The server reports the cursor at the pointer's position, so the pointer has to be inside the
  // window.
  XWarpPointer(peer_, None, id_, 0, 0, 0, 0, 100, 100);
  XSync(peer_, False);
  // The program's connection only flushes a new cursor, so the server may
  // answer this connection first: ask until the cursor is the one wanted.
  auto shown = [&](auto wanted) {
    // Each try frees the image of the one before, and the last one belongs to the caller. A null
    // image ends the wait at once, and after a timeout the image may be an unwanted one, so
    // callers check the result again.
    XFixesCursorImage* image = nullptr;
    WaitFor([&] {
      if (image != nullptr) XFree(image);
      display_->Present();
      XSync(peer_, False);
      image = XFixesGetCursorImage(peer_);
      return image == nullptr || wanted(*image);
    });
    return image;
  };
  // Size and hot spot together tell the module's cursor from the arrow.
  auto isOwn = [](const XFixesCursorImage& c) { return c.width == 32 && c.xhot == 3 && c.yhot == 5; };
  SetCursor(own);
  XFixesCursorImage* image = shown(isOwn);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 32);
  ASSERT_EQ(image->height, 32);
  EXPECT_EQ(image->xhot, 3);
  EXPECT_EQ(image->yhot, 5);
  // Xfixes stores each pixel in an unsigned long, so the mask keeps the 32 bits that hold alpha
  // and colour.
  EXPECT_EQ(image->pixels[0] & 0xFFFFFFFF, 0xFF000000u);            // black, opaque
  EXPECT_EQ((image->pixels[10 * 32 + 10] >> 24) & 0xFF, 0u);        // transparent
  XFree(image);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  image = shown([&](const XFixesCursorImage& c) { return !isOwn(c); });
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(isOwn(*image));
  XFree(image);
  SetCursor(nullptr);
  FreeLibrary(module);
}

}  // namespace
