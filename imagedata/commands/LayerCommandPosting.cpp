/*
 * Turns requests from the user interface into layer commands and hands them to the application's
 * queue. Nearly all functions build one command and pass it to PostImageCommand, which takes over
 * ownership whatever happens. Questions and warnings come before the command is built, and a
 * factory that returns null simply leads to nothing being posted.
 */
#include "imagedata/commands/LayerCommandPosting.h"

#include "framework/application/Application.h"
#include "imagedata/commands/FloatLayerCommands.h"
#include "imagedata/commands/LayerMaskCommands.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/Sheet.h"

void PostImageCommand(TCommandBase* command) {
  if (command == nullptr) return;
  if (gApplication == nullptr) {
    command->Free();
    return;
  }
  // Until the queue has accepted the command it belongs to this function, so a failure while
  // posting frees it. Afterwards it must not be freed here.
  FailureCleanup freeIt([&] { command->Free(); });
  gApplication->PostCommand(command);
  freeIt.Unregister();
}

void DoFlattenImage(TView* view) {
  // The view must show an image document, because the result is dereferenced without a test.
  WarnAboutHiddenLayers(*ImageDocumentOfView(view), false);
  PostImageCommand(NewLayerStructureCommand(kFlattenImageCommand, view, false));
}

void PostMergeLayersCommand(TView* view, bool newLayer) { PostImageCommand(NewMergeLayersCommand(view, newLayer)); }

bool PostMakeLayerCommand(TView* view, bool ask) {
  TMakeLayerCommand* command = NewMakeLayerCommand(view, ask);
  PostImageCommand(command);
  // The pointer is only compared with null; by now the command may already have been freed.
  return command != nullptr;
}

void PostLayerOrderCommand(TView* view, int16_t from, int16_t to) {
  PostImageCommand(NewLayerOrderCommand(view, from, to));
}

void PostDeleteLayerCommand(TView* view, int16_t layer) { PostImageCommand(NewDeleteLayerCommand(view, layer)); }

void PostSelectLayerCommand(TView* view, int16_t layer, bool solo) {
  PostImageCommand(NewSelectLayerCommand(view, layer, solo));
}

void PostSelectLayerAndTargetCommand(TView* view, int16_t layer, ChannelMaskBits target, ChannelMaskBits shown) {
  PostImageCommand(NewSelectLayerAndTargetCommand(view, layer, target, shown));
}

void PostRemoveLayerMaskCommand(TImageDocument* document, int16_t layer) {
  const bool apply = AskApplyLayerMask();
  PostImageCommand(NewRemoveLayerMaskCommand(document, layer, apply));
}

void PostLayerFromFloatCommand(TView* view, bool ask) { PostImageCommand(NewLayerFromFloatCommand(view, ask)); }

void PostMoveFloatToLayerCommand(TView* view, int16_t layer) {
  PostImageCommand(NewMoveFloatToLayerCommand(view, layer));
}

void PostNewLayerAboveCurrent(TView* view, bool ask) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  const TLayeredImage* image = document->GetLayeredImage();
  const int16_t insert = int16_t(image->GetCurrentLayerIndex() + 1);
  // With layer 2 of 5 current, insert is 3 and the flag of the layer now at 3 is taken. With layer
  // 4 current, insert is 5, equal to the count, so there is no layer to read and the flag is 0.
  const uint8_t group =
      !document->IsFlat() && !image->HasNoLayers() && insert < image->CountLayers() ? image->GetLayerListFlag(insert) : 0;
  PostImageCommand(NewAddLayerCommand(view, nullptr, group, insert, false, ask));
}

void ToggleLayerMask(TImageDocument* document, int16_t layer) {
  if (document == nullptr || document->IsFlat()) return;
  const TLayeredImage* image = document->GetLayeredImage();
  // Any negative index means the current layer.
  const int16_t index = layer < 0 ? image->GetCurrentLayerIndex() : layer;
  if (image->IsPlainLayer(index)) return;
  if (image->GetLayerMaskRefAt(index))
    PostRemoveLayerMaskCommand(document, index);
  else
    PostImageCommand(NewAddLayerMaskCommand(document, true));
  if (GetImageViewServices().syncLayersPalette) GetImageViewServices().syncLayersPalette();
}

void DoDelete(TView* view) { PostImageCommand(NewDeleteAndDeselectCommand(view, nullptr)); }
