// Feeds arbitrary bytes to the preferences loader as the preferences file,
// with every preference unit the program registers: the program is started
// once as its entry starts it (resource libraries, frame, the start-up
// wiring, the application and its first load with no file, which starts
// every unit and the palettes they fill), and each input is then loaded as
// the program loads its file, every unit reading its block or taking its
// defaults.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "framework/application/FrameworkStartup.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "program/ProgramServices.h"
#include "appframe/AboutWindow.h"
#include "appframe/EditorApplication.h"
#include "appframe/MainFrame.h"
#include "appframe/ProgramEntry.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/Win32Services.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/Failure.h"

namespace {

std::string gHostPath;

void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_prefs: %s\n", why);
  std::abort();
}

// The program as its entry and main routine start it, short of the message
// loop; it lives as long as the process.
void StartProgram() {
  StartFuzzTarget();
  std::string folder = (std::filesystem::temp_directory_path() / "lumi-fuzz-prefs-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) Fail("no scratch folder");
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  gHostPath = folder + "/prefs.psp";
  UseVirtualClock(true);
  AppFrameStartupState& state = AppFrameState();
  DetectWindowsVersion();
  state.programInstance = GetModuleHandle(nullptr);
  state.library1 = LoadLibrary("KQ1.DLL");
  state.library2 = LoadLibrary("KQ2.DLL");
  if (state.library1 == nullptr || state.library2 == nullptr) Fail("the resource libraries are not beside the target");
  SetProgramIniFile(state.library1);
  InitFileAndResourceLayer(state.library1, state.library2, state.programInstance);
  ReadIniFlags(false);
  UpdateSystemColors();
  SetMainFrame(new MainFrame(0, state.programInstance, nullptr));
  SetPreferencesFilePath(HostPathToProgram(gHostPath));
  InstallProgramServices();
  InstallAppFrameApplicationServices();
  InstallStartupPanelServices();
  InitFrameworkToolbox();
  InitFrameworkClasses();
  auto* application = new TEditorApplication;
  if (!IgnoreFailure([&] { application->InitApplication(); }) || !PreferencesLoaded())
    Fail("the program did not start");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartForTheProcess(StartProgram), true);
  (void)started;
  if (FILE* f = std::fopen(gHostPath.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) ResetPrefsUnitRunState(u);
  IgnoreFailure([] { LoadPreferences(); });
  std::remove(gHostPath.c_str());
  return 0;
}
