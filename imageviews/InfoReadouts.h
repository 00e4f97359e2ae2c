#pragma once
// The Info palette's readouts: what image windows, tools and trackers report
// (the point under the pointer, a drag's start, vector, size, angle and
// scales, the colour there), the state built from it, the change test and
// the formatting into the 21 lines the Info view draws.
#include <array>
#include <cstdint>
#include <functional>

#include "color/ColorValue.h"
#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"
#include "toolbox/LongRect.h"

class TRasterView;
class TView;

constexpr int kInfoLineCount = 21;
constexpr int kInfoLabelCount = 34;
constexpr int16_t kNoOpacityLine = -1000;
constexpr int16_t kFractionalPixelsUnit = -1;

// Colour modes of the two readouts (also colour-space codes).
enum : int16_t {
  kInfoActualColour = -1,
  kInfoRGB = 0,
  kInfoHSB = 1,
  kInfoCMYK = 2,
  kInfoDuotone = 3,
  kInfoLab = 7,
  kInfoGrey = 8,
  kInfoSeventhMode = 12,
};

struct InfoState {
  TView* view = nullptr;
  bool pointInImage = false;
  bool showPosition = false;
  bool showFirst = false;
  bool showSecond = false;
  bool positionValid = false;
  bool showStart = false;
  bool showVector = false;
  bool showAngleDistance = false;
  bool showSize = false;
  bool showScale = false;
  bool showAngle = false;
  bool sampleColour = false;
  bool colour1Valid = false;
  bool colour2Valid = false;
  bool compositeTargeted = false;
  int16_t mode1 = 0;
  int16_t mode2 = 0;
  int16_t opacity = kNoOpacityLine;
  int16_t unit = 0;
  LongPoint position;  // 1/32 pixel from the ruler origin
  LongPoint start;
  LongPoint vector;
  Fixed resolution = 0;
  LongPoint size;  // (height, width), 1/32 pixel
  Fixed sizeResolution = 0;
  int32_t scale1 = 0, scale2 = 0;  // tenths of a percent
  int32_t angle = 0;               // tenths of a degree
  TColorValue colour1, colour2;
};
bool SameInfoState(const InfoState& a, const InfoState& b);

struct InfoDisplayRecord {
  int16_t mode1 = 0, mode2 = 0;
  int16_t unit = 0;
  int16_t rowCount = 0;
  uint8_t flag1 = 1, flag2 = 1;
  bool secondColourShown = false;
  std::array<CountedString, kInfoLineCount> labels;
  std::array<CountedString, kInfoLineCount> values;
};

// The readout options (the Info palette's options and the 'info' unit).
struct InfoOptions {
  bool showPosition = true;
  bool showFirst = true;
  bool showSecond = false;
  int16_t mode1 = kInfoActualColour;
  int16_t mode2 = kInfoHSB;
};
InfoOptions& CurrentInfoOptions();
// The label table: entry n is item n + 1 of string list 1710, at most three
// characters.
std::array<CountedString, kInfoLabelCount>& InfoLabels();
void LoadInfoLabels();

// What the readouts ask of the parts built later (empty entries answer no).
struct InfoHooks {
  // The view is the scratch palette's view.
  std::function<bool(const TView* view)> isScratchView;
  // A colour found where the pointer is when it is over no image (the
  // scratch palette, the picker, the swatches, the paint-colour swatches);
  // sets the scratch view when it came from there.
  std::function<bool(TColorValue& colour, TView*& scratchView)> colourElsewhere;
  // The Info panel takes a new record (with force).
  std::function<void(const InfoDisplayRecord& record, bool force)> showRecord;
  // The Info panel exists and it and its superviews are shown.
  std::function<bool()> panelIsShown;
};
InfoHooks& GetInfoHooks();

// ---- Formatting ----
// A coordinate (1/32 pixel) in a unit (kFractionalPixelsUnit: pixels with two
// decimals) at a resolution (16.16 pixels an inch).
CountedString FormatInfoCoordinate(int32_t value, int16_t unit, Fixed resolution);
// A length given as ten times its 1/32-pixel value; pixels keep two decimals.
CountedString FormatInfoLength(int32_t tenTimesValue, int16_t unit, Fixed resolution);
// An angle in tenths of a degree, with the degree label.
CountedString FormatInfoAngle(int32_t tenths);
// The Info record for a state.
InfoDisplayRecord BuildInfoDisplayRecord(const InfoState& state);
// The mode a readout shows for a requested mode.
int16_t ResolveInfoMode(const InfoState& state, int16_t requested);
// Item of a readout mode in the mode popups and menus (modes -1, 8, 0, 1,
// 2, 7, 12 as items 1 to 7), and back.
int16_t InfoModeItem(int16_t mode);
int16_t InfoModeOfItem(int16_t item);

// ---- The pipeline ----
InfoState BuildInfoState(TView* view, LongPoint point, bool sampleColour, bool showSelection, bool pointInImage,
                         bool useOther);
void CommitInfoState(const InfoState& state, bool force);
const InfoState& LastInfoState();
void ResetLastInfoState();
void SuspendInfoUpdates();
void ResumeInfoUpdates();

// ---- Entry points of windows, tools and trackers ----
void UpdateInfoFromPoint(TView* view, LongPoint point, bool pointInImage, bool sampleColour, bool showSelection);
void ClearInfoPoint();
void UpdateInfoFromColor(const TColorValue& colour);
void UpdateInfoWhileMarquee(TView* view, LongPoint point, LongPoint start, LongPoint size, bool pointInImage);
void UpdateInfoWhileTracking(TView* view, LongPoint point, LongPoint vector, bool pointInImage);
void UpdateInfoWithRectAndValues(TView* view, LongPoint point, int32_t width, int32_t height, Fixed resolution,
                                 int32_t angle, bool pointInImage);
void UpdateInfoWithValue(TView* view, LongPoint point, int32_t angle, bool pointInImage);
void UpdateInfoWithRect(TView* view, LongPoint point, int32_t width, int32_t height, int32_t scale1,
                        int32_t scale2, bool pointInImage);
// readout 1 or 2.
void SetInfoMode(int readout, int16_t mode, bool force);
void SetInfoUnit(int16_t unit, bool force);
bool InfoPanelIsShown();
