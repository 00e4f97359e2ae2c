/*
 * Scales an image's bounds down to one of three thumbnail sizes and runs the dialog that chooses a
 * size setting. The dialog shows the current setting as a radio button and writes the choice back
 * only after OK. Clicks on its pictures are turned into button choices by the cluster class, which
 * must be registered before the dialog is built.
 */
#include "imageviews/palettes/ThumbnailSize.h"

#include <algorithm>

#include "framework/controls/PictureControls.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "appframe/CommandEntry.h"
#include "toolbox/StringList.h"

namespace {

constexpr int16_t kSizeDialogTemplate = 2770;
constexpr int16_t kAltDialogTemplate = 2771;
constexpr uint16_t kSizeDialogTitles = 2770;
constexpr int32_t kFirstPicture = 2767;

TDialogPosition& ThumbnailDialogPosition() {
  static TDialogPosition position(FourCC("thmL"));
  return position;
}

}  // namespace

ShortPoint ComputeThumbnailSize(int16_t kind, const LongRect& bounds, bool withBorder) {
  const int64_t side = kind == 2 ? 54 : kind == 3 ? 78 : 30;
  const int64_t h = std::max<int64_t>(int64_t(bounds.bottom) - bounds.top, 1);
  const int64_t w = std::max<int64_t>(int64_t(bounds.right) - bounds.left, 1);
  ShortPoint size;
  // The longer side gets the full size; adding half the divisor rounds the other to nearest.
  // Bounds 100 wide and 200 high at 30 give (3000 + 100) / 200 = 15.
  if (w < h) {
    size.v = int16_t(side);
    size.h = int16_t(std::max<int64_t>(1, (side * w + h / 2) / h));
  } else {
    size.h = int16_t(side);
    size.v = int16_t(std::max<int64_t>(1, (side * h + w / 2) / w));
  }
  if (withBorder) {
    size.v = int16_t(size.v + 2);
    size.h = int16_t(size.h + 2);
  }
  return size;
}

bool ThumbnailSizeDialog(int16_t kind, int16_t& setting) {
  if (AltDownAtCommand()) {
    TTemplateWindow window(kAltDialogTemplate);
    ThumbnailDialogPosition().PoseModalExpectOK(TemplateDialogAs(window));
    // Ends silently before the caller's setting is touched.
    RaiseFailure(kNoErr, 0);
  }
  TTemplateWindow window(kSizeDialogTemplate);
  TTGDialog* dialog = TemplateDialogAs(window);
  dialog->SetTitle(CountedString(IndexedString(kSizeDialogTitles, uint16_t(kind))));
  auto* cluster = DialogItemAs<TRadioCluster>(*dialog, FourCC("size"));
  cluster->SelectIndex(int16_t(setting + 1), false);
  const FourCharCode pictures[] = {FourCC("pic1"), FourCC("pic2"), FourCC("pic3")};
  // Three pictures per kind: kind 1 uses 2770 to 2772.
  for (int n = 0; n < 3; ++n)
    DialogItemAs<TPicture>(*dialog, pictures[n])->SetPicture(kind * 3 + kFirstPicture + n, false);
  ThumbnailDialogPosition().PoseModalExpectOK(dialog);
  // Buttons count from 1, settings from 0.
  const int16_t chosen = int16_t(std::clamp<int16_t>(int16_t(cluster->GetSelectedIndex() - 1), 0, 3));
  const bool changed = chosen != setting;
  setting = chosen;
  return changed;
}

int32_t TPictRadioCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* picture = dynamic_cast<TView*>(source);
  // The identifier's last character is an ASCII digit: '1' is 49, and 49 - 47 selects button 2,
  // setting 1.
  if (code == kPictureHitEvent && picture != nullptr && picture->GetSuperview() == this)
    SelectIndex(int16_t((picture->Identifier() & 0xFF) - 47), true);
  return TCluster::DoEvent(code, source, data);
}

void InstallThumbnailSizeDialog() {
  RegisterObjectClass<TPictRadioCluster>("TPictRadioCluster");
  ThumbnailDialogPosition();
}
