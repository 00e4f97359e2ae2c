// The dialog record a module hands HostSettingsDialog: what the host takes
// from it (texts, ranges, a choice's names, the value held to its range)
// and the records it refuses without showing anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugins/host/ModuleSettingsDialog.h"
#include "plugins/host/SettingsDialogRecords.h"

namespace {

// Lays out dialog records in memory as a module would, passes them to the host's reader, and
// checks either the request it fills in or its refusal. FieldBytes holds one field's values and
// defaults to an acceptable slider, so a case spells out only what matters to it. DialogBytes
// writes those values through the record layouts into two buffers, the dialog record pointing at
// the field records. Strings and buffers are stored as plain addresses, so they must outlive the
// read.
struct FieldBytes {
  int16_t kind = kSettingsSlider;
  const char* label = "&Cell Size:";
  const char* unit = "pixels";
  int32_t minimum = 3, maximum = 300, value = 10;
  const char* choices = nullptr;
};

// A dialog record of the fields, laid out as a module lays it out.
struct DialogBytes {
  // Starts as zeros, so any member the constructor does not set reads as zero or null.
  std::vector<uint8_t> dialog = std::vector<uint8_t>(kSettingsDialogLayout.size);
  std::vector<uint8_t> fields;

  explicit DialogBytes(const std::vector<FieldBytes>& list, const char* title = "Crystallize") {
    // Room for at least one record is kept even for an empty list. The field pointer then stays
    // non-null, and the "no fields" case differs from a good record by its count alone.
    fields.resize(kSettingsFieldLayout.size * std::max<size_t>(list.size(), 1));
    for (size_t i = 0; i < list.size(); ++i) {
      const RecordView f(kSettingsFieldLayout, fields.data() + i * kSettingsFieldLayout.size);
      f.Set(kSfKind, list[i].kind);
      f.Set(kSfLabel, int64_t(reinterpret_cast<intptr_t>(list[i].label)));
      f.Set(kSfUnit, int64_t(reinterpret_cast<intptr_t>(list[i].unit)));
      f.Set(kSfMinimum, list[i].minimum);
      f.Set(kSfMaximum, list[i].maximum);
      f.Set(kSfValue, list[i].value);
      f.Set(kSfChoices, int64_t(reinterpret_cast<intptr_t>(list[i].choices)));
    }
    const RecordView d(kSettingsDialogLayout, dialog.data());
    d.Set(kSdVersion, kSettingsDialogVersion);
    d.Set(kSdTitle, int64_t(reinterpret_cast<intptr_t>(title)));
    d.Set(kSdFieldCount, int64_t(list.size()));
    // This is the address of this object's own buffer; a copied DialogBytes would still point at
    // the original's fields.
    d.Set(kSdFields, int64_t(reinterpret_cast<intptr_t>(fields.data())));
  }
  RecordView<std::size(kSettingsDialogFields)> View() { return {kSettingsDialogLayout, dialog.data()}; }
};

TEST(SettingsDialogRecordTest, TheHostTakesTheFieldsAsTheModuleDescribesThem) {
  // The first field is all defaults. The second has a null unit and a value of 99 above its
  // maximum of 5. The third gives a range of 7 to 9 that disagrees with its three names, and its
  // trailing newline must not produce a fourth.
  DialogBytes bytes({{},
                     {kSettingsNumber, "&Seed:", nullptr, -5, 5, 99, nullptr},
                     {kSettingsChoice, "Type", "", 7, 9, 1, "Fine Dots\nMedium Dots\nLong Strokes\n"}});
  SettingsDialogRequest request;
  ASSERT_TRUE(ReadSettingsDialogRequest(bytes.dialog.data(), request));
  EXPECT_EQ(request.title, "Crystallize");
  ASSERT_EQ(request.fields.size(), 3u);
  EXPECT_EQ(request.fields[0].label, "&Cell Size:");
  EXPECT_EQ(request.fields[0].unit, "pixels");
  EXPECT_EQ(request.fields[0].value, 10);
  EXPECT_EQ(request.fields[1].unit, "") << "no unit";
  EXPECT_EQ(request.fields[1].value, 5) << "held to the range";
  // A choice's range is its names', whatever the record says.
  EXPECT_EQ(request.fields[2].choices, (std::vector<std::string>{"Fine Dots", "Medium Dots", "Long Strokes"}));
  EXPECT_EQ(request.fields[2].minimum, 0);
  EXPECT_EQ(request.fields[2].maximum, 2);
  // Held to the record's own 7 to 9, this value would have become 7.
  EXPECT_EQ(request.fields[2].value, 1);
  EXPECT_EQ(request.preview, nullptr);
}

TEST(SettingsDialogRecordTest, RecordsTheHostCannotShowAreRefused) {
  // No zero occurs within the first 256 bytes. It is static so that the lambda below can use it
  // without a capture.
  static const std::string longText(256, 'x');
  static const std::string manyChoices = [] {
    std::string names;
    for (int i = 0; i < 17; ++i) names += "Choice " + std::to_string(i) + "\n";
    return names;
  }();
  // An empty change means the fields alone make the record unacceptable; otherwise change alters
  // the finished record in place.
  struct Case {
    const char* what;
    std::vector<FieldBytes> fields;
    std::function<void(DialogBytes&)> change;
  };
  // In the field lists, {{}} is one default field and {} is none. The seventeen choices come with
  // a matching range of 0 to 16, leaving their number as the only reason to refuse them.
  const std::vector<Case> cases = {
      {"another version", {{}}, [](DialogBytes& b) { b.View().Set(kSdVersion, 2); }},
      {"no fields", {}, nullptr},
      {"nine fields", std::vector<FieldBytes>(9), nullptr},
      {"no field records", {{}}, [](DialogBytes& b) { b.View().Set(kSdFields, 0); }},
      {"an unknown kind", {{3}}, nullptr},
      {"a range upside down", {{kSettingsSlider, "a", "", 10, 9, 9}}, nullptr},
      {"a label without its end", {{kSettingsSlider, longText.c_str()}}, nullptr},
      {"a choice without names", {{kSettingsChoice, "a", "", 0, 0, 0, ""}}, nullptr},
      {"a choice with an empty name", {{kSettingsChoice, "a", "", 0, 1, 0, "One\n\nTwo\n"}}, nullptr},
      {"seventeen choices", {{kSettingsChoice, "a", "", 0, 16, 0, manyChoices.c_str()}}, nullptr},
      {"a title without its end", {{}}, [](DialogBytes& b) {
         b.View().Set(kSdTitle, int64_t(reinterpret_cast<intptr_t>(longText.c_str())));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogBytes bytes(c.fields);
    if (c.change) c.change(bytes);
    SettingsDialogRequest request;
    EXPECT_FALSE(ReadSettingsDialogRequest(bytes.dialog.data(), request));
  }
  SettingsDialogRequest request;
  EXPECT_FALSE(ReadSettingsDialogRequest(nullptr, request));
  // Outside a program that can show it, the call answers the host's error.
  DialogBytes bytes(std::vector<FieldBytes>{{3}});
  // The record's only field has kind 3, which the reader refuses above, so this call has nothing
  // it could show.
  EXPECT_EQ(HostSettingsDialog(bytes.dialog.data()), -30100);
}

}  // namespace
