// Feeds arbitrary bytes to the view builder, as a stored 'VIEW' template of
// the second library: the window is built as the program builds its windows,
// opened, shown and drawn, then freed.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDrawing.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "framework/application/Application.h"
#include "framework/controls/ControlSignatures.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/EditorApplication.h"
#include "appframe/MainFrame.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/WindowPartHooks.h"

namespace {

constexpr int16_t kTemplateId = 1000;

// The application and its main frame on a small screen, as at start-up.
void StartViews() {
  static bool started = false;
  if (started) return;
  started = true;
  StartFuzzDrawing();
  RegisterFrameworkClasses();
  RegisterEngineClasses();
  InstallWindowPartHooks();
  UseVirtualClock(true);
  // Both live as long as the process.
  auto* application = new TApplication;
  application->Init(FourCC("fuzz"));
  SetMainFrame(new MainFrame(1, nullptr, nullptr));
}

void PumpMessages() {
  MSG message;
  for (int i = 0; i < 1000 && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartViews();
  ResourceContainerWriter first, second, program;
  AddStoredResource(second, FourCC("VIEW"), kTemplateId, {data, size});
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  TViewBuilder builder;
  TWindow* window = nullptr;
  IgnoreFailure([&] {
    window = builder.CreateWindowFromTemplate(kTemplateId, nullptr);
    if (window == nullptr) return;
    window->Open();
    window->SetShown(true, true);
    PumpMessages();
  });
  if (window != nullptr) window->Free();
  ClearMessageQueue();
  return 0;
}
