#pragma once
// The engine's number field: an edit field holding an integer with implied
// decimal places, kept within a range, stepped by the arrow keys, reporting
// its changes as they are typed and refusing malformed or out-of-range input
// with an alert. Also the slider-linked form and the Space-key behaviour that
// keeps the Space key out of number fields.
#include <cstdint>

#include "framework/controls/EngineTextControls.h"

constexpr FourCharCode kFixedPointClassID = FourCC("fixp");

enum : int32_t {
  kFieldValueChangedEvent = 1001,
  kFieldValueSetEvent = 1007,
};

// Validation error of a field whose text is not a number within its range.
constexpr int kFieldInvalidError = -2;
// No value.
constexpr int32_t kNoFieldValue = INT32_MIN;

// Alerts for malformed text (0 decimals, decimals) and for a number out of
// range; each names the range as ^0 .. ^1.
enum : int16_t {
  kNotAnIntegerAlert = 3004,
  kNotANumberAlert = 3005,
  kIntegerOutOfRangeAlert = 3006,
  kNumberOutOfRangeAlert = 3007,
};

class TFixedPoint : public TTGEditText {
 public:
  TFixedPoint();

  FourCharCode GetClassID() const override { return kFixedPointClassID; }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  bool DoIdle(int phase) override;
  int GetValidationError() override;
  int ReportValidationError(int error) override;
  void FinishBuild(TBaseDocument* document) override;
  // Parses the text after setting it; a valid text gives the last value.
  void SetText(const CountedString& text, bool redraw) override;

  void SetDecimals(int16_t decimals) { decimals_ = decimals; }
  void SetRange(int32_t minimum, int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  // Blank is invalid.
  void SetActive(bool flag) { blankInvalid_ = flag; }
  void SetFormatFlag(bool trim) { trim_ = trim; }
  // A unit a linked slider writes after the number ("%"): read past.
  void SetUnitSuffix(const CountedString& unit) { unit_ = unit; }
  void SetOptionByte(bool plus) { plus_ = plus; }
  int16_t Decimals() const { return decimals_; }
  int32_t Minimum() const { return minimum_; }
  int32_t Maximum() const { return maximum_; }
  int32_t LastValue() const { return lastValue_; }

  // Clamped into the range and shown; event 1007.
  virtual void SetValue(int32_t value, bool redraw);
  virtual void Clear(bool redraw);
  // Sets the parsed value, blank and well-formed flags; answers validity.
  bool ParseText();
  int32_t GetValue();
  bool IsBlank();
  bool WasEdited() const { return edited_; }
  // Makes the text match the last value.
  void Validate();

  int32_t ParsedValue() const { return parsed_; }
  bool WellFormed() const { return wellFormed_; }

 protected:
  void SendEvent(EventCode code) { HandleEvent(code, this, nullptr); }

 private:
  // Parses and, when valid, takes the value (none for a blank text) as the last.
  bool ParseAndTake();
  // The arrow keys' step; answers whether the key was an arrow.
  bool StepByArrow(uint8_t character);

  int16_t decimals_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = 1;
  bool blankInvalid_ = false;
  bool trim_ = true;
  bool plus_ = false;
  int32_t parsed_ = 0;
  bool blank_ = false;
  bool wellFormed_ = false;
  int32_t lastValue_ = kNoFieldValue;
  bool edited_ = false;
  CountedString unit_;
};

class TSliderValueTarget;

// A number field that moves its slider as its value changes.
class TSliderFixedPoint : public TFixedPoint {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetLinkedSlider(TSliderValueTarget* slider) { slider_ = slider; }
  TSliderValueTarget* LinkedSlider() const { return slider_; }

 private:
  TSliderValueTarget* slider_ = nullptr;
};

// What a slider offers its number field.
class TSliderValueTarget {
 public:
  virtual ~TSliderValueTarget() = default;
  virtual void SetSliderValue(int32_t value) = 0;
};

// The Space-key behaviour of the application (made by the engine controls'
// start-up unit); enabled while a number field is the target.
void InstallSpaceKeyBehaviour();
void RemoveSpaceKeyBehaviour();
bool SpaceKeyBehaviourEnabled();
