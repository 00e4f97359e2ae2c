#pragma once
// The 'tool' preference unit: its start names the tools the key and view
// rules choose and makes the marquee the selected tool; reading it selects
// the pointer tool (each tool then reads whether it was the selected one).
// Its block holds nothing: each tool keeps its own settings.
#include <cstdint>

class TView;

constexpr int16_t kToolsUnitVersion = 44;

// The start of the 'tool' unit.
void SetUpToolsPalette();
// Makes the unit (once); it starts before the other units.
void InstallToolsUnit();

// The Options panel: the palette panel whose show command is 1111 (none
// before the tools palette is built).
class TPalettePanel;
TPalettePanel* GetToolOptionsPanel();
// Brings the Options panel forward when it is not shown: out of the
// palette it shares when the window given is that palette. With resize the
// palette is then fitted to its panels and selected.
void ShowToolOptions(bool resize, TView* window);
