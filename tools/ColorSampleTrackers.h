#pragma once
// Sampling colours from an image: the eyedropper's tracker, which makes the
// colour under the pointer a paint colour (or hands it to a dialog that takes
// sampled colours), and the black, grey and white point tools' tracker, which
// shows the sample as the foreground while dragging and makes it the open
// adjustment dialog's target colour at the release.
#include <cstdint>

#include "color/ColorValue.h"
#include "editing/MouseTracker.h"

class TEyedropperTracker final : public TMouseTracker {
 public:
  // foreground: the colour that gets the samples.
  explicit TEyedropperTracker(bool foreground);

  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;

  bool Foreground() const { return foreground_; }

 private:
  void Sample(const MouseSample& s, bool first);

  bool foreground_;
  int16_t sampleSize_;
};

class TColorSampleTracker final : public TMouseTracker {
 public:
  // target: 0 black, 1 grey, 2 white.
  explicit TColorSampleTracker(int16_t target);

  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;

 private:
  void Sample(const MouseSample& s);

  int16_t target_;
  int16_t sampleSize_;
};

// With the colour picker panel shown, wantForeground sends the samples to
// the colour the panel edits and otherwise to the other one; without it,
// wantForeground chooses the foreground.
bool EyedropperTarget(bool wantForeground);
void StartEyedropperTracking(TRasterView* view, const EventRecord& event, bool wantForeground);
void StartColorSampleTracking(TRasterView* view, const EventRecord& event, int16_t target);

// A colour picked on a swatch, the selector or the picker ramp while a dialog
// samples colours (nothing otherwise); phase 0 the press, 1 a move, 2 the
// release. With a point tool current the release sets that tool's target
// colour and the other phases the foreground; with any other tool the press
// and moves are offered to the dialog.
void RouteColorToSamplingDialog(const TColorValue& colour, int16_t phase);

// The cursor of the current tool when it samples colours (the eyedropper,
// the point tools and the tools Shift and Ctrl bring up from them), else the
// eyedropper's.
int16_t GetActivePaintToolId();

// Hands the colour layer the routing above.
void InstallColorSampling();
