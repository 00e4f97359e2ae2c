#include "formats/JPEGOptionsDialog.h"

#include "framework/dialogs/TGDialog.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr FourCharCode kOptionsItem = FourCC("optn");
constexpr FourCharCode kCancelItem = FourCC("cncl");
constexpr FourCharCode kQualityCluster = FourCC("qual");

// The window of a template for the length of a scope: closed and freed when
// the scope ends, however it ends.
class TTemplateWindow {
 public:
  explicit TTemplateWindow(int16_t templateId) {
    TViewBuilder* builder = GetViewBuilder();
    window_ = FailIfNull(builder != nullptr ? builder->CreateWindowFromTemplate(templateId, nullptr) : nullptr);
    // The default button and the current dialog are set here; the modal
    // run shows the window once it is placed.
    window_->OpenSubviews();
  }
  ~TTemplateWindow() {
    try {
      window_->CloseWindow();
    } catch (...) {
      // Closing a dialog that is going away anyway: nothing is left to undo.
    }
  }
  TTemplateWindow(const TTemplateWindow&) = delete;
  TTemplateWindow& operator=(const TTemplateWindow&) = delete;
  TWindow* Get() const { return window_; }

 private:
  TWindow* window_ = nullptr;
};

}  // namespace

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
