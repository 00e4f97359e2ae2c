#pragma once
// What the image views ask of the palettes, tools and guided interface built
// later (each registers its entry; an empty entry does nothing), and the
// scroll state of the image scrollers.
#include <cstdint>
#include <functional>

#include "toolbox/LongRect.h"

class TRasterView;

struct EventRecord;

struct ImageViewHooks {
  // The active image view changed (the status bar is told directly): tool
  // options, brushes, picker, layers palettes, mask-mode cluster.
  std::function<void(TRasterView* view)> activeViewChanged;
  // The active view's target or shown channels changed.
  std::function<void(TRasterView* view)> channelsChanged;
  // The frame takes the screen mode of the active view's window (-1: none).
  std::function<void(int32_t mode)> setFrameScreenMode;
  std::function<void()> updateZoomCaption;
  // The tools: a press in the view goes to the tool in use (nothing when
  // none); over a point, the tool for the keys chooses the tool for this
  // view and shows its cursor (without the tool code the view's own cursor
  // is shown).
  std::function<void(TRasterView* view, LongPoint point, void* event, int32_t extra)> mouseDown;
  std::function<void(TRasterView* view, LongPoint point)> adjustCursor;
  // An arrow key (codes 28-31) in the view, with Ctrl (commandKey) or
  // without: the tools nudge the selection or the layer; false when not
  // handled.
  std::function<bool(TRasterView* view, const EventRecord& event, bool commandKey)> arrowKey;

  // The edit commands the image view's menu offers, built with the
  // clipboard and the painting engine: whether the private scrap holds
  // something that can be pasted into the document, cut, copy, paste,
  // paste into (variant 5068 when Alt was held), paste as a new layer, the
  // fill and outline dialogs and the quick fill with the foreground colour.
  // A command whose entry is empty is not available yet.
  std::function<bool(TRasterView* view)> scrapHoldsPasteKind;
  std::function<void(TRasterView* view)> postCut;
  std::function<void(TRasterView* view)> postCopy;
  std::function<void(TRasterView* view)> postPaste;
  std::function<void(TRasterView* view, bool variant5068)> postPasteInto;
  std::function<void(TRasterView* view, bool flag)> postPasteAsLayer;
  std::function<void(TRasterView* view)> fillDialog;
  std::function<void(TRasterView* view)> outlineDialog;
  std::function<void(TRasterView* view)> quickFill;
};
ImageViewHooks& GetImageViewHooks();

// The view whose selection a copy takes (none), as the last menu set-up
// found it.
TRasterView* CopySourceView();
void SetCopySourceView(TRasterView* view);

// The scroll state of the image scrollers: 0 areas uncovered by scrolling are
// drawn at once; 1 (settled) and 2 (a scroll to a point is under way) leave
// them to the idle drawing.
int32_t ImageScrollState();
void SetImageScrollState(int32_t state);
