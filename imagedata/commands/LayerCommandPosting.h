#pragma once
// What the Layers palette, the menus and the tools call: the layer commands
// handed to the application's command queue.
#include <cstdint>

#include "imagedata/ChannelMasks.h"

class TImageCommand;
class TImageDocument;
class TView;

// Posts a command (none: nothing); without an application it is freed.
void PostImageCommand(TImageCommand* command);

// Flatten Image after the hidden-layers warning.
void DoFlattenImage(TView* view);
void PostMergeLayersCommand(TView* view, bool newLayer);
// False when the document cannot take a layer. With ask the layer's
// options are asked for first.
bool PostMakeLayerCommand(TView* view, bool ask = false);
void PostLayerOrderCommand(TView* view, int16_t from, int16_t to);
void PostDeleteLayerCommand(TView* view, int16_t layer);
void PostSelectLayerCommand(TView* view, int16_t layer, bool solo);
void PostSelectLayerAndTargetCommand(TView* view, int16_t layer, ChannelMaskBits target, ChannelMaskBits shown);
// Asks whether to apply the mask first.
void PostRemoveLayerMaskCommand(TImageDocument* document, int16_t layer);
void PostLayerFromFloatCommand(TView* view, bool ask = false);
void PostMoveFloatToLayerCommand(TView* view, int16_t layer);
