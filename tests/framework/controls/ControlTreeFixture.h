#pragma once
// Controls built from templates into a root view outside any window: their
// Win32 windows go to a holding window the test makes, and the root records
// the events that reach it.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <vector>

#include "framework/controls/ControlSignatures.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Dialog.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/DrawingPort.h"

using Record = ViewTemplateWriter::Record;
using Fields = ViewTemplateWriter::Control;

struct Event {
  EventCode code;
  THandlerNode* source;
};

// The root of the built controls; records the events that reach it.
struct TEventRoot : TView {
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override {
    events.push_back({code, source});
    return TView::DoEvent(code, source, data);
  }
  std::vector<Event> events;
};

inline HWND& HoldingWindow() {
  static HWND holder = nullptr;
  return holder;
}

inline LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// On another fixture when the controls need more set up around them (the
// base's SetUp runs first, its TearDown last).
template <class Base = ::testing::Test>
class ControlTreeFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetWindowSystem();
    VirtualScreen::Configure(320, 240);
    InitScreenDevice();
    RegisterDialogClasses();
    RegisterFrameworkClasses();
    WNDCLASS wc{};
    wc.lpfnWndProc = HolderProc;
    wc.lpszClassName = "ControlHolder";
    RegisterClass(&wc);
    HoldingWindow() = CreateWindowEx(0, "ControlHolder", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                     nullptr, nullptr, nullptr);
    saved_ = GetWindowServices();
    GetWindowServices().controlHoldingWindow = [] { return HoldingWindow(); };
    root_ = new TEventRoot;
    root_->InitView(nullptr, nullptr, {}, {200, 300}, kSizeFixed, kSizeFixed);
    root_->SetShown(true, false);
  }
  void TearDown() override {
    root_->Free();
    GetWindowServices() = saved_;
    ResetWindowSystem();
    ShutdownDrawingPortCore();
    Base::TearDown();
  }

  TView* Build(const ViewTemplateWriter& t) {
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    TView* result = nullptr;
    CaughtFailure failure = CatchAnyFailure([&] { builder_.BuildFromStream(nullptr, root_, stream, {}, &result); });
    stream->Free();
    DisposeMemoryHandle(handle);
    error_ = failure.raised ? failure.error : 0;
    if (result != nullptr) root_->FinishBuildTree(nullptr);
    return failure.raised ? nullptr : result;
  }
  static HWND Own(TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }
  static DWORD Style(TView* view) { return DWORD(GetWindowLongPtr(Own(view), GWL_STYLE)); }

  TViewBuilder builder_;
  TEventRoot* root_ = nullptr;
  WindowServices saved_;
  ErrorCode error_ = 0;
};

using ControlTreeFixture = ControlTreeFixtureOn<>;
