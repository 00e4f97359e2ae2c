// The program's clipboard and the desktop's CLIPBOARD selection with xclip on
// a virtual X server, at photo sizes: what another program offers arrives
// whole however it is sent, and what the program holds reaches the other
// program at any size, rendered only when it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/X11Display.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "tests/platform/display/xvfb/XvfbServer.h"

// Xlib last: its macros must not meet the platform's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

bool ToolsThere() { return access("/usr/bin/xclip", X_OK) == 0 && access("/usr/bin/convert", X_OK) == 0; }

Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The red, green, blue samples of a binary PPM, top row first.
Bytes PpmSamples(const fs::path& path, int& width, int& height) {
  const Bytes file = FileBytes(path);
  int maximum = 0, used = 0;
  if (std::sscanf(reinterpret_cast<const char*>(file.data()), "P6 %d %d %d%n", &width, &height, &maximum, &used) != 3 ||
      maximum != 255)
    return {};
  const size_t start = size_t(used) + 1, size = size_t(width) * size_t(height) * 3;
  if (file.size() < start + size) return {};
  return Bytes(file.begin() + ptrdiff_t(start), file.begin() + ptrdiff_t(start + size));
}

uint32_t Little(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The samples of a 24-bit bottom-up packed DIB, top row first as in a PPM.
Bytes DibSamples(const uint8_t* dib, size_t size, int& width, int& height) {
  if (size < 40 || Little(dib + 14, 2) != 24 || Little(dib + 16, 4) != 0) return {};
  width = int(Little(dib, 4) == 40 ? Little(dib + 4, 4) : 0);
  height = int(int32_t(Little(dib + 8, 4)));
  const size_t header = Little(dib, 4), stride = (size_t(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || size < header + stride * size_t(height)) return {};
  Bytes out;
  out.reserve(size_t(width) * size_t(height) * 3);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = dib + header + stride * size_t(y);
    for (int x = 0; x < width; ++x) out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  }
  return out;
}

// Answers the promised DIB when the clipboard asks, counting the requests.
Bytes* gPromised = nullptr;
int gRenders = 0;
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RENDERFORMAT && wParam == CF_DIB && gPromised != nullptr) {
    ++gRenders;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gPromised->size());
    std::memcpy(GlobalLock(block), gPromised->data(), gPromised->size());
    GlobalUnlock(block);
    SetClipboardData(CF_DIB, block);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Another program holding the clipboard, on a connection and a thread of its
// own: it offers the kinds given with their bytes; a kind without bytes is
// announced as coming in increments, which then never come. Given a piece
// size, it sends the bytes in increments of that size, each the moment the
// last one is taken, and announces them with a long value (so that the first
// piece is there before the reader has finished reading the announcement).
class Offerer {
 public:
  Offerer(const std::string& display, std::vector<std::pair<std::string, Bytes>> kinds, size_t piece = 0)
      : d_(XOpenDisplay(display.c_str())), kinds_(std::move(kinds)), piece_(piece) {
    if (d_ == nullptr) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), w_, CurrentTime);
    XSync(d_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Offerer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  bool Ready() const { return d_ != nullptr; }
  // The kinds asked for, in order.
  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> hold(lock_);
    return asked_;
  }

 private:
  void Serve() {
    const Atom targets = XInternAtom(d_, "TARGETS", False), incr = XInternAtom(d_, "INCR", False);
    while (!stop_) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == PropertyNotify && sending_ != nullptr && e.xproperty.window == to_ &&
            e.xproperty.atom == toProperty_ && e.xproperty.state == PropertyDelete) {
          // The last piece was taken: the next one, or the empty end.
          const size_t size = std::min(piece_, sending_->size() - sent_);
          XChangeProperty(d_, to_, toProperty_, toType_, 8, PropModeReplace, sending_->data() + sent_, int(size));
          sent_ += size;
          if (size == 0) {
            XSelectInput(d_, to_, NoEventMask);
            sending_ = nullptr;
          }
          XFlush(d_);
          continue;
        }
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = r.property;
        char* name = XGetAtomName(d_, r.target);
        const std::string kind = name != nullptr ? name : "";
        if (name != nullptr) XFree(name);
        if (r.target == targets) {
          std::vector<long> list{long(targets)};
          for (const auto& k : kinds_) list.push_back(long(XInternAtom(d_, k.first.c_str(), False)));
          XChangeProperty(d_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        } else {
          reply.property = None;
          for (const auto& k : kinds_) {
            if (k.first != kind) continue;
            {
              std::lock_guard<std::mutex> hold(lock_);
              asked_.push_back(kind);
            }
            const long size = 1L << 20;
            if (k.second.empty()) {
              XChangeProperty(d_, r.requestor, r.property, incr, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(&size), 1);
            } else if (piece_ > 0) {
              std::vector<long> announcement(size_t(1) << 20, 0);
              announcement[0] = long(k.second.size());
              XSelectInput(d_, r.requestor, PropertyChangeMask);
              sending_ = &k.second, sent_ = 0, to_ = r.requestor, toProperty_ = r.property, toType_ = r.target;
              XChangeProperty(d_, r.requestor, r.property, incr, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(announcement.data()), int(announcement.size()));
            } else
              XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace, k.second.data(),
                              int(k.second.size()));
            reply.property = r.property;
          }
        }
        XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d_);
      }
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 10);
    }
  }

  Display* d_ = nullptr;
  Window w_ = 0;
  std::vector<std::pair<std::string, Bytes>> kinds_;
  size_t piece_ = 0;
  // The increments under way: the bytes, how many went, and where to.
  const Bytes* sending_ = nullptr;
  size_t sent_ = 0;
  Window to_ = 0;
  Atom toProperty_ = None, toType_ = None;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> asked_;
};

