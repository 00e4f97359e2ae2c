#include "framework/application/FrameworkStartup.h"

#include <string>

#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/controls/ControlSignatures.h"
#include "framework/documents/Document.h"
#include "framework/objects/DependencyRegistry.h"
#include "framework/streams/FileWorker.h"
#include "framework/views/Adorner.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "framework/views/ViewBuilder.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/WindowsVersion.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/ScreenDeviceUnderView.h"

namespace {

InternationalCharacters gInternational;
EnvironmentRecord gEnvironment;
SharedPoint gSharedMousePoint;
int gScreenWidth = 0;
int gScreenHeight = 0;
DrawingPort* gFrameworkScratchPort = nullptr;
constexpr uint16_t kHiddenChildClassString = 10081;

char IntlCharacter(const char* key, const char* fallback) {
  char buffer[32] = {};
  GetProfileString("intl", key, fallback, buffer, sizeof buffer);
  return buffer[0] != 0 ? buffer[0] : fallback[0];
}

}  // namespace

const InternationalCharacters& GetInternationalCharacters() { return gInternational; }
const EnvironmentRecord& GetEnvironmentRecord() { return gEnvironment; }
SharedPoint FrameworkDefaultPoint() { return {4, 4}; }
int ScreenWidth() { return gScreenWidth; }
int ScreenHeight() { return gScreenHeight; }

void InitFrameworkToolbox() {
  auto& appFrame = GetFrameworkAppFrameServices();
  GetPagingDriveOnce();
  StartFileStreamWorker();
  if (appFrame.startScratchWorker) appFrame.startScratchWorker();
  InitScreenDevice();
  // The screen device under a view: the drawing layer's devices, found by
  // the frame of the view or of its window.
  InstallScreenDeviceList();
  ScreenDevices().viewFrame = [](const TView* view) { return view->GetFrame(); };
  ScreenDevices().viewWindow = [](const TView* view) -> const TView* {
    return const_cast<TView*>(view)->GetWindow();
  };
  gInternational.decimal = IntlCharacter("sDecimal", ".");
  gInternational.list = IntlCharacter("sList", ",");
  gInternational.thousands = IntlCharacter("sThousand", ",");
  // Counted strings take their list items and decimal separator from here.
  StringServices().listString = [](uint16_t list, uint16_t item) {
    std::string text;
    LoadListString(text, list, item);
    return CountedString(text);
  };
  StringServices().decimalSeparator = [] { return gInternational.decimal; };
  // Double-byte tests of the system script and widths in the current port's font.
  InstallTextStringServices();
  gSharedMousePoint = {};
  if (appFrame.buildMenuBar) appFrame.buildMenuBar();
  gEnvironment.systemVersion = 0x0700;
  gEnvironment.capabilities.fill(true);
  gEnvironment.capabilities[8] = false;
  if (GetViewBuilder() == nullptr) new TViewBuilder;
  // The display is never palette-based here: the stock palette serves.
  InitDefaultAppPalette();
  if (gFrameworkScratchPort == nullptr) {
    const ShortRect rect{0, 0, 100, 100};
    gFrameworkScratchPort = FailIfNull(NewPortForWindow(nullptr, rect, "", 0, 0));
  }
  SetCurrentPort(gFrameworkScratchPort);
  if (appFrame.setModalDialogWindowToFrame) appFrame.setModalDialogWindowToFrame();
  GetClipboardHandler();
}

void InitFrameworkClasses() {
  // The framework's class names (stand-ins for those not built yet), their
  // signatures and the dialog controls' signatures.
  RegisterFrameworkClasses();
  // What windows ask of documents is there before the first document.
  InstallDocumentWindowServices();
  InitSharedAdorners();
  gSharedMousePoint = {};
  gScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  gScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  if (GetDependencyRegistry() == nullptr) {
    auto* table = FailIfNull(new TDependencyTable);
    table->InitDependencyTable();
    SetDependencyRegistry(table);
  }
  auto& services = GetApplicationServices();
  auto& appFrame = GetFrameworkAppFrameServices();
  const std::string className = services.libraryString ? services.libraryString(kHiddenChildClassString, 24) : std::string();
  if (appFrame.createHiddenChildWindow && !className.empty()) appFrame.createHiddenChildWindow(className);
}

void ShutDownApplication() {
  auto& appFrame = GetFrameworkAppFrameServices();
  if (appFrame.stopPeriodicTimer) appFrame.stopPeriodicTimer();
  SaveRecentFiles();
  RestoreApplicationKeyboardSpeed();
  SetCurrentPort(nullptr);
  ShutdownFramework();
  if (appFrame.disposeAllMenus) appFrame.disposeAllMenus();
  if (appFrame.shutdownDrawing) appFrame.shutdownDrawing();
  StopFileStreamWorker();
  if (appFrame.stopScratchWorker) appFrame.stopScratchWorker();
}

void ShutdownFramework() {
  if (gApplication == nullptr) return;
  TApplication* application = gApplication;
  application->HandleEvent(kQuitEvent, application, nullptr);
  // A run ended from outside (the loop's quit message with no Quit command
  // before it) still has documents open: they go with their windows while
  // the drawing layer is there, without asking. Each removes itself from the
  // list when it is freed.
  while (application->Documents().GetSize() > 0) {
    TBaseObject* document = application->Documents().At(1);
    const int32_t before = application->Documents().GetSize();
    document->Free();
    if (application->Documents().GetSize() == before) application->RemoveDocument(document);
  }
  // Each window removes itself from the list when it is freed.
  while (application->Windows().GetSize() > 0) {
    TBaseObject* window = application->Windows().At(1);
    const int32_t before = application->Windows().GetSize();
    window->Free();
    if (application->Windows().GetSize() == before) application->RemoveWindow(window);
  }
  application->Free();
  delete GetViewBuilder();
  if (gFrameworkScratchPort != nullptr) {
    if (GetCurrentPort() == gFrameworkScratchPort) SetCurrentPort(nullptr);
    DisposePort(gFrameworkScratchPort);
    gFrameworkScratchPort = nullptr;
  }
  auto& appFrame = GetFrameworkAppFrameServices();
  if (appFrame.resetMenuBarState) appFrame.resetMenuBarState();
}
