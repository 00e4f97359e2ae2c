#pragma once
// A frame with the custom control classes registered, the UI bitmap table
// loaded and the first resource library known to the shell, for the status
// bar and slider tests.
#include "tests/appframe/MenuShellFixture.h"

#include "appframe/CustomControls.h"
#include "appframe/ShellGlobals.h"
#include "appframe/ShellServices.h"
#include "appframe/StatusBar.h"
#include "appframe/StatusText.h"
#include "appframe/UiBitmaps.h"

class StatusBarFixture : public MenuShellFixture {
 protected:
  void SetUp() override {
    MenuShellFixture::SetUp();
    ShellStartupState& state = ShellState();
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
    GetShellServices().inContextHelpMode = nullptr;
    SetStatusWindow(nullptr);
    FreeUIBitmapTable();
    ShellState() = saved_;
    MenuShellFixture::TearDown();
  }

  // Takes and dispatches every waiting message.
  static void Pump() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }

  ShellStartupState saved_;
};
