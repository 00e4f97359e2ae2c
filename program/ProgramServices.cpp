#include "program/ProgramServices.h"

#include <string>
#include <vector>

#include "color/ColorStartup.h"
#include "formats/FormatsStartup.h"
#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/prefs/GeneralPreferences.h"
#include "guided/GuidedStartup.h"
#include "imagedata/BlendModeMenuHooks.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PlaneDrawingHooks.h"
#include "imagedata/ScratchFileVolumes.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/VMStartup.h"
#include "pixels/DisplayHooks.h"
#include "pixels/PixelServices.h"
#include "program/ImageDocumentHookup.h"
#include "platform/user/Input.h"
#include "appframe/MemoryPreferencesDialog.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StatusText.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/ProgressPolling.h"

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
  vm.controlAndAltHeld = [] { return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) < 0; };
  vm.modalDepth = [] { return gApplication != nullptr ? int(gApplication->ModalLevel()) : 0; };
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

void InstallProgramServices() {
  GetAppFrameServices().programMain = ProgramMain;
  // What the application frame and the drawing layer ask of the image engine.
  InstallBlendModeMenuHooks();
  InstallPlaneDrawingHooks();
  InstallColourSetup();
  InstallDisplayHooks();
  PixelServices().inModalState = InModalState;
  // The engine's own polls keep a long operation alive and let it be
  // cancelled, while one is open.
  PixelServices().isLongOperationOpen = IsBusyPeriodOpen;
  PixelServices().pollEventsAndCheckCancel = PollEventsAndCheckCancel;
  InstallFileFormats();
  InstallMemorySettings();
  GetFrameworkAppFrameServices().startScratchWorker = StartAsyncIO;
  GetFrameworkAppFrameServices().stopScratchWorker = StopAsyncIO;
  InstallImageDocumentEngine();
  InstallGuidedInterface();
  GetStatusSources().vmTotalBytes = [](int32_t& total, int32_t& second) { VMTotalBytes(total, second); };
}
