#pragma once
// The general preferences record: one record for the whole run, kept by the
// "pref" preference unit and edited by the preferences dialogs.
#include <cstdint>
#include <functional>
#include <vector>

#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"

struct PreferencesRecord {
  int16_t colourPicker = 2;         // 1: the program's picker, else the system's
  int16_t interpolation = 2;        // 0-based method
  int16_t toolSetting = 0;
  uint8_t channelsDisplay = 0;
  uint8_t fastCmyk = 1;
  uint8_t systemPalette = 0;
  uint8_t diffusionDither = 1;
  uint8_t tableAnimation = 0;
  uint8_t beepWhenDone = 0;
  uint8_t rememberPaletteLocations = 0;
  uint8_t exportClipboard = 1;
  uint8_t guidedOption = 0;
  uint8_t antiAliasing = 1;
  int16_t rulerUnits = 1;           // 0-based item of the ruler popup
  uint8_t traditionalPoints = 0;    // 1: 72.27 points an inch
  uint8_t pantOption = 1;
  Fixed columnWidth = 0x28000;      // inches, 16.16
  int16_t columnWidthUnit = 4;
  Fixed gutter = 10922;             // inches, 16.16
  int16_t gutterUnit = 4;
  CountedString firstScratchVolume;
  CountedString secondScratchVolume;
  int16_t otherCursor = 1;
  int16_t paintingCursor = 2;
  int16_t newDocumentSaveMode = 2;
  uint8_t newDocumentFlag1 = 1;
  uint8_t newDocumentFlag2 = 1;
  uint8_t newDocumentFlag3 = 0;
  uint8_t tiffOption = 0;
  uint8_t pickerPanelOption = 1;
  uint8_t compositeOption = 1;
  int16_t scratchExtra = 0;         // copied along by the scratch-disk dialog, not stored
};

// The record in force.
PreferencesRecord& CurrentPreferences();

// What the rest of the program does when the preferences change.
struct PreferencesApplyServices {
  // The channels display, fast CMYK, system palette or dither changed: every
  // image view of every open document prepares its display again.
  std::function<void()> prepareImageViewsAgain;
  // The ruler units or the points per inch changed: every open document
  // redraws all its views.
  std::function<void()> invalidateAllDocumentViews;
  // The colour picker panel option changed.
  std::function<void()> switchPickerRepresentation;
};
PreferencesApplyServices& GetPreferencesApplyServices();
// Makes the record current and tells the program what changed.
void ApplyPreferences(const PreferencesRecord& record);
// 72.27 with traditional points, else 72.
double PointsPerInch();

// The transparency background.
struct BackgroundSettings {
  uint8_t gridOn = 0;
  uint8_t first[4] = {0, 255, 255, 255};   // 0, red, green, blue
  uint8_t second[4] = {0, 204, 204, 204};
  int16_t gridSize = 8;
  uint8_t preview = 1;
};
BackgroundSettings& CurrentBackground();
bool SameBackground(const BackgroundSettings& a, const BackgroundSettings& b);

// What the transparency background asks of the open documents.
struct BackgroundServices {
  // Whether some open document can show the background: none of its visible
  // layers is a plain opaque one.
  std::function<bool()> anyDocumentShowsBackground;
  // Every such document rebuilds its composite with the new background.
  std::function<void()> invalidateBackgroundDocuments;
};
BackgroundServices& GetBackgroundServices();
// The settings become current (the grid is on when its size is not 0; the
// colours and size are taken only then) and the documents redraw.
void ApplyBackground(const BackgroundSettings& settings);
// Turns the grid on or off; when that changed and refresh is asked, the
// documents redraw.
void SetCheckerGridOn(bool on, bool refresh);

// The record's defaults on this system (ruler units follow the metric setting).
PreferencesRecord DefaultPreferences();
// Whether the screen had the same size when the preferences were written.
bool ScreenSizeUnchangedSincePrefs();
// The plug-in list cached in the preferences (its bytes; empty when it was
// skipped or not there).
const std::vector<uint8_t>& CachedPlugInList();
// The plug-in host hands over the list it found, to be cached at quit.
void SetCachedPlugInList(std::vector<uint8_t> bytes);
// Or it gives the writer of the list, asked each time the block is written.
void SetPlugInCacheWriter(std::function<std::vector<uint8_t>()> writer);
