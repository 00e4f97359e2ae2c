// A module written only against the installed kit: the kit is installed to a
// folder of its own, its example filter compiled there with the system's C
// compiler (and the headers checked as plain C by clang too), its property
// list compiled with the installed kqrc and attached with objcopy. The
// program, told of the module's folder by PLUGINDIRECTORY, still has the
// modules it comes with (the BMP format among them), offers the
// example in the Effects menu, shows its settings dialog, and the photo comes
// out as the example's arithmetic says; Last Filter repeats it without the
// dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appframe/CommandEntry.h"
#include "plugins/FilterMenu.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/host/SettingsDialogViews.h"
#include "tests/appframe/ResourceDialogFixture.h"
#include "tests/program/ProgramScript.h"

namespace {

namespace fs = std::filesystem;
using namespace program_script;

int Shell(const std::string& command) {
  const int status = std::system((command + " >>" + (fs::path(LUMI_TEST_OUTPUT) / "module-kit.log").string() + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The samples of every channel of the document, channel after channel.
std::vector<uint8_t> Samples(TImageDocument* document) {
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const LongRect b = document->BoundsRef();
  const size_t size = size_t(b.right - b.left) * size_t(b.bottom - b.top);
  std::vector<uint8_t> bytes(3 * size);
  for (int16_t c = 0; c < 3; ++c) CopyPlaneRowsOut(*planes[c], b, bytes.data() + size_t(c) * size, b.right - b.left);
  return bytes;
}

struct SettingsItems : DialogItems<TModuleSettingsDialog> {
  using DialogItems::Click;
  using DialogItems::Dialog;
  using DialogItems::Item;
  using DialogItems::Type;
  using DialogItems::View;
};

TEST(ModuleKitInteropTest, AModuleBuiltAgainstTheInstalledKitRunsInTheProgram) {
  const fs::path bin = LUMI_BIN_DIR;
  const fs::path work = fs::path(LUMI_TEST_OUTPUT) / "module-kit";
  const fs::path prefix = work / "prefix";
  const fs::path modules = work / "modules";
  fs::remove_all(work);
  fs::create_directories(modules);

  // The kit as a module author gets it.
  ASSERT_EQ(Shell("cmake --install " + Quoted(bin.parent_path()) + " --prefix " + Quoted(prefix) + " --component kit"),
            0);
  const fs::path kit = prefix / "share/lumicrafter/kit";
  for (const char* file : {"include/lumicrafter/Lumicrafter.h", "share/lumicrafter/kit/README.md", "bin/kqrc"})
    ASSERT_TRUE(fs::exists(prefix / file)) << file;

  // Built outside the tree, with nothing but the kit.
  const fs::path module = modules / "Lift.8BF";
  const fs::path res = work / "Lift.res";
  ASSERT_EQ(Shell("cc -std=c99 -Wall -Wextra -pedantic -Werror -O2 -fPIC -shared -fvisibility=hidden -I " +
                  Quoted(prefix / "include") + " -o " + Quoted(module) + " " + Quoted(kit / "LiftFilter.c")),
            0);
  if (Shell("command -v clang") == 0) {
    std::ofstream(work / "headers.c") << "#include \"lumicrafter/Lumicrafter.h\"\nint main(void) { return 0; }\n";
    EXPECT_EQ(Shell("clang -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only -I " + Quoted(prefix / "include") +
                    " " + Quoted(work / "headers.c")),
              0);
  }
  ASSERT_EQ(Shell(Quoted(prefix / "bin/kqrc") + " -o " + Quoted(res) + " " + Quoted(kit / "LiftFilter.kqr")), 0);
  ASSERT_EQ(Shell("objcopy --add-section .kqres=" + Quoted(res) +
                  " --set-section-flags .kqres=noload,readonly " + Quoted(module)),
            0);

  // The program, with the module's folder as PLUGINDIRECTORY.
  const auto writeIni = [&] {
    const fs::path settings = fs::path(std::getenv("XDG_CONFIG_HOME")) / "lumicrafter" / "Settings";
    fs::create_directories(settings);
    std::string folder = "Z:" + modules.string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::ofstream(settings / "Lumicraft.ini") << "[Lumicrafter 1.0]\nPLUGINDIRECTORY=" << folder << "\n";
  };
  AnswerNewImage(70, 90);
  bool lift = false, bmp = false, dialog = false;
  std::vector<uint8_t> before, once, twice;
  std::vector<Step> steps = {NewDocument(), [&] {
                               TImageDocument* document = FirstDocument();
                               ASSERT_NE(document, nullptr);
                               FillPattern(document);
                               before = Samples(document);
                               bmp = HasPlugInNamed(CountedString("BMP"));
                               TFilterParams* filter = FindFilterByName(CountedString("Lift..."));
                               lift = filter != nullptr;
                               if (filter != nullptr) MenuCommandEntry(filter->Command());
                             }};
  // Its settings dialog: 25 levels darker.
  steps.push_back([&] {
    dialog = SettingsItems::Dialog() != nullptr;
    if (!dialog) return;
    SettingsItems::Type("nm01", "25");
    SettingsItems::Click(
        static_cast<HWND>(SettingsItems::View("rw02")->FindSubView(FourCC("ch02"))->GetWindowHandle()));
  });
  steps.push_back([&] {
    if (dialog) SettingsItems::Click(SettingsItems::Item("ok  "));
  });
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    once = Samples(FirstDocument());
    MenuCommandEntry(kLastFilterCommand);
    gApplication->ProcessPendingCommands();
  });
  steps.push_back([&] { twice = Samples(FirstDocument()); });
  ASSERT_EQ(RunScript("module-kit-program", steps, {}, writeIni), 0);

  EXPECT_TRUE(bmp) << "the modules the program comes with are still read";
  ASSERT_TRUE(lift) << "the module of PLUGINDIRECTORY is offered";
  ASSERT_TRUE(dialog) << "its settings dialog shows";
  std::vector<uint8_t> darker(before.size()), darkerTwice(before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    darker[i] = uint8_t(std::max(0, before[i] - 25));
    darkerTwice[i] = uint8_t(std::max(0, before[i] - 50));
  }
  EXPECT_TRUE(once == darker) << "the settings chosen in its dialog";
  EXPECT_TRUE(twice == darkerTwice) << "Last Filter: the same settings again";
}

}  // namespace
