#pragma once
// The thumbnails of the Layers palette: their size setting, marking them
// stale, and the idle behaviour that renders one stale layer's thumbnails
// per idle pass while the palette is shown.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "toolbox/ErrorCodes.h"

class TImageDocument;

// 0: no thumbnails; 1, 2, 3: longer side 30, 54, 78 pixels.
int16_t LayerThumbnailSize();
void SetLayerThumbnailSize(int16_t size);

// The failure text for a thumbnail that could not be drawn.
inline constexpr MessageNumber kThumbnailFailureMessage = MakeMessage(1001, 100);
// Idle passes of the updater while nothing is stale.
inline constexpr uint32_t kThumbnailIdleTicks = 60;

// Attached to the application: renders the first stale thumbnail of the
// active view's document (top layer first) and runs again at the next idle
// pass; with none left it idles every 60 ticks. Rendering gives way to user
// input silently; another failure is told once for each error code.
class TLayerThumbnailUpdater : public TAttachedHandler {
 public:
  TLayerThumbnailUpdater();
  ~TLayerThumbnailUpdater() override;
  bool DoIdle(int phase) override;
  // The next pass in 60 ticks from now.
  void Reschedule();
};

// The updater (null until it is started), and its start: made and attached
// to the application once.
TLayerThumbnailUpdater* GetLayerThumbnailUpdater();
void StartLayerThumbnailUpdater();

// The layer's thumbnail (-1: the current layer's; the document's own when it
// has no layers) is stale; the palette draws its row again when it shows it.
void InvalidateLayerThumbnail(TImageDocument* document, int16_t layer, bool freeBuffer);
// Every thumbnail of every open document (each layer's and its mask's, and
// the document's own) is stale and lets its picture go.
void InvalidateAllLayerThumbnails();

// Registers the answers the Layers list and the image engine ask of the
// thumbnails.
void InstallLayerThumbnails();
