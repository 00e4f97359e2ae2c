#pragma once
// The window of a template for the length of a scope: made hidden with its
// subviews opened (the modal run shows it once it is placed), then closed and
// freed when the scope ends, however it ends.
#include <cstdint>

class TWindow;

class TTemplateWindow {
 public:
  // Raises -108 when the template makes no window.
  explicit TTemplateWindow(int16_t templateId);
  ~TTemplateWindow();
  TTemplateWindow(const TTemplateWindow&) = delete;
  TTemplateWindow& operator=(const TTemplateWindow&) = delete;
  TWindow* Get() const { return window_; }

 private:
  TWindow* window_ = nullptr;
};
