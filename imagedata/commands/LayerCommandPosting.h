#pragma once
// What the Layers palette, the menus and the tools call: the layer commands
// handed to the application's command queue.
#include <cstdint>

#include "imagedata/ChannelMasks.h"

class TCommandBase;
class TImageDocument;
class TView;

// Posts a command (none: nothing); without an application it is freed.
void PostImageCommand(TCommandBase* command);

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
// New Layer just above the current layer, taking the group flag of the
// layer now there (none on top or in a flat image). With ask the New Layer
// dialog comes first.
void PostNewLayerAboveCurrent(TView* view, bool ask);
// Adds a layer mask to the layer (-1: the current one), or removes the one
// it has; nothing for a flat image or a plain layer.
void ToggleLayerMask(TImageDocument* document, int16_t layer);
// Delete: the floating selection, or the selected pixels of the targets.
void DoDelete(TView* view);
// Duplicate Layer. Layer -1: the dialog asks for the current layer's
// destination and names. Any other layer (of a flat image: the image) is
// copied right above itself under its name made unique among the layers.
void DoDuplicate(TView* view, int16_t layer);
