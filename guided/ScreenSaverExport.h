#pragma once
// The screen-saver slide show (Screen Saver, 10079): the front photo is
// written as a BMP slide into the slide folder the screen saver's catalog
// names, its thumbnail is added to the catalog, and the slide show is played
// from the same dialog. The screen saver's folder comes from
// WIN.INI ([Berkeley Systems] After Dark), the catalog's name from its
// "modules.ini" ([Slide Show] CatalogName).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/dialogs/TGDialog.h"
#include "guided/GuidedAlerts.h"

class TImageDocument;

inline constexpr int16_t kScreenSaverDialogView = 10206;

class TVXScreenSaverDialog : public TTGDialog {};

// The screen saver's folder and its catalog's path.
std::string ScreenSaverFolder();
std::string SlideShowCatalogPath();
// The slide folder the catalog names, when the catalog can be read and its
// folder text ends within its field.
bool SlideFolderNamed(std::string& folder);
// The same, when it names a folder that exists.
bool FindSlideFolder(std::string& folder);
// The first use on this desktop, where no screen saver made a catalog: the
// person is asked where the slide show goes (a folder of its own under the
// pictures folder is offered); the catalog is made there without slides,
// its folder holding the slides, and the settings name it. False when the
// person cancels; a failure to write raises its cause.
bool SetUpSlideShow(std::string& folder);
// The slide files of the catalog's entries that are there.
std::vector<std::string> SlideShowSlides();
// 0 when the name is acceptable (and then cut at its dot), 1 after the
// alert that says why not.
int16_t CheckSlideName(std::string& name);
// Writes the document as the slide name.bmp into the folder and adds it to
// the catalog, which is replaced whole. False after alert 10007 when the
// catalog cannot take another slide (nothing is written then); any other
// failure raises its cause.
bool AddSlideToCatalog(TImageDocument* document, const std::string& name, const std::string& folder);
// Plays the slide show: no screen saver here reads the catalog, so the
// program shows the slides itself (SlideShowPlayer.h).
void LaunchScreenSaver();
// The export dialog for the front photo.
void RunScreenSaverExport();
