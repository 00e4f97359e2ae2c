#pragma once
// The options views of the selection tools: the marquee's shape, style,
// width and height, feather and anti-aliasing; the lasso's feather and
// anti-aliasing; the magic wand's tolerance, anti-aliasing and sampling of
// all layers. Each edits its tool directly.
#include <cstdint>

#include "tools/ToolOptions.h"

class TControl;
struct MarqueeSettings;

// The largest fixed width or height of the marquee.
int16_t MarqueeFixedSizeMaximum();

class TMarqueeOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  // The tool's button shows the shape too.
  void Refresh() override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  void ShowStyleFields(const MarqueeSettings& settings, bool setStylePopup, bool redraw);
  void ShowShapeFields(bool redraw);
  TPopup* shape_ = nullptr;
  TPopup* style_ = nullptr;
  TControl* widthLabel_ = nullptr;
  TFixedPoint* width_ = nullptr;
  TControl* heightLabel_ = nullptr;
  TFixedPoint* height_ = nullptr;
  TControl* unitLabel_ = nullptr;
  TFixedPoint* feather_ = nullptr;
  TMiniCheckBox* antiAlias_ = nullptr;
};

class TLassoOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TFixedPoint* feather_ = nullptr;
  TMiniCheckBox* antiAlias_ = nullptr;
};

class TWandOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TFixedPoint* tolerance_ = nullptr;
  TMiniCheckBox* antiAlias_ = nullptr;
  TMiniCheckBox* sampleMerged_ = nullptr;
};

void RegisterSelectionToolOptionsClasses();
