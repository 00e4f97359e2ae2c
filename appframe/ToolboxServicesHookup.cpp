#include "appframe/ToolboxServicesHookup.h"

#include "framework/application/Application.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/MainFrame.h"
#include "appframe/MenuManager.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/UiFonts.h"
#include "appframe/Win32Services.h"
#include "toolbox/ColorConversion.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/EventPolling.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/FontServices.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/PortServices.h"

void InstallToolboxServices() {
  PortServices& ports = DrawingPortServices();
  ports.desktopWindow = [] { return GetDesktopWindow(); };
  ports.invalidateRegion = [](HWND window, HRGN region) { InvalidateRgn(window, region, FALSE); };
  ports.invalidateRect = [](HWND window, const RECT* rect) { InvalidateRect(window, rect, FALSE); };
  ports.isApplicationActive = [] { return ApplicationIsActiveFlag(); };
  ports.updateSystemColors = [] { UpdateSystemColors(); };
  ports.redrawAllAfterSettingChange = [] { RedrawAllAfterSettingChange(); };
  ports.isDoubleByteSystem = [] { return IsDoubleByteScript(); };
  ports.installedFontNumber = [](const char* faceName) { return FindFontNumberByName(CountedString(faceName)); };

  // The program's own UI fonts and the code page of its version resource.
  RegisterUIFonts();
  // The installed fonts' names go into a menu of the menu manager.
  TheFontServices().appendMenuItem = [](void* menu, const char* name) {
    if (menu != nullptr) MenuAppendItem(static_cast<MenuRecord*>(menu), CountedString(name));
  };

  // With "-t" a held button is the one the message loop saw go down; the
  // button messages polling takes out are tracked as the loop's are.
  EventPollingServices& polling = TheEventPollingServices();
  polling.trackingSwitchOn = [] { return IsTestMode(); };
  polling.buttonDownFlag = [] { return MouseButtonIsDown(); };
  polling.noteButtonMessage = [](uint32_t message) { TrackMouseButtonMessage(message, 0); };

  // The system colour dialog belongs to the modal dialog when one is
  // enabled, else to the active window; the palettes are off while it is up.
  ColorDialogServices& colours = TheColorDialogServices();
  colours.owner = [] {
    HWND dialog = GetModalDialogWindow();
    return dialog != nullptr && IsWindowEnabled(dialog) ? dialog : GetActiveWindow();
  };
  colours.disableFloatingWindows = [](bool disable) { EnableFloatingWindows(!disable); };

  MemoryCheckServices& memory = GetMemoryCheckServices();
  if (!memory.measure) memory.measure = MeasureSystemMemory;
}
