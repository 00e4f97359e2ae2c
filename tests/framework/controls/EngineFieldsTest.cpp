// The engine's number fields: number texts, parsing with decimals and
// ranges, the alerts of bad entries, the unit fields' ranges and the angle
// picker.
#include "tests/framework/controls/ControlTreeFixture.h"

#include <array>
#include <climits>
#include <string>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/AnglePicker.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/prefs/GeneralPreferences.h"
#include "toolbox/CountedStringServices.h"

namespace {

// Changes the decimal separator and the list texts for one test.
class StringServicesScope {
 public:
  // Copies the whole service table before two of its functions are replaced, so the destructor
  // puts everything back even when an assertion leaves the test early. The list text spells out
  // its own numbers: item 3 of list 1007 reads " [1007.3]", which lets a test see which text was
  // asked for.
  explicit StringServicesScope(char separator) : saved_(StringServices()) {
    StringServices().decimalSeparator = [separator] { return separator; };
    StringServices().listString = [](uint16_t list, uint16_t item) {
      return CountedString(" [" + std::to_string(list) + "." + std::to_string(item) + "]");
    };
  }
  ~StringServicesScope() { StringServices() = saved_; }

 private:
  CountedStringServices saved_;
};

TEST(NumberTextTest, ImpliedDecimalsTrimmingAndSigns) {
  struct Case {
    int32_t value;
    int16_t decimals;
    bool trim, plus;
    char separator;
    const char* text;
  };
  // Values are integers with implied decimals: 1500 with 3 is 1.500. Trimming drops the trailing
  // zeros, and the separator too when nothing follows it, so 1000 gives 1. -5 with 2 needs zeros
  // filled in to read -0.05. The plus sign goes on 7 but not on 0. INT32_MIN has no positive
  // counterpart in 32 bits, so its row catches a plain negation.
  const Case cases[] = {
      {1500, 3, true, false, '.', "1.5"},  {1000, 3, true, false, '.', "1"},
      {-5, 2, false, false, '.', "-0.05"}, {0, 0, false, true, '.', "0"},
      {1500, 3, true, false, ',', "1,5"},  {7, 0, false, true, '.', "+7"},
      {1200, 3, false, false, '.', "1.200"}, {INT32_MIN, 0, false, false, '.', "-2147483648"},
  };
  for (const Case& c : cases) {
    // Made anew for each row: it ends with the iteration, so the next row's separator goes into
    // the original table and the scopes never stack.
    StringServicesScope scope(c.separator);
    CountedString out;
    NumberToString(out, c.value, c.decimals, c.trim, c.plus);
    EXPECT_EQ(out, c.text) << c.value << " " << c.decimals;
  }
}

TEST(NumberTextTest, LengthsInUnitsAndResolutions) {
  StringServicesScope scope('.');
  // The resolution is fixed point with 16 fraction bits, here 72 pixels per inch.
  const Fixed perInch72 = 72 << 16;
  struct Case {
    int32_t pixels;
    int16_t unit;
    const char* text;
  };
  // 144 pixels at 72 per inch are 2 inches, hence 5.08 centimetres. In list 1007 the singular
  // comes just before its plural, items 3 and 4 for inches and 1 and 2 for pixels, and 0.001 takes
  // the plural.
  const Case cases[] = {
      {0, kInchesUnit, "0.001 [1007.4]"},   // below a thousandth is raised to it
      {72, kInchesUnit, "1 [1007.3]"},       // exactly one takes the singular
      {144, kCentimetresUnit, "5.08 [1007.6]"},
      {72, kPointsUnit, "72 [1007.8]"},
      {36, kPixelsUnit, "36 [1007.2]"},
      {1, kPixelsUnit, "1 [1007.1]"},
  };
  for (const Case& c : cases) {
    CountedString out;
    FormatLengthInUnit(out, c.pixels, c.unit, perInch72);
    EXPECT_EQ(out, c.text) << c.pixels << " " << c.unit;
  }
  CountedString out;
  // Resolutions take their unit texts from list 1008, again singular first: 72 ends in item 2 and
  // 1 in item 1.
  FormatFixedForDisplay(out, 72 << 16, 1, 0);
  EXPECT_EQ(out, "72 [1008.2]");
  FormatFixedForDisplay(out, 1 << 16, 1, 0);
  EXPECT_EQ(out, "1 [1008.1]");
  FormatFixedForDisplay(out, 254 << 16, 2, 8);  // 100 per centimetre, padded: 8 - 7 + 4 spaces
  EXPECT_EQ(out, "     100 [1008.4]");
}

TEST(FixedPointTest, ParsesDigitsDecimalsSignsAndLimits) {
  StringServicesScope scope('.');
  struct Case {
    // The parsed value is checked for refused texts too. Text that is not a number leaves 0, while
    // a number out of range leaves the nearest limit; wellFormed tells the two apart.
    const char* text;
    int16_t decimals;
    int32_t minimum, maximum;
    bool valid;
    int32_t parsed;
    bool wellFormed;
  };
  // The parsed value carries the field's implied decimals: 1.005 with 2 gives 100, and the cut-off
  // 5 rounds it up to 101. 2147483648 is one more than INT32_MAX, so the limit has to be noticed
  // before the sum wraps. -2147483648 is refused even where it equals the minimum. Spaces around
  // the digits are skipped, and "-+5" counts as -5.
  const Case cases[] = {
      {"007", 0, 0, 100, true, 7, true},
      {"-+5", 0, -10, 10, true, -5, true},
      {"1.2.3", 2, 0, 1000, false, 0, false},
      {"0", 0, 0, 10, true, 0, true},
      {"1.005", 2, 0, 1000, true, 101, true},  // the first digit cut off is above 4
      {"1.004", 2, 0, 1000, true, 100, true},
      {"1.0", 0, 0, 10, false, 0, false},      // no decimals allowed
      {"9999999999", 0, 0, INT32_MAX, false, INT32_MAX, true},
      {"2147483648", 0, 0, INT32_MAX, false, INT32_MAX, true},
      {"-2147483648", 0, INT32_MIN, 5, false, INT32_MIN, true},
      {"2147483647", 0, 0, INT32_MAX, true, INT32_MAX, true},
      {"50", 0, 0, 10, false, 10, true},       // out of range: clamped, invalid
      {"-", 0, -10, 10, false, 0, false},
      {" 12 ", 0, 0, 100, true, 12, true},
      {"1a", 0, 0, 100, false, 0, false},
  };
  for (const Case& c : cases) {
    TFixedPoint field;
    field.SetDecimals(c.decimals);
    field.SetRange(c.minimum, c.maximum);
    field.SetText(CountedString(c.text), false);
    // ParseText has to run first, since the two getters below report what it found.
    EXPECT_EQ(field.ParseText(), c.valid) << c.text;
    EXPECT_EQ(field.ParsedValue(), c.parsed) << c.text;
    EXPECT_EQ(field.WellFormed(), c.wellFormed) << c.text;
  }
  // An empty field is valid and blank, unless blank is invalid.
  TFixedPoint field;
  field.SetRange(0, 10);
  EXPECT_TRUE(field.ParseText());
  EXPECT_TRUE(field.IsBlank());
  EXPECT_EQ(field.GetValue(), 0);
  // SetActive(true) is what makes blank invalid here: the same empty text that parsed a moment ago
  // now fails.
  field.SetActive(true);
  EXPECT_FALSE(field.ParseText());
}

TEST(FixedPointTest, SetValueClampsAndShowsAndBadEntriesGiveTheirAlerts) {
  StringServicesScope scope('.');
  // The functions installed below hold references to this test's locals, which is why the copy
  // taken here is put back on the last line.
  ApplicationServices saved = GetApplicationServices();
  std::vector<std::pair<int16_t, std::array<std::string, 4>>> alerts;
  GetApplicationServices().showAlert = [&](int16_t alert, const std::array<std::string, 4>& p) {
    alerts.push_back({alert, p});
  };
  TFixedPoint field;
  field.SetDecimals(1);
  // The range has the same implied decimal as the values, so 0 to 500 means 0.0 to 50.0. The 900
  // set next is clamped to 500 and shown trimmed, as 50.
  field.SetRange(0, 500);
  field.SetValue(900, false);
  EXPECT_EQ(field.StoredText(), "50");
  EXPECT_EQ(field.LastValue(), 500);
  // While the alert is up the field shows what was typed (a number out of
  // range clamped); afterwards what was not a number gives way to the value
  // from before, and an empty field that must not be empty too.
  std::vector<std::string> during;
  // A copy, not a reference: the slot is overwritten next, and the new function still calls this
  // one after noting the field's text.
  const auto showAlert = GetApplicationServices().showAlert;
  GetApplicationServices().showAlert = [&](int16_t alert, const std::array<std::string, 4>& p) {
    during.push_back(field.StoredText().ToString());
    showAlert(alert, p);
  };
  struct Case {
    int16_t decimals;
    const char* typed;
    int16_t alert;
    const char* shown;
    const char* after;
    bool blankInvalid = false;
  };
  // The rows share one field and run in order, so a row may fall back on the value left before it.
  // The 500 set above returns as 500 with no decimals and as 50 with one. In the fourth row -3 is
  // clamped to the minimum, and that 0 stays.
  const Case cases[] = {
      {0, "1.0", kNotAnIntegerAlert, "1.0", "500"},
      {1, "x", kNotANumberAlert, "x", "50"},
      {0, "700", kIntegerOutOfRangeAlert, "500", "500"},
      {1, "-3", kNumberOutOfRangeAlert, "0", "0"},
      {1, "2", kNotANumberAlert, "", "2", true},
  };
  for (const Case& c : cases) {
    alerts.clear();
    during.clear();
    field.SetDecimals(c.decimals);
    field.SetActive(c.blankInvalid);
    field.SetText(CountedString(c.typed), false);
    // The typed text goes in before the field is emptied, so there is an entry to come back to:
    // the 2.
    if (c.blankInvalid) field.SetText(CountedString(""), false);
    ASSERT_EQ(field.GetValidationError(), kFieldInvalidError) << c.typed;
    field.ReportValidationError(kFieldInvalidError);
    ASSERT_EQ(alerts.size(), 1u) << c.typed;
    EXPECT_EQ(alerts[0].first, c.alert) << c.typed;
    // The first two alert texts are the limits, written without trimming: the maximum reads 50.0
    // where the field itself shows 50.
    EXPECT_EQ(alerts[0].second[0], c.decimals == 0 ? "0" : "0.0");
    EXPECT_EQ(alerts[0].second[1], c.decimals == 0 ? "500" : "50.0");
    EXPECT_EQ(during, std::vector<std::string>{c.shown}) << c.typed;
    EXPECT_EQ(field.StoredText(), c.after) << c.typed;
  }
  field.SetActive(false);
  GetApplicationServices() = saved;
}

TEST(UnitFieldTest, ImageResolutionMinimumFollowsThePixelCount) {
  TImageResUnit unit;
  unit.SetLimits(300, 0, 0);  // 300 pixels over the 30000-point limit: 0.720 per inch
  int16_t decimals = 0;
  int32_t minimum = 0, maximum = 0;
  // The limits come back as integers with the returned number of decimals, so 1000 with 3 stands
  // for 1.000.
  unit.GetUnitRange(1, decimals, minimum, maximum);
  EXPECT_EQ(decimals, 3);
  EXPECT_EQ(minimum, 1000);  // raised to 1.000
  EXPECT_EQ(maximum, 9999999);
  unit.SetLimits(30000, 0, 0);  // 72 per inch
  // 30000 pixels at 72 per inch are exactly 30000 points long, so 72.000 is the lowest resolution
  // that fits.
  unit.GetUnitRange(1, decimals, minimum, maximum);
  EXPECT_EQ(minimum, 72000);
  // Unit 2 is per centimetre: 72 / 2.54 = 28.346. Its maximum is a limit of its own, as 9999.999
  // converted would be about 3937, not 4000.
  unit.GetUnitRange(2, decimals, minimum, maximum);
  EXPECT_EQ(minimum, 28346);
  EXPECT_EQ(maximum, 4000000);
  // Resolution limits drop the pixel count.
  unit.SetLimits(300, 10, 20);
  unit.GetUnitRange(1, decimals, minimum, maximum);
  EXPECT_EQ(minimum, 10000);
  EXPECT_EQ(maximum, 20000);
}

TEST(UnitFieldTest, ImageSizeUnitsAfterTheLeadingItems) {
  TImageSizeUnit unit;
  // The one leading item shifts the measures: item 0 is percent, and pixels, inches, centimetres,
  // points and picas follow as 1 to 5.
  unit.SetLeadingItems(1, 0);
  unit.SetReferenceSize(1000);
  unit.SetMaximumPixels(30000);
  struct Case {
    int16_t unit;
    int16_t decimals;
    int32_t maximum;
    double scale;
  };
  // Set outright so the point and pica rows do not depend on what the shared preferences held
  // before.
  CurrentPreferences().traditionalPoints = 0;
  // The maxima are 30000 pixels in each unit, at 72 per inch. Percent: 30000 / 1000 is 3000.00.
  // Inches: 30000 / 72 = 416.667, and times 2.54 that is 1058.33 centimetres. Picas: 30000 / 12 =
  // 2500.00. For lengths the scale is the number of inches in one unit.
  const Case cases[] = {
      {0, 2, 300000, 1},  // percent of the reference size
      {1, 0, 30000, 1},
      {2, 3, 416667, 1},
      {3, 2, 105833, 1 / 2.54},
      {4, 1, 300000, 1 / 72.0},
      {5, 2, 250000, 12 / 72.0},
  };
  for (const Case& c : cases) {
    // The starting values differ from the expected ones, so an output the calls leave untouched
    // fails the test.
    int16_t decimals = -1;
    int32_t minimum = 0, maximum = 0;
    double scale = 0, offset = 1;
    unit.GetUnitRange(c.unit, decimals, minimum, maximum);
    unit.GetUnitFactors(c.unit, scale, offset);
    EXPECT_EQ(decimals, c.decimals) << c.unit;
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, c.maximum) << c.unit;
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.unit;
    EXPECT_EQ(offset, 0);
  }
}

