/*
 * Erases the targeted channels as a command, after asking the user. DoEraseAll shows the alert
 * that fits the targets and posts the command on answer 1. Prepare then builds the cleared planes
 * without putting them in the image, and DoImage swaps them in. The mask taken at initialization
 * governs the snapshot and the clearing alike.
 */
#include "painting/EraseAllCommand.h"

#include "framework/application/Application.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "appframe/Alerts.h"

namespace {
constexpr int16_t kEraseImageAlert = 3013;
constexpr int16_t kEraseLayerAlert = 3014;
constexpr int16_t kEraseChannelAlert = 3015;
constexpr int16_t kEraseChannelsAlert = 3016;
}  // namespace

TEraseAllCommand::~TEraseAllCommand() { ClearChannelPlanes(cleared_); }

void TEraseAllCommand::InitEraseAll(TView* view) {
  InitForView(kEraseAllCommand, view, true, true);
  mask_ = ViewTargetMask(view, Document());
}

TEraseAllCommand* NewEraseAllCommand(TView* view) {
  return InitializedCommand(new TEraseAllCommand, [&](TEraseAllCommand* c) { c->InitEraseAll(view); });
}

void TEraseAllCommand::Prepare() {
  TImageDocument* document = Document();
  AddSubCommand(NewChannelSnapshotIfTargeted(document, mask_));
  AddSubCommand(NewDefloatCommand(document, false));
  ClearLayerArea(*document, mask_, cleared_, PlaneRef(), nullptr);
}

void TEraseAllCommand::DoImage() {
  // No slot was filled, so there is nothing to swap.
  if (FirstChannelIndex(cleared_) >= kChannelSlotCount) return;
  TImageDocument* document = Document();
  // Swapping leaves the image's former planes in cleared_, in the same slots, so the mask computed
  // from it afterwards still names the changed channels.
  document->GetLayeredImage()->SwapChannelRefs(cleared_);
  document->InvalidateChannelsAll(ChannelPlanesMask(cleared_));
  document->ChannelsChanged();
}

int16_t EraseAllAlertFor(const TImageDocument& document, ChannelMaskBits mask) {
  const ChannelMaskBits composite = ModeCompositeMask(document.Mode());
  // The image or layer alert needs every composite channel targeted. With only red targeted in an
  // RGB image the test fails and the channel count decides: one gives 3015, two give 3016.
  // Multichannel images are always judged by the count.
  if (document.Mode() != kModeMultichannel && composite != 0 && (mask & composite) == composite) {
    const TLayeredImage* image = document.GetLayeredImage();
    return image != nullptr && image->GetUsableTransparency(mask) ? kEraseLayerAlert : kEraseImageAlert;
  }
  return CountBits(mask & FirstChannelsMask(kTransparencySlot)) == 1 ? kEraseChannelAlert : kEraseChannelsAlert;
}

void DoEraseAll(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  if (ShowAlertChecked(EraseAllAlertFor(*document, ViewTargetMask(view, document))) != 1) return;
  if (TEraseAllCommand* command = NewEraseAllCommand(view)) gApplication->PostCommand(command);
}
