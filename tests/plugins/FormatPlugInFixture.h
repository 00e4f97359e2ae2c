/*
 * Sets up a test with a single format module, copied into a plug-in folder, discovered there by
 * name and bound to format_. Save and Open then send documents through that object and return the
 * failure they caught, if any, for the test to judge.
 */
#pragma once
// The BMP format module found in a plug-in folder of its own and bound to a
// format object; documents saved and opened through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "plugins/format/FormatPlugInFormat.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "tests/formats/JPEGDocumentFixture.h"
#include "tests/plugins/PlugInTestSupport.h"

class FormatPlugInTest : public JPEGDocumentFixture {
 protected:
  void SetUp() override {
    JPEGDocumentFixture::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    InstallFormatKind();
    std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/Plug-Ins/BMPFormat.8BI", folder_.HostPath("BMP.8BI"),
                               std::filesystem::copy_options::overwrite_existing);
    list_ = folder_.Discover();
    module_ = ModuleNamed(*list_, "BMP");
    ASSERT_NE(module_, nullptr);
    format_.Bind(module_);
  }

  CaughtFailure Save(TImageDocument* document, const std::string& name) {
    // An empty file is put in place first, so there is one to open for writing.
    Put(name, {});
    auto file = File(name, kPermissionReadWrite);
    const CaughtFailure caught = CatchAnyFailure([&] { format_.WriteFile(document, file.get()); });
    // Failures are caught above, so the file is closed whether or not the write succeeded.
    file->CloseAll();
    return caught;
  }
  CaughtFailure Open(const std::string& name, TImageDocument*& document) {
    document = NewDocument();
    auto file = File(name);
    const CaughtFailure caught = CatchAnyFailure([&] { format_.ReadFile(document, file.get()); });
    file->CloseAll();
    return caught;
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  PlugInModule* module_ = nullptr;
  TFormatPluginFormat format_;
};
