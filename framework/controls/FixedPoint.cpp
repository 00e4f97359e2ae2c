/*
 * Parses, clamps, steps and reports a number held as an integer with implied decimals, so 1.25 at
 * two decimals is 125. ParseText reads the text into parsed_, blank_ and wellFormed_; ParseAndTake
 * also copies a valid result to lastValue_, the value that idle time and text changes compare with
 * before they send a change event. Arrow steps and Validate write through SetValue, which clamps,
 * formats and sets the text. The Space-key behaviour is one shared object, which must be installed
 * before target events can switch it.
 */
#include "framework/controls/FixedPoint.h"

#include <string>

#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/EventCommand.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/NumberText.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/Window.h"
#include "toolbox/CountedString.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortUtilities.h"

namespace {

constexpr uint32_t kFieldIdleTicks = 30;
constexpr uint8_t kUpArrow = 30;
constexpr uint8_t kDownArrow = 31;
constexpr uint8_t kSpaceKeyCode = 0x31;

// Keeps the Space key out of number fields: the key only adjusts the cursor.
class TSpaceKeyBehaviour : public TAttachedHandler {
 public:
  bool FilterEvent(void* eventRecord) override {
    auto* event = static_cast<EventRecord*>(eventRecord);
    if (event != nullptr && (event->kind == kKeyDownEvent || event->kind == kAutoKeyEvent) &&
        (event->CharacterCode() == ' ' || event->KeyCode() == kSpaceKeyCode)) {
      if (TApplicationHandler* app = TheApplication()) app->AdjustCursor(event->where);
      // The event becomes a null event before it is passed on, so handling after this filter no
      // longer sees a key press.
      event->kind = kNullEvent;
    }
    return TAttachedHandler::FilterEvent(eventRecord);
  }
};

TSpaceKeyBehaviour* gSpaceKey = nullptr;

void EnableSpaceKey(bool on) {
  if (gSpaceKey != nullptr) gSpaceKey->SetEnabled(on);
}

// The engine controls' start-up unit: it makes the Space-key behaviour.
class TEngineControlsUnit : public TInitTermPrefsUnit {
 public:
  TEngineControlsUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "engine-controls") {}
  void Init() override { InstallSpaceKeyBehaviour(); }
  void Terminate() override { RemoveSpaceKeyBehaviour(); }
};
TEngineControlsUnit gEngineControlsUnit;

}  // namespace

void InstallSpaceKeyBehaviour() {
  TApplicationHandler* app = TheApplication();
  if (gSpaceKey != nullptr || app == nullptr) return;
  gSpaceKey = new TSpaceKeyBehaviour;
  // Starts off; TFixedPoint::DoEvent switches it on when a field becomes the target.
  gSpaceKey->SetEnabled(false);
  app->AttachHandler(gSpaceKey);
}

void RemoveSpaceKeyBehaviour() {
  if (gSpaceKey == nullptr) return;
  // Detached before it is deleted, so the application does not keep a pointer to a dead object.
  if (TApplicationHandler* app = TheApplication()) app->DetachHandler(gSpaceKey);
  delete gSpaceKey;
  gSpaceKey = nullptr;
}

bool SpaceKeyBehaviourEnabled() { return gSpaceKey != nullptr && gSpaceKey->IsEnabled(); }

TFixedPoint::TFixedPoint() { SetIdleFrequency(kFieldIdleTicks); }

void TFixedPoint::FinishBuild(TBaseDocument* document) { TTGEditText::FinishBuild(document); }

