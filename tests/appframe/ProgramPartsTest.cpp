// Parts of the program's start-up on their own: the engine's classes, the
// modal level the application frame reads from the application, and the server's
// registry entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/application/Application.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/PlaceholderView.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Registry.h"
#include "appframe/EditorApplication.h"
#include "appframe/ModalDialog.h"
#include "appframe/ServerRegistration.h"
#include "tests/appframe/MenuAppFrameFixture.h"

namespace {

class RealDialogClass : public TBaseObject {};

TEST(EngineClassesTest, NamesWithoutTheirClassGetStandInsAndRealClassesKeepTheirs) {
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  // A class of a later subsystem that joined before the list is registered wins.
  RegisterObjectClass<RealDialogClass>("TBrightnessDialog");
  const ObjectMaker real = registry.FindMakerByName("TBrightnessDialog");
  RegisterEngineClasses();
  EXPECT_EQ(registry.FindMakerByName("TBrightnessDialog"), real);
  // Every name the templates use makes a view, its own class's or a stand-in
  // for it while the class is not part of the program.
  for (const char* name : {"TLineOptions", "TTypeDialog", "TToolsPalette", "TScratchView"}) {
    TBaseObject* object = registry.CreateByName(CountedString(name));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_NE(dynamic_cast<TView*>(object), nullptr) << name;
    object->Free();
  }
  // The engine's fields and base dialog are real classes.
  for (const auto& [name, id] : {std::pair{"TFixedPoint", FourCC("fixp")}, std::pair{"TTGDialog", FourCC("tgdi")},
                                 std::pair{"TRadioCluster", FourCC("racl")}}) {
    TBaseObject* object = registry.CreateByName(CountedString(name));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->GetClassID(), id) << name;
    object->Free();
  }
  // Registering again (a second start) adds no second entry.
  const int32_t names = registry.NameCount();
  RegisterEngineClasses();
  EXPECT_EQ(registry.NameCount(), names);
}

// A dialog that looks at the modal level while it runs and ends at once.
class LevelDialog : public ModalDialogView {
 public:
  explicit LevelDialog(HWND window) : window_(window) {}
  HWND DialogWindow() override { return window_; }
  void PrepareWindow() override {
    shellLevel = ApplicationModalLevel();
    applicationLevel = gApplication->ModalLevel();
    SetMessageWaitHook([] {
      SetMessageWaitHook(nullptr);
      EndModalLoop(kResultOK);
      PostMessage(nullptr, WM_NULL, 0, 0);
      return true;
    });
  }
  int shellLevel = 0;
  int applicationLevel = 0;

 private:
  HWND window_;
};

class ModalLevelTest : public MenuAppFrameFixture {};

TEST_F(ModalLevelTest, TheAppFrameReadsTheApplicationsLevelWhichEachDialogRaises) {
  auto* application = new TApplication;
  application->Init(FourCC("VXUT"));
  EXPECT_EQ(ApplicationModalLevel(), 1);
  HWND window = CreateWindowEx(0, "TestFrame", "Dialog", WS_POPUP, 10, 10, 100, 80, frame_, nullptr, nullptr,
                               nullptr);
  LevelDialog dialog(window);
  EXPECT_EQ(RunModalDialog(&dialog), int32_t(kResultOK));
  EXPECT_EQ(dialog.shellLevel, 2);
  EXPECT_EQ(dialog.applicationLevel, 2);
  EXPECT_EQ(application->ModalLevel(), 1);
  // A modal behaviour raises the application's level; the application frame sees it.
  application->RaiseModalLevel();
  EXPECT_EQ(ApplicationModalLevel(), 2);
  application->LowerModalLevel();
  DestroyWindow(window);
  application->Free();
  EXPECT_EQ(ApplicationModalLevel(), 1);
}

TEST(ServerRegistrationTest, TheScriptIsNamedAfterTheProgramFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"LUMICRFT.EXE", "LUMICRFT.REG"}, {"lumicrafter.exe", "LUMICRAFTER.REG"},
      {"lumicrafter", "LUMICRAFTER.REG"}, {"lumicrafter.bin", ""}, {"KQ1.DLL", ""}, {".EXE", ""},
  };
  for (auto [program, script] : cases) EXPECT_EQ(RegistryScriptName(program), script) << program;
}

TEST(ServerRegistrationTest, RegisteringWritesTheProgramsPathIntoTheRegistry) {
  const std::filesystem::path folder = std::filesystem::path(LUMI_TEST_OUTPUT) / "server-registration";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  SetRegistryFile(HostPathToProgram((folder / "Registry.dat").string()));
  char saved[MAX_PATH + 1] = {};
  GetCurrentDirectory(MAX_PATH, saved);
  char program[513] = {};
  GetModuleFileName(nullptr, program, 512);
  EXPECT_TRUE(RegisterServer());
  SetCurrentDirectory(saved);
  auto value = [](const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS_REG) return std::string("-");
    char text[600] = {};
    DWORD size = sizeof text - 1, type = 0;
    RegQueryValueEx(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(handle);
    return std::string(text);
  };
  const std::string path = program;
  const std::string clsid = std::string("CLSID\\") + kServerClassId;
  EXPECT_EQ(value(clsid + "\\LocalServer32"), path);
  EXPECT_EQ(value(clsid + "\\DefaultIcon"), path + " ,0");
  EXPECT_EQ(value("Lumicrafter.Image.3\\shell\\print\\command"), path + " -p %1");
  EXPECT_EQ(value("Lumicrafter.PlugIn\\DefaultIcon"), path + ",2");
  EXPECT_TRUE(IsServerRegistered());
  // The registry lives on in its file.
  EXPECT_TRUE(std::filesystem::exists(folder / "Registry.dat"));
}

}  // namespace
