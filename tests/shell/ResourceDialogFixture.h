#pragma once
// Dialogs built from the program's own resource libraries (KQ1.DLL, KQ2.DLL
// and Lumicrafter.res, as the build makes them) on the fixture's screen,
// with the engine's classes registered and dialogs centred over the frame as
// in the program. Tests skip when the resources are not built.
#include <gtest/gtest.h>

#include "tests/shell/DocumentWindowFixture.h"

#include <filesystem>
#include <string>

#include "platform/kernel/Module.h"
#include "shell/EditorApplication.h"
#include "shell/ModalDialog.h"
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