bool TFixedPoint::ParseText() {
  parsed_ = 0;
  wellFormed_ = false;
  CountedString text;
  GetText(text);
  TrimCountedStringBlanks(text);
  blank_ = text.IsEmpty();
  if (blank_) return !blankInvalid_;
  std::string s(text.View());
  if (const std::string_view unit = unit_.View(); !unit.empty() && s.size() > unit.size() && s.ends_with(unit)) {
    s.erase(s.size() - unit.size());
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return false;
  while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
  const char separator = DecimalSeparator();
  // Position just after the separator; one past the size means none was found, which puts the
  // implied separator at the end.
  size_t p = s.size() + 1;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == separator) {
      if (p != s.size() + 1) return false;
      p = i + 1;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  if (p != s.size() + 1) {
    s.erase(p - 1, 1);
    if (s.empty() || decimals_ == 0) return false;
  }
  // Digits the integer must have: those before the separator plus the decimals. At two decimals 12
  // is filled up to 1200, while 1.256 becomes 1256, is cut to 125 and rounds up to 126.
  const size_t n = size_t(decimals_) + p - 1;
  if (n > 255) return false;
  bool roundUp = false;
  if (s.size() < n) {
    s.append(n - s.size(), '0');
  } else if (s.size() > n) {
    roundUp = s[n] > '4';
    CountedString cut(s);
    TruncateCountedString(cut, int(n));
    s = cut.ToString();
  }
  wellFormed_ = true;
  // Ten digits compare as text in numeric order because both strings have the same length. Too
  // large a number still counts as well formed and takes the end of the range on its side.
  if (s.size() > 10 || (s.size() == 10 && s > "2147483647")) {
    parsed_ = negative ? minimum_ : maximum_;
    return false;
  }
  int32_t value = 0;
  CountedStringToInt(CountedString(s), value);
  // Wide enough to round 2147483647 up; the range check below then refuses the result.
  int64_t v = int64_t(value) + (roundUp ? 1 : 0);
  if (negative) v = -v;
  if (v < minimum_) {
    parsed_ = minimum_;
    return false;
  }
  if (v > maximum_) {
    parsed_ = maximum_;
    return false;
  }
  parsed_ = int32_t(v);
  return true;
}

bool TFixedPoint::ParseAndTake() {
  const bool valid = ParseText();
  if (valid) lastValue_ = blank_ ? kNoFieldValue : parsed_;
  return valid;
}

void TFixedPoint::SetText(const CountedString& text, bool redraw) {
  // What the user typed is the text the new one is compared with.
  CountedString shown;
  GetText(shown);
  StoreText(shown);
  TTGEditText::SetText(text, redraw);
  ParseAndTake();
}

void TFixedPoint::SetValue(int32_t value, bool redraw) {
  value = std::max(minimum_, std::min(maximum_, value));
  lastValue_ = value;
  CountedString text;
  NumberToString(text, value, decimals_, trim_, plus_);
  SetText(text, redraw);
  edited_ = false;
  SendEvent(kFieldValueSetEvent);
}

void TFixedPoint::Clear(bool redraw) {
  lastValue_ = kNoFieldValue;
  TStaticText::SetText(CountedString(), redraw);
  edited_ = false;
}

// Reading also takes a valid value as the last one, so a later idle step finds no difference and
// sends no change event for it.
int32_t TFixedPoint::GetValue() { return ParseAndTake() ? parsed_ : 0; }

bool TFixedPoint::IsBlank() { return ParseAndTake() ? blank_ : false; }

bool TFixedPoint::DoIdle(int phase) {
  if (phase == 1 && ParseText() && !blank_ && parsed_ != lastValue_) {
    // Taken before the event, so a handler that reads the field again does not meet the same
    // change twice. edited_ is set afterwards because a handler that calls SetValue would clear
    // it.
    lastValue_ = parsed_;
    SendEvent(kFieldValueChangedEvent);
    edited_ = true;
  }
  return false;
}

int TFixedPoint::GetValidationError() {
  // Reports a change still waiting for idle time before the text is judged.
  DoIdle(1);
  return ParseText() ? 0 : kFieldInvalidError;
}

int TFixedPoint::ReportValidationError(int error) {
  if (error != kFieldInvalidError) return 0;
  std::array<std::string, 4> parameters;
  CountedString low, high;
  NumberToString(low, minimum_, decimals_, false, false);
  NumberToString(high, maximum_, decimals_, false, false);
  parameters[0] = low.ToString();
  parameters[1] = high.ToString();
  ParseText();
  int16_t alert = 0;
  CountedString shown;
  if (wellFormed_) {
    NumberToString(shown, parsed_, decimals_, trim_, plus_);
    // An out-of-range number is shown as the limit it passed: 250 in a range of 0 to 100 becomes
    // 100.
    TStaticText::SetText(shown, true);
    alert = decimals_ == 0 ? kIntegerOutOfRangeAlert : kNumberOutOfRangeAlert;
  } else {
    GetText(shown);
    alert = decimals_ == 0 ? kNotAnIntegerAlert : kNotANumberAlert;
  }
  SetTextAndSelect(shown);
  UpdateNow();
  const ApplicationServices& services = GetApplicationServices();
  if (services.showAlert) services.showAlert(alert, parameters);
  // What was not a number gives way to the value the field had before,
  // selected for the next try.
  if (!wellFormed_) {
    shown = CountedString();
    if (lastValue_ != kNoFieldValue) NumberToString(shown, lastValue_, decimals_, trim_, plus_);
    SetTextAndSelect(shown);
    UpdateNow();
  }
  if (ParseAndTake()) SendEvent(kFieldValueChangedEvent);
  return 0;
}

bool TFixedPoint::StepByArrow(uint8_t character) {
  if (character != kUpArrow && character != kDownArrow) return false;
  edited_ = true;
  // An arrow key counts as handled even when there is no number to step, so the base class does
  // not get it.
  if (!ParseText() || blank_) return true;
  // Steps count in the last decimal place: at two decimals 1.25 goes up to 1.26, or to 1.35 with
  // Shift. The sums below are 64-bit so that a step near the int32_t limits cannot wrap.
  const int32_t step = IsShiftKeyDown() ? 10 : 1;
  if (character == kUpArrow && parsed_ < maximum_) {
    SetValue(int32_t(std::min<int64_t>(int64_t(parsed_) + step, maximum_)), true);
  } else if (character == kDownArrow && parsed_ > minimum_) {
    SetValue(int32_t(std::max<int64_t>(int64_t(parsed_) - step, minimum_)), true);
  } else {
    return true;
  }
  SendEvent(kFieldValueChangedEvent);
  SelectAll();
  // SetValue cleared this flag, but a step counts as an edit.
  edited_ = true;
  return true;
}

int32_t TFixedPoint::DoEvent(EventCode code, THandlerNode* source, void* data) {
  switch (code) {
    case kTargetGainedEvent:
      EnableSpaceKey(true);
      return TTGEditText::DoEvent(code, source, data);
    case kTargetLostEvent:
      edited_ = false;
      EnableSpaceKey(false);
      return TTGEditText::DoEvent(code, source, data);
    case kKeyDownEventCode: {
      const auto* event = static_cast<const EventRecord*>(data);
      if (event != nullptr && StepByArrow(event->CharacterCode())) return 1;
      return TTGEditText::DoEvent(code, source, data);
    }
    case kTextChangedEvent:
      if (source == LinkedHandler()) {
        edited_ = true;
        if (ParseText() && !blank_ && parsed_ != lastValue_) {
          lastValue_ = parsed_;
          SendEvent(kFieldValueChangedEvent);
        } else {
          SendEvent(kTextChangedEvent);
        }
        return 1;
      }
      return TTGEditText::DoEvent(code, source, data);
    default:
      return TTGEditText::DoEvent(code, source, data);
  }
}

void TFixedPoint::Validate() {
  const bool valid = ParseText();
  if (valid && lastValue_ == parsed_) return;
  bool changed = false;
  if (!blank_ || blankInvalid_) {
    if (lastValue_ == kNoFieldValue) {
      Clear(true);
    } else {
      // Falls back on the last value when the text is refused: with 40 as the last value, abc
      // gives 40 and a valid 55 gives 55.
      SetValue(parsed_ >= minimum_ && parsed_ <= maximum_ && valid ? parsed_ : lastValue_, true);
      SendEvent(kFieldValueChangedEvent);
    }
    changed = true;
  }
  if (!IsDimmed() && IsEnabled() && IsVisibleInTree()) {
    ActivationHook();
    UpdateNow();
    if (changed && FocusDrawing()) {
      const ShortRect r = GetExtentInWindow();
      // Inverting twice restores the pixels, so the field only flashes.
      InvertShortRect(r);
      InvertShortRect(r);
    }
  }
}

int32_t TSliderFixedPoint::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The slider gets the integer with implied decimals, 125 for 1.25 at two decimals, and 0 when
  // the text is invalid.
  if (code == kFieldValueChangedEvent && slider_ != nullptr) slider_->SetSliderValue(GetValue());
  return TFixedPoint::DoEvent(code, source, data);
}
