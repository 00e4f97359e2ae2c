#pragma once
// The guided picture button: its picture holds the released look on the left
// half and the pressed look on the right; the picture resource's name is the
// decimal guide command number that a click posts (10000 when the name is
// empty or not a number).
#include <cstdint>
#include <string>

#include "color/ColorPatch.h"
#include "color/ColorValue.h"
#include "framework/controls/PictureControls.h"

constexpr int32_t kGuideButtonDefaultCommand = 10000;
constexpr EventCode kGuideButtonClickEvent = 3;

class TVXButton : public TPicture {
 public:
  void Draw(const LongRect& rect) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  void SetState(uint8_t state, bool redraw);
  uint8_t GetState() const { return state_; }
  int32_t GuideNumber() const { return guideNumber_; }

  // The guide command of a picture resource's name.
  static int32_t CommandFromPictureName(const std::string& name);

 protected:
  void ReadClassFields(TStreamBase* stream) override;
  // The look shown while the mouse presses inside, given the state before.
  virtual uint8_t PressedLook(uint8_t before) const { (void)before; return 1; }
  // The state kept after a release inside.
  virtual uint8_t StateAfterRelease(uint8_t shown) const { (void)shown; return 0; }

 private:
  int32_t guideNumber_ = kGuideButtonDefaultCommand;
  uint8_t state_ = 0;
  uint8_t before_ = 0;
};

class TVXToggleButton : public TVXButton {
 protected:
  uint8_t PressedLook(uint8_t before) const override { return before != 0 ? 0 : 1; }
  uint8_t StateAfterRelease(uint8_t shown) const override { return shown; }
};

class TVXOnceButton : public TVXButton {
 protected:
  uint8_t StateAfterRelease(uint8_t shown) const override { return shown; }
};

// A radio button of a group: it posts also while a wait runs; events 31 and
// 32 press and release it.
class TVXRadioButton : public TVXOnceButton {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

// A button with a colour swatch: a click runs the colour chooser and, when a
// colour was chosen, keeps it and posts its command (unless 10000).
class TVXColorButton : public TVXButton {
 public:
  void Draw(const LongRect& rect) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetColor(const TColorValue& colour) { colour_ = colour; }
  const TColorValue& Color() const { return colour_; }
  // Runs the chooser; true when a colour was chosen.
  bool RespondToClick();

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  TColorValue colour_;
};

// The colour button of a preferences dialog: a colour patch read from the
// patch's template, whose click runs the guided colour chooser instead of
// the picker; the colour chosen is kept, drawn and reported to the dialog as
// a patch reports a new colour (event 1004). Nothing chosen changes nothing.
class TVXPreferencesColorButton : public TColorPatch {
 public:
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
};