class DesktopClipboard : public testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsThere()) GTEST_SKIP() << "xclip or ImageMagick is missing (see devtools/packages.txt)";
    server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    ResetWindowSystem();
    ClearMessageQueue();
    ResetClipboard();
    ASSERT_TRUE(VirtualScreen::Configure(320, 240));
    display_ = X11Display::Open(server_->Name().c_str());
    ASSERT_TRUE(display_);
    display_->Present();
    display_->ProcessEvents();
    folder_ = fs::path(LUMI_TEST_OUTPUT) / "desktop-clipboard" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    display_.reset();
    ResetClipboard();
    ResetWindowSystem();
    ClearMessageQueue();
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
  }
  // A picture of random colours (nothing to compress) in a PNG file, and
  // its samples as ImageMagick reads them.
  Bytes NoisePicture(const fs::path& png, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const fs::path ppm = png.string() + ".ppm";
    EXPECT_EQ(std::system(("/usr/bin/convert -size " + size + " xc: -seed 7 +noise Random -depth 8 '" +
                           png.string() + "' && /usr/bin/convert '" + png.string() + "' '" + ppm.string() + "'")
                              .c_str()),
              0);
    int w = 0, h = 0;
    Bytes samples = PpmSamples(ppm, w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    return samples;
  }
  // Runs the command on the display while the program keeps taking its
  // events; answers its exit status.
  int RunBeside(const std::string& command) {
    int status = -1;
    std::atomic<bool> done{false};
    std::thread other([&] {
      status = server_->Run(command);
      done = true;
    });
    while (!done) {
      display_->ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    other.join();
    return status;
  }

  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<X11Display> display_;
  fs::path folder_;
};

TEST_F(DesktopClipboard, APhotoSizedPictureFromAnotherProgramArrivesWhole) {
  // Over 5 MB of PNG: xclip sends it in increments.
  const fs::path png = folder_ / "theirs.png";
  const Bytes expected = NoisePicture(png, 1600, 1200);
  ASSERT_GT(fs::file_size(png), 5u << 20);
  ASSERT_EQ(server_->Run("/usr/bin/xclip -selection clipboard -t image/png -i '" + png.string() + "'"), 0);
  ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_NE(data, nullptr) << "the picture did not arrive";
  int width = 0, height = 0;
  const Bytes arrived = DibSamples(static_cast<const uint8_t*>(GlobalLock(data)), GlobalSize(data), width, height);
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(width, 1600);
  EXPECT_EQ(height, 1200);
  EXPECT_TRUE(arrived == expected) << "the pixels differ";
  std::printf("%zu bytes of PNG read in %lld ms\n", size_t(fs::file_size(png)),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(DesktopClipboard, APhotoLargerThanAnyOneRequestReachesAnotherProgramWhenItAsks) {
  // 18 MB of DIB, more than the program's own clipboard takes, promised and
  // made only when xclip asks, sent in increments.
  const fs::path png = folder_ / "ours.png";
  const int width = 3000, height = 2000;
  const Bytes samples = NoisePicture(png, width, height);
  const size_t stride = size_t(width) * 3;
  Bytes dib(40 + stride * height);
  const uint32_t header[] = {40, uint32_t(width), uint32_t(height)};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) dib[size_t(4 * i + b)] = uint8_t(header[i] >> (8 * b));
  dib[12] = 1;
  dib[14] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        dib[40 + stride * size_t(height - 1 - y) + size_t(3 * x + c)] = samples[stride * size_t(y) + size_t(3 * x + 2 - c)];
  ASSERT_GT(dib.size(), 16711679u);

  WNDCLASS cls{};
  cls.lpfnWndProc = OwnerProc;
  cls.lpszClassName = "ClipboardOwner";
  RegisterClass(&cls);
  HWND owner = CreateWindow("ClipboardOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  gPromised = &dib;
  gRenders = 0;
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(CF_DIB, nullptr);
  CloseClipboard();
  const fs::path bmp = folder_ / "read.bmp";
  ASSERT_EQ(RunBeside("timeout 30 /usr/bin/xclip -selection clipboard -t TARGETS -o > '" + (folder_ / "targets").string() +
                      "'"),
            0);
  EXPECT_NE(FileBytes(folder_ / "targets").size(), 0u);
  EXPECT_EQ(gRenders, 0) << "made before it was asked for";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunBeside("timeout 60 /usr/bin/xclip -selection clipboard -t image/bmp -o > '" + bmp.string() + "'"), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(gRenders, 1);
  gPromised = nullptr;
  const Bytes file = FileBytes(bmp);
  ASSERT_EQ(file.size(), 14 + dib.size());
  int w = 0, h = 0;
  EXPECT_TRUE(DibSamples(file.data() + 14, file.size() - 14, w, h) == samples) << "the pixels differ";
  std::printf("%zu bytes of BMP read by xclip in %lld ms\n", file.size(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(DesktopClipboard, OfSeveralKindsOfferedThePasteTakesOneThatReads) {
  // A run-length BMP first (the clipboard's DIB reader takes none, and no
  // other reader is registered here), a PNG after it.
  const fs::path png = folder_ / "theirs.png";
  const Bytes expected = NoisePicture(png, 30, 20);
  Bytes rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 1};
  rle.resize(62 + 4, 0);
  rle[62] = 2, rle[63] = 1, rle[65] = 1;
  Offerer theirs(server_->Name(), {{"image/bmp", rle}, {"image/png", FileBytes(png)}});
  ASSERT_TRUE(theirs.Ready());
  ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  int width = 0, height = 0;
  EXPECT_TRUE(DibSamples(static_cast<const uint8_t*>(GlobalLock(data)), GlobalSize(data), width, height) == expected);
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(theirs.Asked(), (std::vector<std::string>{"image/bmp", "image/png"}));
}

TEST_F(DesktopClipboard, IncrementsFromAQuickOwnerArriveWholeFromTheFirstPiece) {
  // A 24-bit BMP of noise in pieces of 64 KB; the owner puts each piece
  // there the moment the last is taken, the first one while the reader is
  // still busy with the announcement.
  const int width = 400, height = 300, stride = width * 3;
  Bytes samples(size_t(stride) * height);
  uint32_t seed = 7;
  for (uint8_t& v : samples) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  auto little = [](Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  Bytes bmp = {'B', 'M'};
  little(bmp, 54 + uint32_t(samples.size()), 4), little(bmp, 0, 4), little(bmp, 54, 4);
  little(bmp, 40, 4), little(bmp, width, 4), little(bmp, height, 4), little(bmp, 1, 2), little(bmp, 24, 2);
  little(bmp, 0, 4), little(bmp, uint32_t(samples.size()), 4), little(bmp, 2835, 4), little(bmp, 2835, 4);
  little(bmp, 0, 4), little(bmp, 0, 4);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &samples[size_t(y) * stride + size_t(x) * 3];
      bmp.insert(bmp.end(), {p[2], p[1], p[0]});
    }
  // Each time anew: the order of the owner's piece and the reader's look
  // is the machine's.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Offerer theirs(server_->Name(), {{"image/bmp", bmp}}, 65536);
    ASSERT_TRUE(theirs.Ready());
    ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr) << "the picture broke off on the way";
    int w = 0, h = 0;
    EXPECT_TRUE(DibSamples(static_cast<const uint8_t*>(GlobalLock(data)), GlobalSize(data), w, h) == samples);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    GlobalUnlock(data);
    CloseClipboard();
  }
}

TEST_F(DesktopClipboard, OnePasteFetchesTheOtherProgramsPictureOnce) {
  // A paste asks for the picture's size and then for its bytes: a photo's
  // worth of bytes comes over once.
  const fs::path png = folder_ / "theirs.png";
  const Bytes expected = NoisePicture(png, 30, 20);
  Offerer theirs(server_->Name(), {{"image/png", FileBytes(png)}});
  ASSERT_TRUE(theirs.Ready());
  ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
  for (int ask = 0; ask < 2; ++ask) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    int width = 0, height = 0;
    EXPECT_TRUE(DibSamples(static_cast<const uint8_t*>(GlobalLock(data)), GlobalSize(data), width, height) == expected);
    GlobalUnlock(data);
    CloseClipboard();
  }
  EXPECT_EQ(theirs.Asked(), (std::vector<std::string>{"image/png"}));
}

TEST_F(DesktopClipboard, APictureThatStopsOnTheWaySaysSoOnceAndIsNotAskedForAgain) {
  Offerer theirs(server_->Name(), {{"image/png", {}}});
  ASSERT_TRUE(theirs.Ready());
  ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  CloseClipboard();
  // The same offer: nothing to paste, and no second wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(theirs.Asked().size(), 1u);
}

}  // namespace
