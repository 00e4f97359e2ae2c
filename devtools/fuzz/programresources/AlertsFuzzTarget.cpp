// Feeds arbitrary bytes to the alerts, as a stored 'ALRT' resource of the
// second library: the alert runs as the program runs it, its items made from
// the template in the empty alert dialog and drawn, and is answered at once.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/fuzz/support/FuzzWindows.h"
#include "platform/user/Dialog.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/Alerts.h"
#include "appframe/ModalDialog.h"

namespace {

// Answers the alert as soon as nothing else waits.
bool AnswerAlert() {
  HWND alert = GetModalDialogWindow();
  if (alert != nullptr && IsWindow(alert) && !DialogHasEnded(alert))
    PostMessage(alert, WM_COMMAND, 1, 0);
  else
    PostQuitMessage(0);
  return true;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzWindows();
  static const bool ready = [] {
    const CountedString file("Holiday ^1.jpg"), count("^0^0"), empty, long_(std::string(200, 'w'));
    SetAlertParameters(&file, &count, &empty, &long_);
    return true;
  }();
  (void)ready;
  ResourceContainerWriter first, second, program;
  // The empty alert dialog and the button texts that get no mnemonic.
  first.Add(ResourceName::Id(5), ResourceName::Id(kAlertDialogTemplate),
            BuildDialogTemplate(0x80C80080, 0, 0, 100, 40, "", {}));
  first.Add(ResourceName::Id(6), ResourceName::Id(kNoMnemonicString1), Text("OK"));
  first.Add(ResourceName::Id(6), ResourceName::Id(kNoMnemonicString2), Text("Cancel"));
  AddStoredResource(second, FourCC("ALRT"), 128, {data, size});
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  SetMessageWaitHook(AnswerAlert);
  RunAlertResource(128, 7);
  SetMessageWaitHook(nullptr);
  SetModalDialogWindow(nullptr);
  ResetFuzzWindows();
  return 0;
}
