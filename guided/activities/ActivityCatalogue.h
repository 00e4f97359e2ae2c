#pragma once
// Every guided activity in one table: the guide string of its heading tab,
// its picture panel, its step panels (with the guide string that titles a
// shared panel's tab), its step rule, and what its own guide commands do, as
// lists of small actions run in order.
#include <cstdint>
#include <span>

#include "guided/ActivityPanelHandler.h"

// The variants of the common step rule.
enum class StepRule : uint8_t {
  kStandard,
  kFifteenThousand,   // reaching 6 or 8 posts 15000
  kRulers,            // 5 and 7 show the rulers, 4 and 8 hide them; 7 also posts 10904
  kRulersAndDesktop,  // as rulers; 7 clears the desktop window's flag, 8 sets it
  kHoldHint7,         // reaching 7 before a photo was held: the hold tip later
  kHoldHint6,         // 8 <-> 9 posts 10999; reaching 6 before a photo was held: the tip
  kStep5KeepsTool,    // reaching 5 leaves the current tool
  kType,              // the hint panel stays; reaching 5 or 6 posts 19999
  kMonth,
  kTemplate,
  kArt,
};

// The actions of the activities' own commands. Each that works on the photo
// does nothing without an active image view.
enum class Action : uint8_t {
  kCommon,          // the answer of the common command handler
  kNoteStepDone,
  kOpenAtStep3,     // 10014 and 10017 note the step only on tab 3
  kBrush,           // the hint windows of the painting tools, and the tool
  kSmudge,
  kEraser,
  kMarquee,         // the marquee at its defaults, then select none
  kFreeRotate,      // the layer-move tool, then Free Rotate and its tip
  kFreeResize,
  kMoveTool,        // the layer-move tool
  kCropTool,
  kDispatch,        // the menu command (argument) to the current target
  kWait,
  kClueCard,        // the tip (argument) at once, with a photo
  kClueCardLater,
  kCloseHintPanel,
  kDefaultTool,
  kHueSaturation,
  kFilterItem,      // the filter named by an item of list 4000
  kFilterString,    // the filter named by a guide string
  kGuideLayer,      // a layer named by the guide string, when missing
  kSelectGuideLayer,
  kTextAtView,
  kPerspective,     // Perspective unless its tool is current
  kFirstGuideBrush,
  kToolModeNone,    // the current painting tool paints in the normal mode
  kPaintbrush,
  kZoomTool,        // the zoom tool, resizing the window as it zooms
  kMagicWand,       // the colour wand (variant 1) at tolerance 25
  kRedEyeFill,      // Selection Fill in the colour mode
  kAddNoiseMonochrome,
  kColourBalanceFromForeground,
  kDeleteBackground,
  kSetResizeFlag,
  kSetHoldFlag,
  kHoldButton,      // the hold-photo button of the main palette
  kRaiseTopLayer,   // the layer under the top one goes on top
  kBackgroundPaletteUnlessStep3,
  kPlaceBackground,     // the picked background on its own layer (guide string 82)
  kDeleteSelection,     // Delete, with a selection
  kTypeText,            // red words of guide string 88, placed as text at view
  kTypeDropShadow,
  kTypeGradient,
  kNewPhotoUnlessOpen,
  kResampleForScreen,   // 72 pixels per inch, the view zoomed a step
  kShowRulers,
  kHideRulers,
};

struct ActionStep {
  Action action;
  int32_t argument = 0;
};

struct ActivityCommand {
  int32_t command;
  std::span<const ActionStep> steps;
};

struct ActivityEntry {
  int32_t command;
  int16_t heading;
  int16_t picture;
  std::span<const StepPanel> steps;
  StepRule rule;
  std::span<const ActivityCommand> commands;
};

std::span<const ActivityEntry> ActivityCatalogue();
// The activity of a guide command, none for a number that starts none.
const ActivityEntry* FindActivity(int32_t command);
// The actions of an activity's own command, none when the common command
// handler answers it.
const ActivityCommand* FindActivityCommand(const ActivityEntry& activity, int32_t command);
