/*
 * Runs a modal dialog that edits the quick mask's colour, opacity and kind. It starts from the
 * mask channel's record while quick mask is on, otherwise from the shared defaults. The result
 * always goes back to the defaults and, when the mask is on, also to the live channel, whose views
 * are then refreshed.
 */
#include "imagedata/commands/QuickMaskOptions.h"

#include "color/ColorPatch.h"
#include "framework/application/Application.h"
#include "framework/dialogs/DialogItems.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/ChannelInfo.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kColourPatch = FourCC("ptch");
constexpr FourCharCode kOpacityField = FourCC("opac");
constexpr FourCharCode kKindCluster = FourCC("kind");

}  // namespace

TDialogPosition& QuickMaskOptionsPosition() {
  static TDialogPosition position(FourCC("mskL"));
  return position;
}

void DoQuickMaskOptions(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  const bool on = document != nullptr && document->QuickMaskOn();
  const int16_t index = on ? document->QuickMaskChannelIndex() : 0;
  const ChannelInfo* current = on ? document->GetChannelInfo(index) : nullptr;
  // A copy, so neither channel nor defaults change while the dialog is up.
  ChannelInfo record = current != nullptr ? *current : QuickMaskDefaultRecord();
  const int32_t oldKind = record.kind;
  {
    // The block destroys the window before the document is changed and redrawn.
    TTemplateWindow window(kQuickMaskOptionsTemplate);
    TTGDialog* dialog = TemplateDialogAs(window);
    auto* patch = DialogItemAs<TColorPatch>(*dialog, kColourPatch);
    patch->SetColor(record.colour);
    dialog->SetFixedPointRange(kOpacityField, 1, 100);
    dialog->SetFixedPointValue(kOpacityField, record.opacity, false);
    dialog->SelectRadioByKey(kKindCluster, record.kind == 1 ? 1 : 2, false);
    QuickMaskOptionsPosition().PoseModalExpectOK(dialog);
    patch->GetColor(record.colour);
    record.opacity = int16_t(dialog->GetFixedPointValue(kOpacityField));
    // Radio 2 always reads back as 0, so a kind of 2 comes out as 0.
    record.kind = dialog->GetRadioIndexByKey(kKindCluster) == 1 ? 1 : 0;
  }
  // A reference: these assignments set what the next call without quick mask starts from.
  ChannelInfo& defaults = QuickMaskDefaultRecord();
  defaults.colour = record.colour;
  defaults.opacity = record.opacity;
  defaults.kind = record.kind;

  const ImageViewServices& services = GetImageViewServices();
  if (on) {
    // Earlier commands are done with before the mask changes under them.
    if (gApplication != nullptr) gApplication->CommitLastCommand();
    document->SetChannelInfo(index, record);
    // Both sides are compared with 1, so 1 to 0 inverts the pixels but 2 to 0 does not.
    if ((oldKind == 1) != (record.kind == 1))
      if (const PlaneRef& plane = document->GetChannelRef(index)) plane->Invert();
    if (services.showsAnyOf && services.updateDisplay)
      document->EachView([&](TView* each) {
        if (services.showsAnyOf(each, ChannelMask(index))) services.updateDisplay(each, false);
      });
    document->InvalidateChannelsAll(ChannelMask(index));
  }
  if (services.updateMaskModeForActiveView) services.updateMaskModeForActiveView();
}
