#pragma once
// The calendar-page activity: the person picks whether the page carries a
// month (and which), a style, a layout and a paper; these name a template
// page, its folder and the rectangle the photo goes into. The photo is
// placed into the page, then the page's layers are walked one tab at a time.
#include <cstdint>
#include <string>

#include "guided/ActivityPanelHandler.h"
#include "guided/GuidedAlerts.h"
#include "toolbox/FourCharCode.h"

constexpr int32_t kMonthActivityCommand = 10011;
constexpr int16_t kMonthRectangleList = 10001;
constexpr int16_t kMonthDialogView = 10008;

struct MonthChoice {
  FourCharCode month = FourCC("jan ");
  int32_t hasMonth = 0;  // 0: no month; 1: the month above
  int32_t style = 1;     // 1 or 2
  int32_t layout = 0;    // 0 to 5
  int32_t paper = 0;     // 0 or 1
};

// "6AN0USTD.KQD" and its kin.
std::string MonthTemplateName(const MonthChoice& choice);
// ":" + guide string 55 or 56 + ":" + guide string 70, 71, 73 or 74 + ":".
std::string MonthTemplateFolder(const MonthChoice& choice);
// The item of list 10001 that holds the photo's rectangle.
int16_t MonthRectangleItem(const MonthChoice& choice);
// Whether the printer's orientation suits the layout (3 to 5 want landscape).
bool MonthOrientationFits(int32_t layout, bool landscape);

class TMonthTemplateActivity : public TActivityPanelHandler {
 public:
  TMonthTemplateActivity();
  bool DoGuideCommand(int32_t command) override;
  bool StepTab(int16_t tab) override;

  const MonthChoice& Choice() const { return choice_; }
  bool Placed() const { return placed_; }

 private:
  void PlaceTemplate();
  void RunMonthDialog();
  void CheckOrientation();

  MonthChoice choice_;
  bool placed_ = false;
};
