// The program's entry from the host: the outermost failure frame, the
// command line in the program's own form, the display, then WinMain. Without
// a display the program starts up on the virtual screen and ends as soon as
// its start-up is done.
#include <cstdio>
#include <string>
#include <vector>

#include "colour/ColourStartup.h"
#include "formats/FormatsStartup.h"
#include "guided/GuidedStartup.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/BlendModeMenuHooks.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PlaneDrawingHooks.h"
#include "imagedata/ScratchFileVolumes.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/VMStartup.h"
#include "pixels/DisplayHooks.h"
#include "pixels/PixelServices.h"
#include "platform/display/Display.h"
#include "platform/kernel/Module.h"
#include "platform/user/Message.h"
#include "shell/MemoryPreferencesDialog.h"
#include "shell/ProgramEntry.h"
#include "program/ImageDocumentHookup.h"
#include "shell/ProgramMainRoutine.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "shell/StatusText.h"
#include "toolbox/Failure.h"
#include "toolbox/MemorySettings.h"

namespace {

// The memory settings and the scratch disks of the preferences, for the
// virtual memory; the engine's scratch volumes, for the memory dialog.
void InstallMemorySettings() {
  VMStartupServices& vm = GetVMStartupServices();
  vm.applicationMemory = [] { return SetUpApplicationMemory(); };
  vm.scratchVolumes = [](std::string& primary, std::string& secondary) {
    primary = CurrentPreferences().firstScratchVolume.ToString();
    secondary = CurrentPreferences().secondScratchVolume.ToString();
  };
  vm.runMemoryPreferencesDialog = [](int kind) { RunMemoryPreferencesDialog(kind); };
  GetMemoryDialogServices().scratchVolumes = [] {
    std::vector<ScratchVolumeCandidate> volumes;
    TScratchVolumeIterator iterator;
    std::string name;
    int16_t reference = 0;
    while (iterator.Next(name, reference))
      if (reference != 0) volumes.push_back({name, reference});
    return volumes;
  };
}

}  // namespace

int main(int argc, char** argv) {
  InitFailureHandling();
  int result = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (!StartDisplay()) {
          std::fprintf(stderr, "Lumicrafter: nothing to show; the program ends after start-up.\n");
          // Once start-up is done and nothing is left to do, the run ends.
          SetMessageWaitHook([] {
            PostQuitMessage(0);
            SetMessageWaitHook(nullptr);
            return true;
          });
        }
        GetShellServices().programMain = ProgramMain;
        // What the shell and the drawing layer ask of the image engine.
        InstallBlendModeMenuHooks();
        InstallPlaneDrawingHooks();
        InstallColourSetup();
        InstallDisplayHooks();
        PixelServices().inModalState = InModalState;
        InstallFileFormats();
        InstallMemorySettings();
        GetFrameworkShellServices().startScratchWorker = StartAsyncIO;
        GetFrameworkShellServices().stopScratchWorker = StopAsyncIO;
        InstallImageDocumentEngine();
        InstallGuidedInterface();
        GetStatusSources().vmTotalBytes = [](int32_t& total, int32_t& second) { VMTotalBytes(total, second); };
        std::string line = ProgramCommandLine(argc, argv);
        result = WinMain(GetModuleHandle(nullptr), nullptr, line.data(), 1 /* SW_SHOWNORMAL */);
        StopDisplay();
      })) {
    frame.Catch();
    result = 1;
  }
  frame.Pop();
  return result;
}
