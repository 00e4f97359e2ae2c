// A drag of the program carried out to another program's window on a
// virtual X server: a small XDND target of our own beside the program's
// screen takes the dragged picture as PNG, as BMP or as a file named in a
// URI list (read in increments where it is large), and the pixels it gets
// are the dragged ones as ImageMagick reads them; the drag's effect is its
// answer. A target that refuses gets no drop, and nothing is rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "platform/display/X11DragSource.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/OleDragDrop.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Cursor.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "tests/platform/display/xvfb/XdndTarget.h"
#include "tests/platform/display/xvfb/XvfbServer.h"

// Xlib last: its macros must not meet the platform's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

namespace fs = std::filesystem;
using xdnd_target::Bytes;
using xdnd_target::XdndTarget;

Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The red, green, blue samples of a picture file as ImageMagick reads it
// (by way of a PPM file in the folder given).
Bytes SamplesOf(const fs::path& picture, const fs::path& folder, int& width, int& height) {
  const fs::path ppm = folder / (picture.filename().string() + ".ppm");
  if (std::system(("/usr/bin/convert '" + picture.string() + "' -depth 8 'ppm:" + ppm.string() + "'").c_str()) != 0)
    return {};
  const Bytes file = FileBytes(ppm);
  int maximum = 0, used = 0;
  if (std::sscanf(reinterpret_cast<const char*>(file.data()), "P6 %d %d %d%n", &width, &height, &maximum, &used) != 3 ||
      maximum != 255)
    return {};
  const size_t start = size_t(used) + 1, size = size_t(width) * size_t(height) * 3;
  if (file.size() < start + size) return {};
  return Bytes(file.begin() + ptrdiff_t(start), file.begin() + ptrdiff_t(start + size));
}

// Where the target's window lies on the root window, beside the program's
// screen (320 x 240 at the origin).
constexpr int kTargetX = 500, kTargetY = 100, kTargetSize = 200;

// The program's side: a drag whose source follows the left button, its
// data a DIB made only when asked for.
class ButtonSource final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return --references_; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & kDragLeftButton ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    lastEffect = effect;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  DWORD lastEffect = DROPEFFECT_NONE;

 private:
  ULONG references_ = 1;
};

