// Framework window peers moved, sized and closed with the mouse, files
// dropped on the frame, delayed clipboard rendering, and the start-up memory
// check.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Sync.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/Failure.h"
#include "toolbox/IniFile.h"
#include "toolbox/MemoryCheck.h"

namespace {

// Plays mouse, drop and clipboard events against real frame windows, and made-up memory sizes
// against the start-up check. Injected input waits in the queue until a pump dispatches everything
// there, so results can be read straight after it returns. The window system, the registered main
// frame and the service tables are shared by the process: tests reset or save them first and put
// them back at the end. Modal dialogs run their own loop and are fed through the message wait hook
// instead.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class PeerDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    UseVirtualClock(true);
    frame_ = new MainFrame(1, nullptr, nullptr);
    SetMainFrame(frame_);
  }
  void TearDown() override {
    ClearMessageQueue();
    // The window is destroyed while its MainFrame still exists, and the shared pointer is cleared
    // before the delete, so it never refers to a freed frame.
    DestroyWindow(frame_->Window());
    SetMainFrame(nullptr);
    delete frame_;
    ResetWindowSystem();
    UseVirtualClock(false);
    ResetInputState();
  }
  static void Drag(POINT from, POINT to) {
    // A second of virtual time exceeds the usual half-second double-click limit, so a press is not
    // paired with an earlier one. All the events are queued before Pump runs, so a drag loop begun
    // by the press finds the move and the release waiting.
    AdvanceVirtualClock(1000);
    InjectMouseMove(from.x, from.y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(to.x, to.y);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
  }
  MainFrame* frame_ = nullptr;
};

TEST_F(PeerDragTest, PaletteDraggedOffTheScreenKeepsEighteenPixelsAndLeavesTheDocumentActive) {
  auto* document = new FrameworkWindowPeer(false, false, true, 1, false);
  ShowWindow(document->Window(), SW_SHOWNORMAL);
  SendMessage(GetMdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(document->Window()), 0);
  WindowCreationRecord record;
  record.bounds = {300, 300, 420, 400};
  auto* palette = new FrameworkWindowPeer(record);
  ShowWindow(palette->Window(), SW_SHOWNA);
  const HWND activeBefore = GetActiveWindow();
  // The caption bar runs along the top, 3 pixels in, 13 high.
  Drag({360, 308}, {-500, -500});
  RECT r{};
  GetWindowRect(palette->Window(), &r);
  // The drag asks for a shift of -860 and -808, which would put the right edge at 420 - 860 = -440
  // and the bottom at 400 - 808 = -408. Both stop at 18, so a corner of the palette stays on the
  // screen.
  EXPECT_EQ(r.right, 18);
  EXPECT_EQ(r.bottom, 18);
  EXPECT_EQ(GetActiveWindow(), activeBefore);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(GetMdiClientWindow(), WM_MDIGETACTIVE, 0, 0)), document->Window());
  delete palette;
  RemoveDocumentPeer(document);
}

TEST_F(PeerDragTest, DocumentBorderDragStopsAtThePeersMinimumSize) {
  auto* document = new FrameworkWindowPeer(false, false, true, 1, false);
  HWND window = document->Window();
  MoveWindow(window, 20, 20, 300, 200, TRUE);
  ShowWindow(window, SW_SHOWNORMAL);
  document->SetTrackingLimits(220, 150, 0, 0);
  RECT r{};
  GetWindowRect(window, &r);
  // Right and bottom edges are exclusive, so the corner's last pixel is one less. The target lies
  // 10 pixels from the top-left corner, far below the minimum, and the size stops at 220 by 150.
  Drag({r.right - 1, r.bottom - 1}, {r.left + 10, r.top + 10});
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, 220);
  EXPECT_EQ(after.bottom - after.top, 150);
  EXPECT_EQ(after.left, r.left);
  RemoveDocumentPeer(document);
}

// A palette with a standard caption run as a modal dialog.
class PeerDialog : public ModalDialogView {
 public:
  // The peer is borrowed: the test that made it deletes it, after the dialog's last run.
  explicit PeerDialog(FrameworkWindowPeer* peer) : peer_(peer) {}
  HWND DialogWindow() override { return peer_->Window(); }
  void PrepareWindow() override { ShowWindow(peer_->Window(), SW_SHOW); }

