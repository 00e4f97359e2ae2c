#pragma once
// An application and the main frame on a 640 x 480 virtual screen, with the
// drawing layer told which windows are the program's (as at start-up), for
// tests that build document windows from view templates and click in them.
// Everything the fixture changes is put back when the test ends.
#include <gtest/gtest.h>

#include "framework/application/Application.h"
#include "framework/controls/ControlSignatures.h"
#include "framework/views/Scroller.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/MainFrame.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/WindowPartHooks.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/appframe/KeptScreenSize.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/WindowParts.h"

class DocumentWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    VirtualScreen::Configure(640, 480);
    InitScreenDevice();
    RegisterFrameworkClasses();
    savedServices_ = GetWindowServices();
    savedParts_ = GetWindowPartServices();
    savedMaker_ = GetScrollBarViewMaker();
    InstallWindowPartHooks();
    UseVirtualClock(true);
    application_.Init(FourCC("test"));
    frame_ = new MainFrame(1, nullptr, nullptr);
    SetMainFrame(frame_);
  }
  void TearDown() override {
    if (window_ != nullptr) window_->Free();
    ClearMessageQueue();
    DestroyWindow(frame_->Window());
    SetMainFrame(nullptr);
    delete frame_;
    GetWindowServices() = savedServices_;
    GetWindowPartServices() = savedParts_;
    GetScrollBarViewMaker() = savedMaker_;
    gApplication = nullptr;
    ResetWindowSystem();
    ShutdownDrawingPortCore();
    UseVirtualClock(false);
    ResetInputState();
  }

  static void PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  // Builds the template's window, opens and shows it; null when the build
  // fails. The fixture frees it at the end.
  TWindow* OpenTemplateWindow(ViewTemplateWriter& t) {
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    TViewBuilder builder;
    window_ = dynamic_cast<TWindow*>(builder.BuildFromStream(nullptr, nullptr, stream, {}));
    stream->Free();
    DisposeMemoryHandle(handle);
    if (window_ == nullptr) return nullptr;
    window_->FinishBuildTree(nullptr);
    window_->Open();
    window_->SetShown(true, true);
    PumpMessages();
    return window_;
  }

  TApplication application_;
  MainFrame* frame_ = nullptr;
  TWindow* window_ = nullptr;

 private:
  WindowServices savedServices_;
  WindowPartServices savedParts_;
  ScrollBarViewMaker savedMaker_;
  KeptScreenSize screen_;
};
