#pragma once
// Dialog controls: the control base and the base of controls that hold a
// value and a title. A control owns one Win32 child window or draws itself;
// either way it reports a hit by calling its own HandleEvent with its event
// code, and the event travels up the handler chain.
#include <cstdint>

#include "framework/views/TrackingCommand.h"
#include "framework/views/View.h"
#include "toolbox/CountedString.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/LongRect.h"

constexpr FourCharCode kControlClassID = FourCC("cntl");

// Event codes of the controls (the dismiss code, 34, is the window's).
enum : int32_t {
  kButtonHitEvent = 3,
  kCheckBoxHitEvent = 4,
  kClusterHitEvent = 5,
  kRadioHitEvent = 12,
  kControlHitEvent = 20,
  kRadioTurnOnEvent = 31,
  kRadioTurnOffEvent = 32,
};

// The font number, face, size and colour a control draws its text with.
struct ControlTextStyle {
  int16_t fontNumber = 999;
  uint8_t face = 0;
  int16_t size = 12;
  Rgb48Color colour;
};

// Sets the current port's font number, face and size from the style.
void ApplyTextStyle(const ControlTextStyle& style);
// Copies the current port's font number, face and size into the style.
void GetPortTextStyle(ControlTextStyle& style);

// The control identifier of the next Win32 child window a control makes
// (a counter from 6000).
int16_t NextControlIdentifier();

// Makes a Win32 child window for a view in its control parent window
// (GetControlParentWindow) at a frame in window coordinates; null when there
// is no parent or the window cannot be made.
HWND CreateControlChildWindow(TView* view, const char* className, const char* title, uint32_t style,
                              const LongRect& frame, intptr_t identifier);

class TControl : public TView {
 public:
  TControl() = default;

  FourCharCode GetClassID() const override { return kControlClassID; }
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void Redraw(int16_t kind) override;
  void FrameFromSizing(LongRect& rect) const override;
  bool FocusDrawing() override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;

  virtual void Locate(const LongRect& frame, bool redraw);
  virtual LongRect GetDrawRect() { return GetExtent(); }
  virtual void SetDimmed(bool dimmed, bool redraw);
  virtual void SetHilite(bool, bool) {}
  virtual bool IsDimmed() const { return dimmed_ != 0; }
  virtual void AbstractControlOperation();  // raises 0x8001
  virtual void SetFrameAdorner(uint16_t sides);
  virtual void SetTemplateValue(int32_t) {}

  // A control made in code, without a template.
  void InitControl(TView* superview, LongPoint location, LongPoint size, int32_t horizontalSizing,
                   int32_t verticalSizing);

  int32_t GetEventCode() const { return eventCode_; }
  void SetEventCode(int32_t code) { eventCode_ = code; }
  bool KeepsInset() const { return keepInset_ != 0; }
  const LongRect& Inset() const { return inset_; }
  void SetInset(const LongRect& inset) { inset_ = inset; }
  const ControlTextStyle& TextStyle() const { return textStyle_; }
  void SetTextStyle(const ControlTextStyle& style);
  // The UI font kind of the text size: 0 (small) for size 9, else 2.
  int UIFontKind() const { return textStyle_.size == 9 ? 0 : 2; }

 protected:
  // The fields after the common record; raises when the stream fails.
  void ReadControlFields(TStreamBase* stream);
  // The fields of the class's own that follow the control's, read inside
  // the same failure frame.
  virtual void ReadClassFields(TStreamBase*) {}
  // Puts the control's window (and a label window) where the port's window
  // is: re-parented beside it, moved to the frame and shown as the tree is;
  // without a port, parked in the holding window. The window is shown or
  // hidden only when asked.
  void AttachControlWindow(DrawingPort* port, bool showOrHide = true);
  // The style bits every control window takes from the view: WS_VISIBLE
  // while the tree shows, WS_DISABLED while dimmed.
  uint32_t ShownAndDimmedStyle() const;

 private:
  int32_t eventCode_ = kControlHitEvent;
  uint8_t reserved_ = 0;
  uint8_t dimmed_ = 0;
  uint8_t keepInset_ = 0;
  mutable LongRect inset_;  // follows the frame's size as it is computed
  ControlTextStyle textStyle_;
};

// The tracker of a press in a control that draws itself.
class TControlTracker : public TTrackingCommand {};

class TValueControl : public TControl {
 public:
  TValueControl() = default;
  ~TValueControl() override;

  void AttachPort(DrawingPort* port) override;
  void MakeMouseCommand(LongPoint, void* event, int32_t) override { DoChoice(event); }

  virtual void DoChoice(void* event);
  virtual int32_t GetMaximum() const { return maximum_; }
  virtual int32_t GetMinimum() const { return minimum_; }
  virtual int32_t GetValue() const { return value_; }
  virtual void SetMaximum(int32_t maximum, bool) { maximum_ = maximum; }
  virtual void SetMinimum(int32_t minimum, bool) { minimum_ = minimum; }
  virtual void SetValue(int32_t value, bool redraw);
  virtual void SetValues(int32_t value, int32_t minimum, int32_t maximum, bool redraw);
  virtual void GetTitle(CountedString& out);
  virtual int32_t TitleQuery();  // raises 0x8001 when a title record exists
  virtual void EmptyValueOperation() {}
  virtual void SetTitle(const CountedString& title, bool redraw);
  virtual int32_t TitleQueryIfTitled();

  bool HasTitleRecord() const { return title_ != nullptr; }

 protected:
  // Sets the value without clamping (the state fields of buttons).
  void StoreValue(int32_t value) { value_ = value; }
  // Makes the Win32 "button" window of the family; a failed creation
  // leaves the control without a window.
  void CreateButtonWindow(const CountedString& title, uint32_t style);

 private:
  CountedString* title_ = nullptr;
  int32_t value_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
};