 private:
  FrameworkWindowPeer* peer_;
};

TEST_F(PeerDragTest, DialogCloseBoxCancelsAndOkEndsTheModalLoop) {
  WindowCreationRecord record;
  record.bounds = {200, 200, 400, 300};
  record.windowKind = 2;  // a popup with a standard caption
  auto* peer = new FrameworkWindowPeer(record);
  PeerDialog dialog(peer);
  // With the application frame's services: the framework's event filter lets these messages through.
  const ModalDialogServices saved = GetModalDialogServices();
  RegisterModalDialogServices();
  auto runPosting = [&](UINT message, WPARAM wParam) {
    int step = 0;
    SetMessageWaitHook([&] {
      // The first wait posts the message under test. A second wait means that the loop is still
      // running, and ending it with a foreign result turns a hang into a failed expectation.
      if (step++ == 0)
        PostMessage(peer->Window(), message, wParam, 0);
      else
        EndModalLoop(FourCC("lost"));  // the message did not end the loop
      return true;
    });
    const int32_t result = RunModalDialog(&dialog);
    SetMessageWaitHook(nullptr);
    return result;
  };
  EXPECT_EQ(runPosting(WM_SYSCOMMAND, SC_CLOSE), int32_t(kResultCancel));
  EXPECT_EQ(runPosting(WM_COMMAND, 1), int32_t(kResultOK));
  EXPECT_EQ(runPosting(WM_COMMAND, 2), int32_t(kResultCancel));
  GetModalDialogServices() = saved;
  delete peer;
}

// Records the failures it is asked to show instead of showing them.
class ErrorRecordingApplication : public TApplication {
 public:
  void ShowError(ErrorCode error, MessageNumber message) override { shown.emplace_back(error, message); }
  std::vector<std::pair<ErrorCode, MessageNumber>> shown;
};

TEST(FileDropTest, DroppedFilesOpenInOrderUntilOneFails) {
  ResetWindowSystem();
  ErrorRecordingApplication application;
  application.Init(FourCC("test"));
  auto& services = GetApplicationServices();
  const auto saved = services.openDocumentFromCommand;
  std::vector<std::string> opened;
  services.openDocumentFromCommand = [&](int32_t command, int32_t, const std::string& path) {
    EXPECT_EQ(command, kOpenPathCommand);
    // The path is noted before the failure is raised, so bad.kqd appears in the list although it
    // did not open, while three.kqd is never asked for.
    opened.push_back(path);
    // Opening raises when a file cannot be opened, as document opening does.
    if (path.find("bad") != std::string::npos) RaiseFailure(-43, 0x00820006);
    return 0;
  };
  auto* frame = new MainFrame(1, nullptr, nullptr);
  SetMainFrame(frame);
  RECT r{};
  GetWindowRect(frame->Window(), &r);
  const POINT inside{r.left + 60, r.top + 60};
  ASSERT_TRUE(InjectFileDrop(inside, {"C:\\a.kqd", "C:\\b.kqd"}));
  Pump();
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\a.kqd", "C:\\b.kqd"}));
  opened.clear();
  ASSERT_TRUE(InjectFileDrop(inside, {"C:\\one.kqd", "C:\\bad.kqd", "C:\\three.kqd"}));
  Pump();
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\one.kqd", "C:\\bad.kqd"}));
  // The failure is shown once, and the frame goes on taking messages.
  EXPECT_EQ(application.shown, (std::vector<std::pair<ErrorCode, MessageNumber>>{{-43, 0x00820006}}));
  // No drop record may stay open, even when a file fails part-way through the list.
  EXPECT_EQ(OpenDropRecords(), 0);
  // On Win32s at most 8 of the dropped files open.
  opened.clear();
  AppFrameState().win32s = true;
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("C:\\f" + std::to_string(i) + ".kqd");
  ASSERT_TRUE(InjectFileDrop(inside, ten));
  Pump();
  AppFrameState().win32s = false;
  EXPECT_EQ(opened.size(), 8u);
  // Nothing accepts drops while the frame does not take them.
  DragAcceptFiles(frame->Window(), FALSE);
  EXPECT_FALSE(InjectFileDrop(inside, {"C:\\a.kqd"}));
  DestroyWindow(frame->Window());
  SetMainFrame(nullptr);
  delete frame;
  services.openDocumentFromCommand = saved;
  gApplication = nullptr;
  ResetWindowSystem();
}

