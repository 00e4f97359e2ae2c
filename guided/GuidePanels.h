#pragma once
// How guide windows and activity panels are built: an empty guided palette
// from view 10001 placed beside the main button palette, and panels from view
// resources titled by the name of their resource.
#include <cstdint>
#include "guided/GuidedViews.h"
#include "guided/GuidedAlerts.h"

class TFloatPalette;
class TPalettePanel;
class TView;
class TVXPaletteTitle;
class TWindow;

constexpr int16_t kPictureLibraryItem = 93;
constexpr int16_t kSourceList = 10010;

TFloatPalette* NewGuideWindow();
// The panel of the view resource, added to the window without coming forward.
TPalettePanel* AddGuidePanel(TFloatPalette* window, int16_t viewId);
// The same, not added: it only remembers the window as its owner.
TPalettePanel* NewGuidePanel(TFloatPalette* window, int16_t viewId);
TPalettePanel* AddSourcePanel(TFloatPalette* window, int16_t viewId);
// The activity's picture panel from the picture library (guide string 93 in
// the data folders); panel 10340 after alert 10013 when it cannot be opened.
TPalettePanel* AddPicturePanel(TFloatPalette* window, int16_t viewId);
// Hides the buttons of the photo sources (string list 10010) that nothing
// supplies, closing up the ones after them: a source is supplied by a
// plug-in or a file format of its name, or else by any acquire module (the
// scanner and camera buttons stand for whatever scanner or camera module is
// installed, whatever its name).
void HideMissingSources(TFloatPalette* window);
// Tab colours of a guided title: schemes 0 to 3.
void SetTitleColors(TVXPaletteTitle* title, int16_t scheme);
TVXPaletteTitle* GuideTitleOf(TFloatPalette* window);

// The guide window of a main button's command (9994-9996, 10002-10004, 10030).
TWindow* BuildGuideWindow(int32_t command);

// What the source panels look up: the names of the plug-in modules and of
// the file formats (set by those subsystems; none until then).
struct GuideSourceNames {
  bool (*plugInNamed)(const char* name) = nullptr;
  bool (*formatNamed)(const char* name) = nullptr;
  bool (*anyAcquireSource)() = nullptr;
};
GuideSourceNames& GetGuideSourceNames();
