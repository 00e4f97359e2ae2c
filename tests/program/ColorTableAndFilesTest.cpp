// The colour-table editor in the running program reads the files a person
// chooses by the type picked in the open dialog: a swatch file ('8BCO')
// gives its colours to the first entries and black to the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/SwatchList.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/TGDialog.h"
#include "operations/colortable/ColorTableDialog.h"
#include "platform/comdlg/CommonDialog.h"
#include "tests/color/StreamBytes.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"

namespace {

using namespace program_script;

PlanarTable Grey() {
  PlanarTable table{};
  for (int i = 0; i < 768; ++i) table[size_t(i)] = uint8_t(i % 256);
  return table;
}

// The text of the list's chosen item.
std::string Chosen() {
  TTableDialog* dialog = dynamic_cast<TTableDialog*>(CurrentDialog());
  auto* list = dialog != nullptr ? dynamic_cast<TPopup*>(dialog->FindSubView(FourCC("list"))) : nullptr;
  if (list == nullptr) return "?";
  CountedString text;
  list->GetItemText(list->GetCurrentItem(), text);
  return text.ToString();
}

// The list shows the file's name.
TEST(ColorTableEditorTest, ASwatchFileLoadsItsColoursIntoTheFirstEntries) {
  TempDrive drive('S');
  TSwatchList swatches;
  swatches.Insert(0, TColorValue::RGB8(255, 0, 0));
  swatches.Insert(0, TColorValue::RGB8(0, 128, 255));
  swatches.Insert(0, TColorValue::GrayLevel(64));
  const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& w) { WriteSwatchList(w, swatches, true); });
  drive.WriteHostFile("three.vco", std::string(bytes.begin(), bytes.end()));
  PlanarTable table = Grey();
  bool confirmed = false;
  std::string shown;
  std::vector<Step> steps;
  steps.push_back([&] { confirmed = RunColorTableDialog(table); });
  steps.push_back([&] {
    auto* dialog = dynamic_cast<TTableDialog*>(CurrentDialog());
    ASSERT_NE(dialog, nullptr);
    SetFileDialogScript([&drive](FileDialogSession& session) {
      // The type the person picks in the dialog's list decides how it reads.
      const auto entries = session.FilterEntries();
      for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second.find("vco") != std::string::npos || entries[i].second.find("VCO") != std::string::npos)
          session.ChooseType(int(i));
      session.ChangeFolder(drive.Path());
      session.TypeName("three.vco");
      session.PressOK();
    });
    dialog->LoadTable();
    SetFileDialogScript(nullptr);
    shown = Chosen();
  });
  steps.push_back([] {
    if (TView* ok = CurrentDialog() != nullptr ? CurrentDialog()->FindSubView(FourCC("ok  ")) : nullptr)
      ClickControl(static_cast<HWND>(ok->GetWindowHandle()));
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("colour-table-swatch-file", steps), 0);
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(shown, "three.vco");
  const int expected[][3] = {{255, 0, 0}, {0, 128, 255}, {64, 64, 64}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(table[size_t(c * 256 + i)], expected[i][c]) << "entry " << i << " part " << c;
  EXPECT_EQ(table[255], 0) << "the last entry is black";
}

}  // namespace