TEST(FileDropTest, RenderingAFormatSignalsTheNamedEvent) {
  ResetWindowSystem();
  auto& appFrame = GetAppFrameServices();
  const auto saved = appFrame.renderClipboardFormat;
  std::vector<UINT> rendered;
  bool renderingFlag = false;
  appFrame.renderClipboardFormat = [&](UINT format, void*) {
    rendered.push_back(format);
    // Sampled during the call, since the flag is set only while rendering runs; afterwards
    // FrameIsRendering is false again.
    renderingFlag = FrameIsRendering();
  };
  auto* frame = new MainFrame(1, nullptr, nullptr);
  SetMainFrame(frame);
  // Without anyone waiting the format is rendered all the same.
  SendMessage(frame->Window(), WM_RENDERFORMAT, 49200, 0);
  HANDLE waiting = CreateEvent(nullptr, TRUE, FALSE, "WM_RENDERFORMAT");
  // The event exists now, so the frame can find it by its name. It is manual-reset and starts
  // unsignalled, so the zero-length wait below succeeds only if this message has set it.
  SendMessage(frame->Window(), WM_RENDERFORMAT, 49201, 0);
  EXPECT_EQ(WaitForSingleObject(waiting, 0), WAIT_OBJECT_0);
  CloseHandle(waiting);
  EXPECT_EQ(rendered, (std::vector<UINT>{49200, 49201}));
  EXPECT_TRUE(renderingFlag);
  EXPECT_FALSE(FrameIsRendering());
  DestroyWindow(frame->Window());
  SetMainFrame(nullptr);
  delete frame;
  appFrame.renderClipboardFormat = saved;
  ResetWindowSystem();
}

TEST(MemoryCheckTest, FloorsAndThePagingFileQuestion) {
  TempDrive drive('M');
  const std::string savedIni = IniFilePath();
  SetIniFilePath(drive.Path("memory.ini"));
  auto& services = GetMemoryCheckServices();
  const auto saved = services;
  MemorySizes machine;
  // measure reads machine by reference, so each later assignment changes what the next check sees.
  services.measure = [&] { return machine; };
  std::vector<int16_t> alerts;
  services.showAlert = [&](int16_t id) { alerts.push_back(id); };
  PutIniString("APPLICATIONMEMORY", "");
  PutIniInt("MEMORYWARNING", 0);
  // One byte less than 6 MB (6 * 1048576 = 6291456) fails, however large the second figure is.
  machine = {6291455, 64 << 20};
  EXPECT_FALSE(CheckStartupMemory());
  EXPECT_EQ(alerts, std::vector<int16_t>{kLowMemoryAlert});
  // Exactly on both floors, 6 MB alone and 6 + 14 = 20 MB together, so the comparisons must admit
  // equality.
  machine = {6291456, 14 << 20};
  EXPECT_TRUE(CheckStartupMemory());
  machine = {8 << 20, 8 << 20};  // together below 20 MB
  EXPECT_FALSE(CheckStartupMemory());
  EXPECT_EQ(GetIniString("PhysicalRam", ""), std::to_string(8 << 20));
  // The INI figure replaces the measured memory.
  PutIniString("APPLICATIONMEMORY", "4096");
  machine = {64 << 20, 64 << 20};
  // The INI figure is in kilobytes: 4096 * 1024 = 4194304 bytes, or 4 MB. That is under the 6 MB
  // floor, so the check fails although 64 MB were measured.
  EXPECT_EQ(GetMemorySizes().physical, 4096 * 1024);
  EXPECT_FALSE(CheckStartupMemory());
  PutIniString("APPLICATIONMEMORY", "");
  services = saved;
  SetIniFilePath(savedIni);
}

}  // namespace
