#pragma once
// The screen-saver slide show (Screen Saver, 10079): the front photo is
// written as a BMP slide into the slide folder the screen saver's catalog
// names, its thumbnail is added to the catalog, and the screen saver can be
// started from the same dialog. The screen saver's folder comes from
// WIN.INI ([Berkeley Systems] After Dark), the catalog's name from its
// "modules.ini" ([Slide Show] CatalogName).
#include <cstdint>
#include <string>

#include "framework/dialogs/TGDialog.h"
#include "guided/GuidedAlerts.h"

class TImageDocument;

inline constexpr int16_t kScreenSaverDialogView = 10206;

class TVXScreenSaverDialog : public TTGDialog {};

// The screen saver's folder and its catalog's path.
std::string ScreenSaverFolder();
std::string SlideShowCatalogPath();
// The slide folder the catalog names, when the catalog can be read, its
// folder text ends within its field and names a folder that exists.
bool FindSlideFolder(std::string& folder);
// 0 when the name is acceptable (and then cut at its dot), 1 after the
// alert that says why not.
int16_t CheckSlideName(std::string& name);
// Writes the document as the slide name.bmp into the folder and adds it to
// the catalog. False after alert 10007 when the catalog cannot take
// another slide (nothing is written then); any other failure raises -108.
bool AddSlideToCatalog(TImageDocument* document, const std::string& name, const std::string& folder);
// Starts the screen saver's program, with no command line; a failure is
// not reported.
void LaunchScreenSaver();
// The export dialog for the front photo.
void RunScreenSaverExport();
