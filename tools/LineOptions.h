#pragma once
// The line tool's options: the blend mode and opacity, the line's width,
// anti-aliasing, an arrowhead at either end and the button that opens the
// arrowhead's shape dialog (available while an arrowhead is on).
#include "tools/LineTool.h"
#include "tools/ToolOptions.h"

class TControl;

class TLineOptions : public TModeSliderOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  void UpdateShapeButton(bool redraw);
  TFixedPoint* width_ = nullptr;
  TMiniCheckBox* antiAlias_ = nullptr;
  TMiniCheckBox* atStart_ = nullptr;
  TMiniCheckBox* atEnd_ = nullptr;
  TControl* shape_ = nullptr;
};

// Registers the options view's class (at start-up).
void RegisterLineOptions();
