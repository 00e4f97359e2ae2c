#pragma once
// The angle picker: a dial the user turns with the mouse, and the angle link
// that couples it to a number field of its dialog.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "framework/controls/EngineTextControls.h"
#include "toolbox/ShortRect.h"

class TFixedPoint;

constexpr FourCharCode kAnglePickerClassID = FourCC("apkr");
constexpr FourCharCode kAngleLinkIdentifier = FourCC("angl");

enum : int32_t {
  kAngleTrackedEvent = 1003,
  kAngleReleasedEvent = 1006,
};
constexpr int16_t kNoAngle = int16_t(0x8000);

class TAnglePicker : public TBufferedControl {
 public:
  FourCharCode GetClassID() const override { return kAnglePickerClassID; }
  void Draw(const LongRect& rect) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override {
    TControl::MakeMouseCommand(point, event, extra);
  }

  void SetAngleRange(int16_t minimum, int16_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  void SetFullLine(bool flag, bool redraw);
  // Wrapped into the range.
  void SetAngle(int16_t angle, bool redraw);
  int16_t TakeAngle();
  // With the full line, folded into -90..90.
  int16_t GetAngle();
  int16_t Angle() const { return angle_; }
  int16_t PreviousAngle() const { return previous_; }

  struct DialGeometry {
    int16_t centreV, centreH, radius;
  };
  DialGeometry GetDialGeometry() const;

 private:
  int16_t Wrapped(int16_t angle) const;
  int16_t angle_ = 0;
  int16_t previous_ = kNoAngle;
  int16_t lastRead_ = kNoAngle;
  bool fullLine_ = false;
  int16_t minimum_ = -180;
  int16_t maximum_ = 180;
};

// The behaviour ('angl') attached to a dialog view that keeps a picker and a
// number field in step; raises -1 when an identifier does not name a view of
// the expected class.
class TAnglePickerLink : public TAttachedHandler {
 public:
  TAnglePickerLink(TAnglePicker* picker, TFixedPoint* field) : picker_(picker), field_(field) {}
  int32_t HandleEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetAngle(int16_t angle, bool redraw);
  int16_t GetAngle();

 private:
  TAnglePicker* picker_;
  TFixedPoint* field_;
};

TAnglePickerLink* NewAnglePickerLink(TView* dialog, FourCharCode pickerId, FourCharCode fieldId, bool axis);
