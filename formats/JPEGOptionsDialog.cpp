/*
 * Runs the notice first and the quality dialog only after Options, turning the quality index into
 * a radio button on the way in and the chosen button back into an index after OK.
 */
#include "formats/JPEGOptionsDialog.h"

#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/Window.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr FourCharCode kOptionsItem = FourCC("optn");
constexpr FourCharCode kCancelItem = FourCC("cncl");
constexpr FourCharCode kQualityCluster = FourCC("qual");

}  // namespace

// An odd index takes the button of the next higher even one: 2 gives button 2 and 3 gives button
// 3, so confirming an untouched 3 returns 4.
int16_t JPEGQualityButton(int16_t quality) { return int16_t((quality + 1) / 2 + 1); }

TDialogPosition& JPEGDialogPosition() {
  static TDialogPosition position(FourCC("jpgL"));
  return position;
}

bool AskJPEGOptions(int16_t& quality) {
  int32_t answer = 0;
  {
    TTemplateWindow notice(kJPEGNoticeTemplate);
    answer = notice.Get()->RunModalDialog();
  }
  if (answer == int32_t(kCancelItem)) RaiseFailure(kNoErr, 0);
  if (answer != int32_t(kOptionsItem)) return false;

  TTemplateWindow window(kJPEGQualityTemplate);
  auto* dialog = dynamic_cast<TTGDialog*>(window.Get());
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  dialog->SelectRadioByKey(kQualityCluster, JPEGQualityButton(quality), false);
  JPEGDialogPosition().PoseModalExpectOK(dialog);
  const int16_t button = dialog->GetRadioIndexByKey(kQualityCluster);
  if (button < 1) return false;  // no button on: the quality stays
  quality = int16_t(2 * button - 2);
  return true;
}
