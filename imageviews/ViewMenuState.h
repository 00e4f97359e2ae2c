#pragma once
// What an image view tells the feature units when it sets up its menus,
// performs a menu command or offers them a key: the view, its document and
// the facts about targets, layers, float and selection that their menu
// items depend on. Built afresh for every set-up and every command.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/ChannelMasks.h"

class TImageDocument;
class TLayeredImage;
class TRasterView;

struct ViewMenuState : PrefsViewContext {
  TRasterView* rasterView = nullptr;
  TImageDocument* imageDocument = nullptr;
  TLayeredImage* image = nullptr;
  int32_t mode = 0;
  int16_t depth = 8;
  int16_t channelCount = 0;
  int16_t layerCount = 1;
  int16_t currentLayer = 0;
  int16_t zoom = 1;
  int16_t minimumZoom = 1;
  int16_t maximumZoom = 1;
  // Visible layers counted up to 2.
  int16_t visibleLayers = 1;
  ChannelMaskBits targetMask = 0;
  ChannelMaskBits shownMask = 0;
  bool noLayerList = true;
  bool targetsEditable = false;
  bool targetsComposite = false;
  bool singleCompositeChannel = false;
  bool targetsLayerChannels = false;
  bool hasTransparency = false;
  bool hasLayerMask = false;
  bool targetsExtraChannel = false;
  bool floatMatches = false;
  bool floatHasTargets = false;
  bool hasSelection = false;
  bool selectionCoversAll = false;
  bool selectionUsable = false;
  // 0 for bitmap documents and for indexed ones whose index channel is
  // targeted, else 1.
  uint8_t colourMode = 1;
  bool quickMask = false;
  bool currentLayerPlain = true;
  bool canAddChannel = false;
  bool targetsWithinComposite = false;
  bool targetsWithinLayerChannels = false;
};

void BuildViewMenuState(TRasterView& view, ViewMenuState& state);
// The record the feature units were handed, as the image view built it
// (null when another kind of view handed a bare context).
ViewMenuState* AsViewMenuState(PrefsViewContext& context);
// The targets suit editing: when they lie within the layer channels the
// current layer is visible, and every targeted channel is shown.
bool TargetsSuitEditing(const TRasterView& view);
