#pragma once
// What the tool base and the engines below the tools ask of the layers above
// them: the painting engine (the stroke in progress, the brushes palette), the
// tools themselves (the brush and point tools, the tools palette and its
// options panel), the Info palette, the preview dialogs, the scratch palette
// and the guided interface. Each layer fills in its part at start-up; an empty
// entry does nothing (or answers no).
#include <functional>

#include "framework/commands/Command.h"
#include "imagedata/BlendRecord.h"
#include "imagedata/commands/MaskSource.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TColorValue;
class TImageWindow;
class TRasterView;
class TTool;
class TView;
struct EventRecord;
struct PaintingSettings;

// Fill sources of the painting layer's fill command.
inline constexpr int16_t kFillForeground = 1;

struct ToolServices {
  // ---- Painting ----
  // Lets a paint stroke in progress finish.
  std::function<void()> endActivePaintStroke;
  // The brushes palette shows whether the selected tool can paint.
  std::function<void(bool available)> updateBrushListView;
  std::function<void()> updateBrushListViewNow;
  // Shows the outline of a brush at a zoom factor as the cursor; false when
  // it cannot be shown.
  std::function<bool(int32_t brushIndex, int16_t zoom, bool available)> setBrushCursor;
  std::function<void()> resetBrushCursor;
  // Another cursor replaced the brush outline.
  std::function<void()> clearBrushCursorShown;
  // The eraser's next mode (1 to 2 to 3 to 4 to 1).
  std::function<void()> cycleEraserMode;
  // Whether the tool paints with the brush's soft edge (the pencil and the
  // eraser's pencil mode do not); yes when unanswered.
  std::function<bool(TTool* tool)> toolPaintsSoft;
  // The bucket's fill at a view point.
  std::function<void(TRasterView* view, LongPoint point, void* data, int16_t tolerance, bool antiAliased,
                     bool sampleMerged, const PaintingSettings& settings, bool fillWithPattern)>
      doBucketFill;
  // ---- Type ----
  // Sets new type at a view point with the four bytes of its fill.
  std::function<void(TRasterView* view, LongPoint point, const uint8_t (&fill)[4])> placeTypeAtPoint;
  // ---- Quick mask ----
  std::function<void(TRasterView* view)> postEnterQuickMask;
  std::function<void(TRasterView* view)> postExitQuickMask;
  // The undoable fill of a mask source's coverage with the blend state
  // (kind 1: the foreground colour) under the command number; none for a
  // kind that gives no command.
  std::function<TCommandBase*(CommandNumber number, TRasterView* view, const BlendState& state, int16_t kind,
                              const MaskSourceRef& source)>
      newFillCommandForSource;
  // ---- Options ----
  // Makes the tool's options view from its template.
  std::function<TView*(TTool* tool)> makeOptionsView;
  // Re-reads the tool's settings into its options view.
  std::function<void(TView* optionsView)> refreshOptionsView;
  // The options view shown in the Options panel applies its pending edits and
  // makes the active image view the target.
  std::function<void(TView* optionsView)> showOptionsFor;
  // The Options panel, when it exists, shows the newly selected tool's
  // options, told the target they act on.
  std::function<void(TTool* tool)> showSelectedToolOptions;
  // The options view shown in the Options panel, if any.
  std::function<TView*()> shownOptionsView;
  // Shows the Options panel, resized to its content when asked; a double
  // click on a tool's button in a floating window passes that window.
  std::function<void(bool resize, TView* window)> showToolOptions;
  // An options view is told that the active image view or its channels changed.
  std::function<void(TView* optionsView)> optionsTargetChanged;
  // ---- Views ----
  std::function<void(TView* view, LongPoint point, TTool* tool)> updateInfoFromPoint;
  // The preview view of the open preview dialog.
  std::function<bool(const TView* view)> isPreviewView;
  // A filter's or an adjustment's preview dialog is open.
  std::function<bool()> previewDialogOpen;
  // The open preview dialog shows the area around a point of a view, and is
  // told that the hand starts (true) or stops dragging its preview.
  std::function<void(TView* view, LongPoint point)> notifyPreviewDialogArea;
  std::function<void(bool tracking)> notifyPreviewTracking;
  // The scratch palette's view while the palette is locked.
  std::function<bool(const TView* view)> isLockedScratchView;
  // ---- Tracking ----
  // The Info palette follows the pointer over the image window during a drag.
  std::function<void(TImageWindow* window, uint8_t infoFlag)> updateInfoAtMouse;
  std::function<bool()> infoPanelIsShown;
  // While a marquee is dragged: the pointer, the anchor (view points) and
  // the band's size (height, width).
  std::function<void(TRasterView* view, LongPoint point, LongPoint anchor, LongPoint size)> updateInfoWhileMarquee;
  // The view is the scratch palette's view and holds the screen point.
  std::function<bool(const TView* view, ShortPoint screen)> scratchViewHitTest;
  // ---- Colour sampling ----
  // The open adjustment dialog's black, grey or white target colour (target
  // 0, 1, 2) is set, and the colour picker runs for a point tool's target.
  std::function<void(int16_t target, const TColorValue& colour)> setTargetColorView;
  std::function<void(int16_t target)> pickTargetColor;
  // The eyedropper, and the black, grey and white point tools (target 0, 1, 2).
  std::function<TTool*()> eyedropperTool;
  std::function<TTool*(int16_t target)> pointTool;
  // ---- Guided interface ----
  std::function<void()> updateGuidedToolButtons;
  // Shows tip card n (when the user has not turned it off).
  std::function<void(int16_t card)> showClueCard;
  // At the end of a marquee drag: while an activity runs with one particular
  // tool current, another tool is selected.
  std::function<void()> switchAwayFromToolInActivity;
  // Whether drags scroll the view when the pointer leaves it: the current
  // activity panel's answer (yes when none runs).
  std::function<bool()> askActivityTrackingFlag;
  // Whether a drag with the move tool may move the selection or the layer:
  // the current activity's answer (yes when none runs).
  std::function<bool()> askActivityMoveFlag;
  // The command number of a resize of the whole photo: the current
  // activity's (Photo Size, 1030, when none runs).
  std::function<int32_t()> activityResizeCommandNumber;
  // Hides the floating palettes that are shown (false), or shows again the
  // ones it hid (true): a move drag keeps the screen clear.
  std::function<void(bool restore)> hideOrRestoreFloatingPalettes;
};

ToolServices& GetToolServices();

// Lets a paint stroke in progress finish.
void EndActivePaintStroke();
// Whether the tool paints with the brush's soft edge.
bool ToolPaintsSoft(TTool* tool);
