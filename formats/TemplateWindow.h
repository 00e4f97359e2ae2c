#pragma once
// The window of a view template for the length of a scope: made from the
// template with its subviews open, closed and freed when the scope ends,
// however it ends. The save-option dialogs of the formats run in one.
#include <cstdint>

class TWindow;

class TTemplateWindow {
 public:
  explicit TTemplateWindow(int16_t templateId);
  ~TTemplateWindow();
  TTemplateWindow(const TTemplateWindow&) = delete;
  TTemplateWindow& operator=(const TTemplateWindow&) = delete;
  TWindow* Get() const { return window_; }

 private:
  TWindow* window_ = nullptr;
};
