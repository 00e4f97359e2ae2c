// The colour-table editor from the program's resources: a table equal to one
// of the program's named tables shows that name in the list, Ctrl-click on
// the first entry deletes it (the list goes back to the custom entry) and OK
// gives the edited table back; Cancel leaves the table.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/controls/Popup.h"
#include "framework/views/ViewBuilder.h"
#include "operations/colortable/ColorTableDialog.h"
#include "platform/user/Input.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/FailureTesting.h"
#include "tests/appframe/DialogStepRunner.h"

namespace {

class ColorTableDialogTest : public ResourceDialogFixture, protected DialogItems<TTableDialog> {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallColorTableEditor();
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    ResourceDialogFixture::TearDown();
  }
  // Runs the editor on the table; the steps run one by one while it is up,
  // then the button is pressed.
  TViewBuilder builder_;  // the program's view builder
  bool Run(PlanarTable& table, std::vector<std::function<void()>> steps, const char (&button)[5]) {
    bool answer = false;
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [&button] { Click(Item(button)); },
                    .what = "the editor"},
                   [&] { caught = CatchAnyFailure([&] { answer = RunColorTableDialog(table); }); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return answer;
  }
};

// The text of the list's chosen item.
std::string Chosen() {
  TTableDialog* dialog = dynamic_cast<TTableDialog*>(CurrentDialog());
  auto* list = dialog != nullptr ? dynamic_cast<TPopup*>(dialog->FindSubView(FourCC("list"))) : nullptr;
  if (list == nullptr) return "?";
  CountedString text;
  list->GetItemText(list->GetCurrentItem(), text);
  return text.ToString();
}

PlanarTable Grey() {
  PlanarTable table{};
  for (int i = 0; i < 768; ++i) table[size_t(i)] = uint8_t(i % 256);
  return table;
}

TEST_F(ColorTableDialogTest, ANamedTableShowsItsNameAndADeletedEntryComesBackOnOK) {
  PlanarTable table = Grey();
  std::string named, afterEdit;
  EXPECT_TRUE(Run(table,
                  {[&] { named = Chosen(); },
                   [&] { Dialog()->Plot()->DeleteEntry(0); },
                   [&] { afterEdit = Chosen(); }},
                  "ok  "));
  EXPECT_EQ(named, "Grayscale");
  EXPECT_EQ(afterEdit, "Custom") << "an edited table shows the custom entry";
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(table[size_t(c * 256)], 1) << "entry 0 took entry 1's colour";
    EXPECT_EQ(table[size_t(c * 256 + 255)], 0) << "entry 255 is black";
  }
  PlanarTable kept = Grey();
  EXPECT_FALSE(Run(kept, {[&] { Dialog()->Plot()->DeleteEntry(5); }}, "cncl"));
  EXPECT_EQ(kept, Grey());
}

}  // namespace