class DesktopDragOut : public testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick is missing (see devtools/packages.txt)";
    server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    ResetWindowSystem();
    ClearMessageQueue();
    ASSERT_TRUE(VirtualScreen::Configure(320, 240));
    display_ = X11Display::Open(server_->Name().c_str());
    ASSERT_TRUE(display_);
    display_->Present();
    display_->ProcessEvents();
    pointer_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(pointer_, nullptr);
    folder_ = fs::path(LUMI_TEST_OUTPUT) / "desktop-drag-out" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The files dragged out are written in the temporary folder: the
    // test's own.
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp != nullptr ? tmp : "";
    hadTmp_ = tmp != nullptr;
    const fs::path temporary = fs::path(LUMI_TEST_OUTPUT) / "desktop-drag-out" / "tmp";
    fs::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    tmpChanged_ = true;
  }
  void TearDown() override {
    if (tmpChanged_ && hadTmp_)
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    else if (tmpChanged_)
      unsetenv("TMPDIR");
    if (pointer_ != nullptr) XCloseDisplay(pointer_);
    display_.reset();
    ResetWindowSystem();
    ClearMessageQueue();
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
  }

  void Warp(int x, int y) {
    XWarpPointer(pointer_, None, DefaultRootWindow(pointer_), 0, 0, 0, 0, x, y);
    XSync(pointer_, False);
  }

  // A picture of random colours (nothing to compress: its PNG and BMP go in
  // increments) as a bottom-up 24-bit DIB, and its samples top row first.
  Bytes NoiseDib(int width, int height, Bytes& samples) {
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    Bytes dib(40 + stride * size_t(height));
    const uint32_t header[] = {40, uint32_t(width), uint32_t(height)};
    for (int i = 0; i < 3; ++i)
      for (int b = 0; b < 4; ++b) dib[size_t(4 * i + b)] = uint8_t(header[i] >> (8 * b));
    dib[12] = 1;
    dib[14] = 24;
    samples.assign(size_t(width) * size_t(height) * 3, 0);
    uint32_t seed = 12345;
    for (uint8_t& s : samples) {
      seed = seed * 1664525u + 1013904223u;
      s = uint8_t(seed >> 24);
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          dib[40 + stride * size_t(height - 1 - y) + size_t(3 * x + c)] =
              samples[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(2 - c)];
    return dib;
  }

  // Presses, goes over the target's window (at the point given), waits for
  // its answer and releases: the drag's result and effect.
  HRESULT DragTo(IDataObject* data, ButtonSource& source, int x, int y, DWORD& effect, DWORD expectedFeedback) {
    Warp(100, 100);
    InjectMouseMove(100, 100);
    InjectMouseButton(VK_LBUTTON, true);
    int pass = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    SetDragDropLoopStep([&] {
      display_->ProcessEvents();
      if (++pass == 2) Warp(x, y);
      if (pass == 4) Warp(x + 5, y + 3);
      const bool answered = pass > 6 && source.lastEffect == expectedFeedback;
      if ((answered || std::chrono::steady_clock::now() > end) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        feedbackCursor_ = GetCursor();
        InjectMouseButton(VK_LBUTTON, false);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const HRESULT result = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    SetDragDropLoopStep(nullptr);
    return result;
  }

  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<X11Display> display_;
  Display* pointer_ = nullptr;
  fs::path folder_;
  HCURSOR feedbackCursor_ = nullptr;
  std::string savedTmp_;
  bool hadTmp_ = false, tmpChanged_ = false;
};

// The local path of a one-line URI list of a file.
std::string PathOfUriList(const std::string& list) {
  std::string path;
  const std::string line = list.substr(0, list.find_first_of("\r\n"));
  if (line.rfind("file://", 0) != 0) return {};
  for (size_t i = 7; i < line.size(); ++i) {
    if (line[i] == '%' && i + 2 < line.size()) {
      path.push_back(char(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      path.push_back(line[i]);
    }
  }
  return path;
}

TEST_F(DesktopDragOut, AnotherProgramsWindowTakesTheDraggedPixelsInEachKindItAsksFor) {
  constexpr int kWidth = 400, kHeight = 300;
  Bytes samples;
  const Bytes dib = NoiseDib(kWidth, kHeight, samples);
  struct Case {
    const char* kind;
    bool incremental;
  };
  for (const Case& c : {Case{"image/png", true}, Case{"image/bmp", true}, Case{"text/uri-list", false}}) {
    SCOPED_TRACE(c.kind);
    XdndTarget target(server_->Name(), true, c.kind, kTargetX, kTargetY, kTargetSize);
    ASSERT_TRUE(target.Ready());
    int renders = 0;
    IDataObject* data = CreateRenderingDataObject([&](uint16_t format, IDataObject* object) {
      if (format != CF_DIB) return;
      ++renders;
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
      std::memcpy(GlobalLock(block), dib.data(), dib.size());
      GlobalUnlock(block);
      FORMATETC f{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      STGMEDIUM m{TYMED_HGLOBAL, {block}};
      object->SetData(&f, &m, TRUE);
    });
    data->AddRef();
    ButtonSource source;
    DWORD effect = DROPEFFECT_NONE;
    EXPECT_EQ(DragTo(data, source, kTargetX + 50, kTargetY + 60, effect, DROPEFFECT_COPY), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY) << "the drop's answer is the drag's effect";
    EXPECT_EQ(feedbackCursor_, LoadCursor(nullptr, IDC_ARROW)) << "an accepting window shows the arrow";
    data->Release();
    EXPECT_EQ(renders, 1) << "the picture is rendered once, when it is asked for";

    const XdndTarget::Seen seen = target.seen();
    EXPECT_EQ(seen.version, 5);
    EXPECT_EQ(seen.offered, (std::vector<std::string>{"image/png", "image/bmp", "text/uri-list"}));
    EXPECT_GE(seen.positions, 1);
    EXPECT_EQ(seen.rootX, kTargetX + 55);
    EXPECT_EQ(seen.rootY, kTargetY + 63);
    EXPECT_TRUE(seen.dropped);
    EXPECT_FALSE(seen.left);
    ASSERT_EQ(seen.type, c.kind);
    EXPECT_EQ(seen.incremental, c.incremental);

    fs::path picture = folder_ / (std::string(c.kind == std::string("image/png") ? "got.png" : "got.bmp"));
    if (c.kind == std::string("text/uri-list")) {
      picture = PathOfUriList(std::string(seen.data.begin(), seen.data.end()));
      ASSERT_TRUE(fs::is_regular_file(picture)) << std::string(seen.data.begin(), seen.data.end());
      EXPECT_EQ(picture.parent_path().parent_path(), fs::path(std::getenv("TMPDIR")));
      EXPECT_EQ(picture.extension(), ".png");
    } else {
      std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(seen.data.data()),
                                                     std::streamsize(seen.data.size()));
    }
    int width = 0, height = 0;
    const Bytes got = SamplesOf(picture, folder_, width, height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_TRUE(got == samples) << "the pixels differ";
  }
}

TEST_F(DesktopDragOut, AWindowThatRefusesGetsNoDropAndNothingIsRendered) {
  XdndTarget target(server_->Name(), false, "image/png", kTargetX, kTargetY, kTargetSize);
  ASSERT_TRUE(target.Ready());
  int renders = 0;
  IDataObject* data = CreateRenderingDataObject([&](uint16_t, IDataObject*) { ++renders; });
  data->AddRef();
  ButtonSource source;
  source.lastEffect = DROPEFFECT_COPY;
  DWORD effect = DROPEFFECT_COPY;
  DragTo(data, source, kTargetX + 20, kTargetY + 20, effect, DROPEFFECT_NONE);
  data->Release();
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(feedbackCursor_, LoadCursor(nullptr, IDC_NO)) << "a refusing window shows the no cursor";
  EXPECT_EQ(renders, 0);
  EXPECT_TRUE(WaitFor([&] { return target.seen().left; })) << "the refused drag leaves the window";
  const XdndTarget::Seen seen = target.seen();
  EXPECT_GE(seen.positions, 1);
  EXPECT_FALSE(seen.dropped);
}

TEST(DesktopDragOutUri, AFileNameIsPercentEncodedInItsUriList) {
  EXPECT_EQ(UriListOfPath("/tmp/a b/Selection 1.png"), "file:///tmp/a%20b/Selection%201.png\r\n");
  EXPECT_EQ(UriListOfPath("/t/\xC3\xA9%#.png"), "file:///t/%C3%A9%25%23.png\r\n");
}

}  // namespace
