#pragma once
// The small guided windows around the painting tools: the hint window that
// opens beside the main palette with the brushes (or the line tool's
// options) when a painting tool is chosen, and the colour-change hint.
#include <cstdint>
#include "guided/GuidedViews.h"

class TPalettePanel;
class TFloatPalette;


enum : int16_t { kBrushHint = 31, kSmudgeHint = 32, kEraserHint = 33, kLineHint = 34, kColorChangeHintTitle = 78 };

// The hint window for a painting tool (kind: the guide string of its title);
// none while the application's busy count is above 1.
TPalettePanel* OpenToolHint(int16_t kind);
TPalettePanel* OpenColorChangeHint();
// The hint panel open now (none), and the window that holds it.
TPalettePanel* GuideHintPanel();
TFloatPalette* GuideHintWindow();
// Takes the hint panel out of the hint window, gives a borrowed panel back
// to the palette it came from, and closes the window. Answers whether there
// was one.
bool CloseToolHint();
// Once the queue reaches it: with no photo left in front, the hint window
// goes (a painting tool's brushes mean nothing without a photo), the pointer
// coming back as the current tool.
void PostHintClosingWithoutPhoto();
