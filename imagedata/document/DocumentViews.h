#pragma once
// What an image document asks of the views that show it and of the window
// layers above the engine. The image views and palettes register their
// entries at start-up; an empty entry does nothing, or answers as noted.
#include <cstdint>
#include <functional>

#include "imagedata/ChannelMasks.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TView;

struct ImageViewServices {
  // Whether the view shows any channel of the mask (false).
  std::function<bool(TView* view, ChannelMaskBits mask)> showsAnyOf;
  // Invalidates an image rectangle of the view.
  std::function<void(TView* view, const LongRect& rect)> invalidateRect;
  // A channel was inserted at, or deleted from, an index.
  std::function<void(TView* view, int16_t index)> channelInserted;
  std::function<void(TView* view, int16_t index)> channelDeleted;
  // The channels the view shows (0), and a new choice.
  std::function<ChannelMaskBits(TView* view)> visibleMask;
  std::function<void(TView* view, ChannelMaskBits mask)> setVisibleMask;
  // The view prepares its display again (retarget: its target too).
  std::function<void(TView* view, bool retarget)> updateDisplay;
  // The view's display refresh after channels or layers changed.
  std::function<void(TView* view)> refreshDisplay;
  std::function<void(TView* view)> refreshRulers;
  // Whether the view's window is at its ideal size (false), and putting it
  // back after a zoom.
  std::function<bool(TView* view)> windowAtIdealSize;
  std::function<void(TView* view, bool idealSize)> relayoutAfterZoom;
  // The application's active image view (none).
  std::function<TView*()> activeImageView;
  // Selection outline: erase or draw the edges over a rectangle, refresh the
  // outline display, show the edges, advance the animation.
  std::function<void(TView* view, const LongRect& rect)> drawSelectionEdges;
  std::function<void(TView* view)> refreshOutline;
  std::function<void(TView* view, bool show, bool now)> showSelectionEdges;
  std::function<void(TView* view)> blinkMarquee;
  // Makes the document's image view, its print handler and, unless for
  // printing only, its image window.
  std::function<void(TImageDocument* document, bool forPrintingOnly)> makeViews;

  // The New Image dialog for a new document: names the document and sets
  // its mode, depth, channel count, size and resolution; answers the
  // contents (1 white, 2 the background colour, 3 transparent), 0 when it
  // was not confirmed (none: -108).
  std::function<int16_t(TImageDocument* document)> runNewImageDialog;
  // The window menu lists the open documents (the front one checked), and
  // the document a listed item stands for (none).
  std::function<void(TImageDocument* frontDocument)> buildWindowMenu;
  std::function<TImageDocument*(int32_t command)> findDocumentByWindowId;

  // Palettes and tools.
  std::function<void()> syncLayersPalette;
  // The scratch palette's view while the palette is locked: nothing may be
  // dropped on it (false).
  std::function<bool(TView* view)> isLockedScratchView;
  std::function<void()> refreshToolTarget;
  // A paint stroke under way ends before a layer setting changes under it.
  std::function<void()> endActivePaintStroke;
  std::function<void()> updateMaskModeForActiveView;
  // The layer's thumbnail in the Layers palette is stale (-1: the current one).
  std::function<void(TImageDocument* document, int16_t layer, bool freeCache)> invalidateLayerThumbnail;
  // After an image command, outside any busy period: the size boxes that
  // show the efficiency figure are brought up to date.
  std::function<void()> updateSizeBoxes;

  // Channels a view targets and shows (none registered: the document's
  // composite channels), and setting both at once (redraw: the view
  // redraws; refresh: its display set-up is prepared again).
  std::function<ChannelMaskBits(TView* view)> targetMask;
  std::function<void(TView* view, ChannelMaskBits target, ChannelMaskBits shown, bool redraw, bool refresh)>
      setChannels;
  // The view normalises its target and shown channels against the
  // document's channels.
  std::function<void(TView* view)> revalidateChannels;
  // The Layers palette scrolls to the layer's row when the view is active.
  std::function<void(TView* view, int16_t layer)> showLayerRow;
  // The document's layers, channels or targets changed: the Layers panel
  // follows when it shows that document.
  std::function<void(TImageDocument* document)> layersChanged;
  // The byte that filling the channel with the foreground colour gives.
  std::function<uint8_t(TView* view, int16_t channel)> foregroundFillValue;
};
ImageViewServices& GetImageViewServices();
