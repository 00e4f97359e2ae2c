#include "framework/dialogs/TemplateWindow.h"

#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "toolbox/Failure.h"

TTemplateWindow::TTemplateWindow(int16_t templateId) {
  TViewBuilder* builder = GetViewBuilder();
  window_ = FailIfNull(builder != nullptr ? builder->CreateWindowFromTemplate(templateId, nullptr) : nullptr);
  // The default button and the current dialog are set here.
  window_->OpenSubviews();
}

TTemplateWindow::~TTemplateWindow() {
  try {
    window_->CloseWindow();
  } catch (...) {
    // Closing a dialog that is going away anyway: nothing is left to undo.
  }
}
