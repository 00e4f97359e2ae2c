#pragma once
// The small actions the activities' step buttons are made of (a tool chosen,
// a menu command handed to the photo, a filter run by name, a guide layer
// made current ...), shared by every activity handler.
#include <cstdint>
#include <string>

#include "guided/activities/ActivityCatalogue.h"
#include "guided/activities/CatalogueActivityState.h"
#include "toolbox/LongRect.h"

class TActivityPanelHandler;
struct ColorBalanceValues;
class TRasterView;

// Runs one action for the handler, whose own state the action may change;
// false when the action hands the command on (the common command handler's
// answer, or a command the guided shell answers itself).
bool RunActivityAction(TActivityPanelHandler& handler, CatalogueActivityState& state, int32_t command,
                       const ActionStep& step);
// The sign's words (guide string 88) go into the type settings, which are
// applied.
void ApplySignWords(const TypeSettingsRecord& settings);

// The colour balance whose midtones lean to the colour: each component x
// 100 / 256 (0 to 99), all else 0.
ColorBalanceValues MidtonesFromColour(uint8_t red, uint8_t green, uint8_t blue);
// Set while the guided free resize runs from an activity's step.
bool& GuidedResizeFlag();
// The photo resampled to 72 pixels per inch, its print size kept.
void ResampleForScreen(TRasterView* view);

// The active image view, none without a photo.
TRasterView* ActivityView();
// The menu command to the current target, only while there is a photo.
void DispatchWithView(int32_t command);
// Waits for everything posted so far, only while there is a photo.
void WaitWithView();
// The layer named by the guide string: added above the current layer when
// the photo has none (alert 10001 when it can take no more); with select it
// is made current too.
void GuideLayerNamed(int16_t item, bool select);
// Makes the photo's layer named by the guide string current.
void SelectGuideLayerNamed(int16_t item);
// Whether the photo has a layer named by the guide string.
bool HasGuideLayerNamed(int16_t item);
// The guided text at a point of the view (view coordinates); without room
// for the text's layer alert 10015.
void TextAtPoint(TRasterView* view, LongPoint point);
// The text at the top left of the view's visible part, 80 down and 40 right.
void TextAtView();
// The marquee at its defaults, then select none; the layer-move tool.
void MarqueeAction();
void MoveToolAction();
// Free Rotate and Free Resize with the layer-move tool, and their tips.
void FreeRotateAction();
void FreeResizeAction();
// The rectangle "left top right bottom" of an item of a string list; empty
// (all 0) when the item is empty or malformed.
LongRect ReadListRectangle(int16_t list, int16_t item);
