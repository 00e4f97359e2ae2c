#pragma once
// The tools that lay colour on the image share a blend mode and a strength
// (opacity, or a pressure for smudge and sharpen); brush tools add a brush,
// a fade-out length and four stylus-pressure options. The painting engine
// reads these settings from the tool it paints for.
#include <cstdint>

#include "imagedata/BlendMode.h"
#include "editing/Tool.h"

// What the painting engine receives.
struct PaintingSettings {
  BlendMode mode = kBlendNormal;
  uint8_t protectTransparency = 0;  // the mode's effective first flag
  uint8_t optionFlag = 0;
  uint8_t opacity = 255;  // 0..255
};

class TPaintModeTool : public TTool {
 public:
  explicit TPaintModeTool(const ToolDescription& description);

  TTool* ToolForKey(const ModifierState& modifiers) override { return ControlVariantForKey(modifiers); }
  bool IsAvailable() override;
  bool HasModeMenu() override { return modeMenuId_ != 0; }
  int16_t GetModeMenuId() override { return modeMenuId_ != 0 ? modeMenuId_ : kDefaultModeMenuId; }
  int16_t GetStrengthLabel() override { return strengthLabel_; }
  int16_t GetOpacity() override;
  void SetOpacity(int16_t percent, bool refresh) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;
  virtual BlendMode GetMode();

  void SetMode(BlendMode mode);
  void SetOptionFlagA(uint8_t flag);
  void SetOptionFlagB(uint8_t flag);
  uint8_t OptionFlagA();
  uint8_t OptionFlagB();
  // 0..255; full for a tool whose strength is a pressure.
  uint8_t GetEffectiveOpacity();
  void GetSettings(PaintingSettings& settings);
  const BlendMode* ModeList() const { return modeList_; }

  // Set up by the tools that differ from the painting defaults.
  void SetModeMenu(int16_t menuId, const BlendMode* list);
  void SetStrengthLabel(int16_t label) { strengthLabel_ = label; }

 private:
  TPaintModeTool* SettingsPaintTool();
  BlendMode mode_ = kBlendNormal;
  int16_t modeMenuId_ = kDefaultModeMenuId;
  const BlendMode* modeList_ = BlendModeListWithClear;
  int16_t strengthLabel_ = kOpacityStrengthLabel;
  int16_t opacity_ = 100;
  uint8_t optionFlagA_ = 0;
  uint8_t optionFlagB_ = 0;
};

class TBrushTool : public TPaintModeTool {
 public:
  // A brush index of -1: the tool takes no brush.
  TBrushTool(const ToolDescription& description, int32_t brushIndex);

  void SetCursor() override;
  int32_t GetBrushIndex() override;
  bool SetBrushIndex(int32_t index) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  // Steps of the stroke's fade-out; 0: no fade.
  int16_t GetFadeoutSteps();
  void SetFadeoutSteps(int16_t steps);
  // The four stylus options: pressure varies size, colour, opacity and the
  // fourth setting.
  bool GetStylusOptionA();
  bool GetStylusOptionB();
  bool GetStylusOptionC();
  bool GetStylusOptionD();
  bool GetStylusOption(int index);
  void SetStylusOption(int index, bool on);

 private:
  TBrushTool* SettingsBrushTool();
  int32_t brushIndex_;
  int16_t fadeSteps_ = 0;
  bool stylus_[4] = {false, false, false, false};
};
