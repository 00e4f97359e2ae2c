#pragma once
// A frame with the custom control classes registered, the UI bitmap table
// loaded and the first resource library known to the application frame, for the status
// bar and slider tests.
#include "tests/appframe/MenuAppFrameFixture.h"

#include "appframe/CustomControls.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StatusBar.h"
#include "appframe/StatusText.h"
#include "appframe/UiBitmaps.h"

class StatusBarFixture : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    AppFrameStartupState& state = AppFrameState();
    saved_ = state;
    state.library1 = kq1_;
    state.library2 = kq2_;
    state.frameWindow = frame_;
    state.mdiClient = nullptr;
    LoadUIBitmapTable(kq2_, kUIBitmapTableId);
    RegisterCustomControls();
    ResetStatusItems();
    SetStatusWindow(nullptr);
  }
  void TearDown() override {
    GetStatusSources() = {};
    GetAppFrameServices().inContextHelpMode = nullptr;
    SetStatusWindow(nullptr);
    FreeUIBitmapTable();
    AppFrameState() = saved_;
    MenuAppFrameFixture::TearDown();
  }

  // Takes and dispatches every waiting message.
  static void Pump() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }

  AppFrameStartupState saved_;
};
