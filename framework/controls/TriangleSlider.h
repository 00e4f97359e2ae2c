#pragma once
// Triangle sliders: thumbs that move along the track of a slider set, each
// usually linked to a number field that shows its value. A value slider maps
// pixel positions to values through breakpoints, finer where the dialog wants.
#include <cstdint>
#include <vector>

#include "framework/commands/HandlerChain.h"
#include "framework/views/View.h"
#include "toolbox/CountedString.h"

class TSliderSet;

enum : int32_t {
  kSliderChangingEvent = 2000,
  kSliderValueSetEvent = 2001,
  kSliderEnabledEvent = 2002,
  kSliderSettledEvent = 2003,
  kSliderHeldEvent = 2004,
  kSliderReleasedEvent = 2005,
};

class TTriangleSlider : public THandlerNode {
 public:
  // One segment from position 0 to the track's end, then the value (no redraw, fields updated).
  void InitTriangleSlider(TSliderSet* set, TView* field, int16_t kind, int16_t shape, int16_t decimals,
                          const CountedString& label, int32_t minimum, int32_t maximum, int32_t value);

  virtual void GetRange(int32_t& first, int32_t& last) const;
  virtual void SetPosition(int32_t position, bool redraw);
  virtual void SetValue(int32_t value, bool redraw, bool updateField);
  virtual int32_t GetValue() const { return position_; }
  virtual void GetText(CountedString& out) const;
  virtual void BeginLive();
  virtual void EndLive();

  void SetEnabled(bool enabled, bool redraw);
  bool IsEnabled() const { return IsHandlerEnabled(); }
  void SetPair(TTriangleSlider* other, bool pair, bool redraw);
  void SetShape(int16_t shape, bool redraw);
  void Commit();
  void UpdateFields();

  int32_t Position() const { return position_; }
  int16_t Kind() const { return kind_; }
  int16_t Shape() const { return shape_; }
  TTriangleSlider* Partner() const { return partner_; }
  TSliderSet* Set() const { return set_; }
  TView* Field() const { return field_; }
  bool IsLive() const { return live_; }
  int32_t TrackLength() const;

 protected:
  void MovePosition(int32_t position) { position_ = position; }
  void SendEvent(EventCode code) { HandleEvent(code, this, nullptr); }
  int16_t decimals_ = 0;
  uint8_t option_ = 0;
  CountedString label_;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  int32_t raw_ = 0;
  int32_t clamped_ = 0;

 private:
  friend class TSliderSet;
  TSliderSet* set_ = nullptr;
  TView* field_ = nullptr;
  TTriangleSlider* partner_ = nullptr;
  int16_t shape_ = 0;
  int16_t kind_ = 0;
  int32_t position_ = 0;
  int32_t committed_ = 0;
  bool live_ = false;
};

class TValueSlider : public TTriangleSlider {
 public:
  void SetPosition(int32_t position, bool redraw) override;
  void SetValue(int32_t value, bool redraw, bool updateField) override;
  int32_t GetValue() const override { return clamped_; }
  int32_t Minimum() const { return minimum_; }
  int32_t Maximum() const { return maximum_; }
  // A breakpoint after the segment that holds the position.
  void InsertBreakpoint(int32_t position, int32_t value);
  void SetRange(int32_t minimum, int32_t maximum, bool redraw);
  // The value at a pixel position.
  int32_t ValueAtPosition(int32_t position) const;
  int32_t PositionOfValue(int32_t value) const;
  void ResetSegments(int32_t minimum, int32_t maximum);

 private:
  std::vector<int32_t> positions_;
  std::vector<int32_t> values_;
};

class TLabelValueSlider : public TValueSlider {};

// The view that holds the thumbs: track length = the long side - 10.
constexpr FourCharCode kSliderSetClassID = FourCC("sldr");

class TSliderSet : public TView {
 public:
  ~TSliderSet() override;
  FourCharCode GetClassID() const override { return kSliderSetClassID; }
  void Draw(const LongRect& rect) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  virtual void ConstrainPosition(TTriangleSlider*, int32_t&) {}

  void AddSlider(TTriangleSlider* slider);
  // 1-based; null out of range.
  TTriangleSlider* GetSlider(int32_t n) const;
  int32_t CountSliders() const { return int32_t(sliders_.size()); }
  int32_t TrackLength() const;
  bool IsVertical() const;
  // The slider a press at track position d takes; null when none is enabled.
  TTriangleSlider* ChooseSlider(int32_t d) const;
  int32_t TrackPositionOf(LongPoint local) const;
  // A set on its own (an edit slider's) shows its track as a groove along
  // the top edge, the thumbs pointing up at it from below.
  void SetTrackShown(bool shown);
  bool TrackShown() const { return trackShown_; }

 private:
  void DrawTrack(const ShortRect& extent);
  std::vector<TTriangleSlider*> sliders_;  // owned
  TTriangleSlider* tracking_ = nullptr;
  int32_t trackStart_ = 0;
  bool sideFlag_ = false;
  bool commitAfterTracking_ = true;
  bool trackShown_ = false;
  uint32_t restStart_ = 0;  // ticks of the last move while tracking
  uint32_t lastHeld_ = 0;   // ticks of the last rest reported
};

// Makes a value slider in the set of the key, linked to the field of the
// key (four blanks: none), and adds it.
TValueSlider* NewTriangleSlider(TView* view, FourCharCode setKey, FourCharCode fieldKey, int16_t kind,
                                int16_t shape, int32_t minimum, int32_t maximum, int32_t value);
// The same with a labelled slider of shape 1 whose unit is the opacity sliders' "%".
TLabelValueSlider* NewMultiThumbSlider(TView* view, FourCharCode setKey, FourCharCode fieldKey, int16_t kind,
                                       int32_t minimum, int32_t maximum, int32_t value);
