#pragma once
// The palette module: the list of floating palettes, the list of all panels
// and the five outline patterns, made at start-up and freed at the end, and
// the module's operations on them.
#include <cstdint>
#include <functional>
#include <vector>

#include "toolbox/DrawingPort.h"
#include "toolbox/FourCharCode.h"

class TFloatPalette;
class TObjectDeque;
class TPalettePanel;
class TView;

// Every floating palette, in the order they were built.
std::vector<TFloatPalette*>& FloatingPalettes();
// Every panel, in creation order (null before the module starts).
TObjectDeque* AllPanels();
// A panel joins the list (made on first use) and leaves it.
void ListPanel(TPalettePanel* panel);
void UnlistPanel(TPalettePanel* panel);
// Outline pattern n (1 to 5) of 'PAT#' 2670: the fifth is the pen of every
// drag outline and drop-target highlight.
const PortPattern& OutlinePattern(int n);

// The panel of the list of all panels with the view identifier, or null.
TPalettePanel* FindPanelById(FourCharCode id);
// The first panel of the list of all panels with the show command, or null.
TPalettePanel* FindPanelByShowCommand(int32_t command);
// A new, empty palette from template 2670; -108 when it cannot be made.
TFloatPalette* NewPanelPalette();
// When the tool options panel is shown it applies its pending edits and the
// view is focused again.
void ApplyOptionsPanelEdits(TView* view);

// What the palettes ask of the tools and the guided activities, registered
// by those subsystems (until then: no options panel, no tool to reset).
struct PaletteModuleHooks {
  std::function<TPalettePanel*()> toolOptionsPanel;
  // A palette closes: the current tool goes back to the pointer unless the
  // palette is the guided activities' own.
  std::function<void(TFloatPalette* palette)> paletteClosing;
};
PaletteModuleHooks& GetPaletteModuleHooks();

// Each shown palette realises the standard colour table (the active image
// view changed).
void RealizeStandardPalettes();

// Registers the palette classes with the class registry, the module's start
// and end, and what the dialogs and the preferences ask of the palettes
// (their menus, their default places). Called once at program start.
void InstallPaletteModule();
// The module's start and end (run by the preference units' start and end):
// the lists, the outline patterns and the palette menu behaviour.
void StartPaletteModule();
void EndPaletteModule();
