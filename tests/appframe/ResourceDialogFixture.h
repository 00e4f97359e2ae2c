#pragma once
// Dialogs built from the program's own resource libraries (KQ1.DLL, KQ2.DLL
// and Lumicrafter.res, as the build makes them) on the fixture's screen,
// with the engine's classes registered and dialogs centred over the frame as
// in the program. Tests skip when the resources are not built.
#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include <filesystem>
#include <string>

#include "framework/commands/HandlerChain.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/View.h"
#include "platform/kernel/Module.h"
#include "tests/appframe/DialogClicks.h"
#include "toolbox/FourCharCode.h"
#include "appframe/EditorApplication.h"
#include "appframe/ModalDialog.h"
#include "toolbox/ResourceManager.h"

class ResourceDialogFixture : public DocumentWindowFixture {
 protected:
  void SetUp() override {
    DocumentWindowFixture::SetUp();
    if (!std::filesystem::exists(std::string(LUMI_BIN_DIR) + "/" + kProgramResourceFileName))
      GTEST_SKIP() << "resources not built";
    kq1_ = LoadBuilt("KQ1.DLL");
    kq2_ = LoadBuilt("KQ2.DLL");
    program_ = LoadBuilt(kProgramResourceFileName);
    ASSERT_NE(kq1_, nullptr);
    ASSERT_NE(kq2_, nullptr);
    ASSERT_NE(program_, nullptr);
    InitResourceLayer(kq1_, kq2_, program_);
    RegisterEngineClasses();
    GetModalLoopWindows().frame = frame_->Window();
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    GetModalLoopWindows().frame = nullptr;
    if (kq1_ != nullptr) {
      ShutDownResourceLayer();
      FreeLibrary(program_);
      FreeLibrary(kq2_);
      FreeLibrary(kq1_);
    }
    DocumentWindowFixture::TearDown();
  }

 private:
  static HMODULE LoadBuilt(const char* name) {
    std::string path = "Z:" + std::string(LUMI_BIN_DIR) + "/" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    return LoadLibrary(path.c_str());
  }

  HMODULE kq1_ = nullptr;
  HMODULE kq2_ = nullptr;
  HMODULE program_ = nullptr;
};

// The items of the dialog of class DialogClass now up, found by their
// four-letter ids, read and worked as a person would.
template <class DialogClass>
class DialogItems {
 protected:
  static DialogClass* Dialog() { return dynamic_cast<DialogClass*>(CurrentDialog()); }
  static TView* View(const char (&id)[5]) { return Dialog()->FindSubView(FourCC(id)); }
  static HWND Item(const char (&id)[5]) {
    TView* view = View(id);
    return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  }
  static std::string Text(const char (&id)[5]) {
    char text[256] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  static void Click(HWND control, int dx = 8) { ClickControl(control, dx); }
  // Types into a field and lets the idle pass notice the change.
  static void Type(const char (&id)[5], const char* text) {
    SetWindowText(Item(id), text);
    AdvanceVirtualClock(1000);
    IdleStep(View(id), 1);
  }
  // Opens the popup's list; the next step picks its n-th item.
  static void Open(const char (&id)[5]) { OpenPopupList(Item(id)); }
  static void Pick(const char (&id)[5], int n) { PickPopupItem(Item(id), n); }
};
