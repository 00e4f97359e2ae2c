#pragma once
// The channel-snapshot sub-command: exchanges the current layer's saved
// plane set with the planes it holds. Made empty, it takes the saved set
// away on do and puts it back on undo; tools, painting and layer commands
// attach it when an edit reaches the composite channels or the layer mask.
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"

class TChannelSnapshotCommand : public TImageCommand {
 public:
  ~TChannelSnapshotCommand() override;
  void InitSnapshot(CommandNumber number, TImageDocument* document, const ChannelPlanes& planes,
                    const PlaneRef& mask, bool refresh);
  const ChannelPlanes& Planes() const { return planes_; }

 protected:
  void DoImage() override;

 private:
  ChannelPlanes planes_;
  PlaneRef mask_;
  bool refresh_ = false;
};

TChannelSnapshotCommand* NewChannelSnapshot(CommandNumber number, TImageDocument* document,
                                            const ChannelPlanes& planes, const PlaneRef& mask, bool refresh);
TChannelSnapshotCommand* NewEmptyChannelSnapshot(TImageDocument* document);
// An empty snapshot when the mask meets the document's composite channels or
// its layer-mask slot; otherwise none.
TChannelSnapshotCommand* NewChannelSnapshotIfTargeted(TImageDocument* document, ChannelMaskBits mask);
TChannelSnapshotCommand* NewChannelSnapshotCommand(TView* view);

// The channels a view targets: the view services' answer, else the
// document's composite channels.
ChannelMaskBits ViewTargetMask(TView* view, const TImageDocument* document);
