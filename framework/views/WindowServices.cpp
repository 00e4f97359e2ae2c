#include "framework/views/WindowServices.h"

#include "framework/commands/ClipboardHandler.h"
#include "framework/views/View.h"

WindowServices& GetWindowServices() {
  static WindowServices services;
  return services;
}

int32_t ShowHelpTopicAndAnswerOne(HWND, int32_t topic) {
  const WindowServices& services = GetWindowServices();
  if (services.showHelpContext) services.showHelpContext(topic);
  return 1;
}

namespace {

// The clipboard behaviour sits below the views: it reaches the frame window,
// the view for imported data and the views that hold clipboard contents
// through what is registered here, in every program the views are part of.
struct ClipboardViewRegistration {
  ClipboardViewRegistration() {
    ClipboardViewServices& services = GetClipboardViewServices();
    services.frameWindow = [] {
      const WindowServices& windows = GetWindowServices();
      return windows.mainFrame ? windows.mainFrame() : nullptr;
    };
    services.makeImportView = []() -> TBaseObject* {
      const WindowServices& windows = GetWindowServices();
      return windows.makeClipboardView ? windows.makeClipboardView() : nullptr;
    };
    services.freeWithDocument = [](TBaseObject* object) {
      auto* view = dynamic_cast<TView*>(object);
      if (view != nullptr) view->FreeWithDocument();
      return view != nullptr;
    };
    services.disable = [](TBaseObject* object) {
      if (auto* view = dynamic_cast<TView*>(object)) view->EnableControlWindow(false);
    };
  }
} gClipboardViewRegistration;

}  // namespace
