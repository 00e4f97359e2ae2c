#pragma once
// The option views of the painting tools in the Options panel: blend mode
// and opacity, the stroke's fade-out and what the stylus varies, plus the
// pencil's auto erase, the smudge's finger painting and sample merged, the
// eraser's mode, erase to saved and Erase All, and the gradient's colours,
// shape, midpoint, offset and dither.
#include <cstdint>

#include "tools/ToolOptions.h"

class TButton;
class TValueControl;
class TFadeoutReadout;
class TRasterView;
class TStylusReadout;

inline constexpr int16_t kPaintbrushOptionsTemplate = 1350;
inline constexpr int16_t kPencilOptionsTemplate = 1370;
inline constexpr int16_t kSmudgeOptionsTemplate = 1390;
inline constexpr int16_t kEraserOptionsTemplate = 2680;
inline constexpr int16_t kGradientOptionsTemplate = 2230;
// Texts of the eraser's Erase All button (1 flat image, 2 layer, 3 one
// channel, 4 several channels).
inline constexpr uint16_t kEraseAllTextList = 2680;

class TPaintingOptions : public TModeSliderOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;

 protected:
  void ShowSettings(bool redraw) override;
  TFadeoutReadout* Fade() const { return fade_; }
  TStylusReadout* Stylus() const { return stylus_; }

 private:
  TFadeoutReadout* fade_ = nullptr;
  TStylusReadout* stylus_ = nullptr;
};

class TPencilOptions : public TPaintingOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TMiniCheckBox* autoErase_ = nullptr;
};

class TSmudgeOptions : public TPaintingOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void TargetChanged() override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TMiniCheckBox* finger_ = nullptr;
  TMiniCheckBox* merged_ = nullptr;
};

class TEraserOptions : public TPaintingOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void TargetChanged() override;

  // Item n of list 2680 for the active view (0 without one: item 1, dimmed).
  static int16_t EraseAllTextItem(TRasterView* view);

 protected:
  void ShowSettings(bool redraw) override;

 private:
  void ShowMode(bool redraw);
  void ShowForDocument(bool redraw);

  TPopup* kind_ = nullptr;
  TMiniCheckBox* toSaved_ = nullptr;
  TValueControl* eraseAll_ = nullptr;
  bool rememberedToSaved_ = false;
};

class TGradientOptions : public TModeSliderOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // Popup items of the colour kinds: foreground to background,
  // foreground to transparent, transparent to foreground, then the two
  // ways around the hue circle.
  static int16_t ItemOfKind(int16_t kind);
  static int16_t KindOfItem(int16_t item);

 protected:
  void ShowSettings(bool redraw) override;

 private:
  void ShowOffset(bool redraw);
  TPopup* kind_ = nullptr;
  TPopup* shape_ = nullptr;
  TFixedPoint* midpoint_ = nullptr;
  TFixedPoint* offset_ = nullptr;
  TMiniCheckBox* dither_ = nullptr;
};

void RegisterPaintingOptions();