// Adds nothing to the fixture; it names the suite and brings the root view the picker is placed
// in.
class AnglePickerTest : public ControlTreeFixture {};

TEST_F(AnglePickerTest, AnglesWrapIntoTheRangeAndTheDialCentresOnItsOwnRectangle) {
  auto* picker = new TAnglePicker;
  picker->InitControl(root_, {10, 20}, {40, 40}, kSizeFixed, kSizeFixed);
  // Angles are kept within half a turn of zero: 270 - 360 = -90, and -200 + 360 = 160.
  picker->SetAngle(270, false);
  EXPECT_EQ(picker->Angle(), -90);
  picker->SetAngle(-200, false);
  EXPECT_EQ(picker->Angle(), 160);
  picker->SetFullLine(true, false);
  // A full line looks the same after half a turn, so angles now wrap by 180 to within a quarter
  // turn of zero: 135 - 180 = -45, and -120 + 180 = 60.
  picker->SetAngle(135, false);
  EXPECT_EQ(picker->GetAngle(), -45);
  picker->SetAngle(-120, false);
  EXPECT_EQ(picker->GetAngle(), 60);
  // The picker sits at {10, 20} in the root, so a centre worked out from its size alone would miss
  // by that offset. Its 40 by 40 frame puts the centre 20 in from each edge, with a radius one
  // short of that.
  const ShortRect r = picker->GetExtentInWindow();
  const TAnglePicker::DialGeometry g = picker->GetDialGeometry();
  EXPECT_EQ(g.centreH, r.left + 20);
  EXPECT_EQ(g.centreV, r.top + 20);
  EXPECT_EQ(g.radius, 19);
}

}  // namespace
