#pragma once
// The tracker of every tool that drags out a rectangle (the marquee, the
// zoom rectangle, the crop box): the anchor and the current sample become a
// rectangle under one of five styles, as a square with Shift, from the
// centre with Alt, limited in size and clamped to the image, shown as an
// inverted band of marching ants.
#include <cstdint>

#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"
#include "editing/MouseTracker.h"

class TStreamReader;
class TStreamWriter;

enum : int32_t {
  kMarqueeNormal = 1,
  kMarqueeAspectRatio = 2,
  kMarqueeFixedSize = 3,
  kMarqueeSingleRow = 4,
  kMarqueeSingleColumn = 5,
};

struct MarqueeSettings {
  int32_t style = kMarqueeNormal;
  int32_t ratioHeight = 1000;
  int32_t ratioWidth = 1000;
  ShortPoint fixedSize{64, 64};  // v = height, h = width

  void SetDefaults() { *this = MarqueeSettings{}; }
  // Style (1 byte), ratio width, ratio height, fixed size (v then h).
  void Read(TStreamReader& reader);
  void Write(TStreamWriter& writer) const;
};

class TMarqueeTracker : public TMouseTracker {
 public:
  void StartWithSettings(TRasterView* view, const EventRecord& event, const MarqueeSettings& settings);
  void StartFromSampleWithSettings(TRasterView* view, const MouseSample& first, const MarqueeSettings& settings);
  void Start(TRasterView* view, const EventRecord& event) { StartWithSettings(view, event, MarqueeSettings{}); }
  void StartFromSample(TRasterView* view, const MouseSample& first) {
    StartFromSampleWithSettings(view, first, MarqueeSettings{});
  }
  void StartWithRatio(TRasterView* view, const EventRecord& event, double ratio);

  void Done() override;
  void BeginFeedback(MouseSample& a) override;
  void ShowFeedback(MouseSample& a, MouseSample& s) override;
  void HideFeedback(MouseSample& a, MouseSample& p) override;
  void IdleFeedback(MouseSample& a, MouseSample& s) override;

  // The rectangle for the anchor and the current sample, in the view and in
  // image pixels; both empty before the drag passed the hysteresis.
  virtual void Constrain(const MouseSample& a, const MouseSample& s, LongRect& viewRect, LongRect& imageRect);
  // Draws the band's shape with the current pen (view coordinates). Nothing
  // here.
  virtual void DrawFeedbackRect(const LongRect& rect);

  const LongRect& Band() const { return band_; }
  int16_t Phase() const { return phase_; }
  const MarqueeSettings& Settings() const { return settings_; }

  uint8_t squareWithShift = 0;
  uint8_t fromCentreWithAlt = 0;
  uint8_t imageCoordinates = 0;
  uint8_t clampToImage = 0;
  double fixedRatio = 0;  // width / height; 0: none
  LongPoint maxSize;      // (0, 0): no limit

 protected:
  // Steps the phase when its tick has come.
  bool AdvancePhase();
  // The band with the pattern, on every screen device it meets.
  void DrawBand(const uint8_t* pattern);
  // A view rectangle in the window's coordinates.
  ShortRect ToWindow(const LongRect& rect) const;
  void MaybeUpdateInfo(const MouseSample& a, const MouseSample& s);

  uint32_t nextPhaseTick_ = 0;
  int16_t phase_ = 0;
  LongRect band_;
  MarqueeSettings settings_;
};

// The band as a one-pixel frame; a move redraws only the pieces of the
// frame that changed.
class TMarqueeFrameTracker : public TMarqueeTracker {
 public:
  void UpdateFeedback(MouseSample& a, MouseSample& p, MouseSample& s) override;
  void DrawFeedbackRect(const LongRect& rect) override;
};

// The guided activities constrain the marquee to a square or circle.
uint8_t GuidedSquareMarquee();
void SetGuidedSquareMarquee(uint8_t on);
