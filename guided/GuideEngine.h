#pragma once
// How guided commands reach the engine: menu commands handed to the
// application's current target, the filters found by name, the zoom of the
// active view with the main palette's caption, and the guide layer.
#include <cstdint>
#include <string>

class TCommandBase;
class TImageDocument;
class TRasterView;

// The active image view and its document (none: no document is open).
TRasterView* GuideView();
TImageDocument* GuideDocument();
bool GuideHasSelection();
// A selection that covers the whole image.
bool GuideSelectionCoversAll();

// Hands the number to the application's current target as a menu command.
void SendMenuCommand(int32_t command);

// The filter of that name runs through its menu command; alert 10005 when
// there is none (or it has no command).
void RunFilterByName(const std::string& name);
// The same with the name of item n of the filter names (list 4000).
void RunFilterByListItem(int16_t item);
std::string FilterNameOfListItem(int16_t item);
// The guide string n names the filter.
void RunFilterByGuideString(int16_t item);
// The filters that the guide commands of the edit window and of the guided
// menus both run (Find Edges, Mosaic, Soften, Noise, Crystallize, Mezzotint,
// Pointillize, the distortions, Circular, Wind): runs the command's filter
// and answers true, or answers false for any other command.
bool RunGuideFilterCommand(int32_t command);

// While the activities forbid zooming clue card 31 shows instead.
bool ZoomAllowed();
void SetZoomAllowed(bool allowed);
void GuideZoomIn();
void GuideZoomOut();
// " 33%": the active view's zoom in the main palette's "ZTxt".
std::string ZoomCaptionText(int16_t factor);
void UpdateZoomCaption();

// The front document's layer named as guide string 47, or -1.
int16_t FindGuideLayer();
// Makes the guide layer current, or adds it above the current layer when a
// layer may be added; false when neither could be done.
bool UseOrAddGuideLayer();

// The two guided menu flags.
bool& ExportClipboardFlag();
bool& SecondGuidedToggleFlag();

// Shows the alert (a guided refusal).
void GuideAlert(int16_t alert);

// The dialogs of the selection commands (10025 feather, 10028 drop shadow,
// 10029 gradient fill); any other says it is not built
// (0x8001).
void RunGuidedSelectionDialog(int32_t command);
// The guided sources and palettes that open photos and decorations: the
// background palette with its samples (10017), the decorations (10758), the
// acquire list (10015, 10016) and the acquire sources the guided texts name
// (10907, 10909, 12011), and the files looked for on the drives (10908,
// 12010).
void RunGuidedOpenSource(int32_t command);
