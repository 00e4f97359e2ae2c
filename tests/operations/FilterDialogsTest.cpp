// The built-in filters' dialogs on a document shown by the whole program:
// opened from the filter list, previewed in the document, Cancel leaving
// every byte, OK posting one undoable filter and remembering its settings,
// and bad entries in the number fields refused with one alert each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/VMHousekeeping.h"
#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/FilterDialogs.h"
#include "operations/filters/FilterList.h"
#include "operations/filters/FilterSettings.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"

namespace {

using namespace program_script;
using namespace preview_script;

constexpr WPARAM kUndoCommandId = 101;
// The two filter items are compared with NameItem() in the filter list; what gets posted is the
// command number of the entry found.
constexpr uint16_t kGaussianBlurItem = 18;
constexpr uint16_t kAddNoiseItem = 22;

// Chooses the filter's menu item.
Step FilterMenu(uint16_t item) {
  // The item is captured by value, since the step runs long after FilterMenu has returned. The
  // list is likewise looked up when the step runs, not while the script is put together.
  return [item] {
    TFilterList* list = GlobalFilterList();
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < list->Count(); ++i)
      if (auto* entry = dynamic_cast<TBuiltInFilterParams*>(list->At(i)); entry != nullptr && entry->NameItem() == item) {
        // Posting returns at once, so this step ends before the dialog opens and the next step can
        // work inside it. Sending the message would hold the step until the command had been
        // handled.
        PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(entry->Command()), 0);
        return;
      }
    ADD_FAILURE() << "no filter of item " << item;
  };
}

// The filter settings are global and an OK changes them, so each test saves them first and puts
// them back at the end. The copy is taken before the preview entries are set to 1, so that change
// is undone as well.
class FilterDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AnswerNewImage(60, 80);
    saved_ = CurrentFilterSettings();
    CurrentFilterSettings().preview.fill(1);
  }
  void TearDown() override { CurrentFilterSettings() = saved_; }
  FilterSettings saved_;
};

// The steps store what they see in locals captured by reference, and the checks follow once the
// script has ended. The radius is read beforehand to show that the 4.5 typed into the dialog is
// dropped by Cancel.
TEST_F(FilterDialogsTest, GaussianBlurPreviewsInTheDocumentAndCancelLeavesEveryByteAndTheRadius) {
  std::vector<uint8_t> before, previewed, afterCancel;
  bool opened = false;
  std::string title;
  const int16_t radius = CurrentFilterSettings().gaussianRadius;
  const int exit = RunScript(
      "filter-gaussian-cancel",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] { before = DocumentBytes(); },
       FilterMenu(kGaussianBlurItem),
       [&] {
         DrawAtIdle(4);
         opened = dynamic_cast<TSingleFilterParamPreviewDialog*>(OpenPreviewDialog()) != nullptr;
         // An ASSERT inside a step leaves that step alone; the script goes on, and `opened` is
         // checked again after it. That later check also fails if this step was never reached.
         ASSERT_TRUE(opened);
         title = OpenPreviewDialog()->Title().ToString();
         Type("rad ", "4.5");
       },
       [&] {
         // The idle time lets the preview for the typed radius reach the document before its bytes
         // are taken. The click comes last, while the preview is still in place.
         DrawAtIdle(20);
         previewed = DocumentBytes();
         SaveScreen("filter-gaussian-dialog");
         ClickControl(Window("cncl"));
       },
       [&] {
         DrawAtIdle(4);
         afterCancel = DocumentBytes();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(title.empty()) << "the filter's name is the title";
  EXPECT_NE(previewed, before) << "the preview blurs the document";
  EXPECT_EQ(afterCancel, before) << "Cancel leaves every byte as it was";
  EXPECT_EQ(CurrentFilterSettings().gaussianRadius, radius) << "Cancel keeps the remembered radius";
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
}

TEST_F(FilterDialogsTest, AddNoiseOkPostsOneUndoableFilterAndRemembersItsSettings) {
  std::vector<uint8_t> before, afterOk, afterUndo;
  CommandNumber undoable = 0;
  const int exit = RunScript(
      "filter-noise-ok",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] { before = DocumentBytes(); },
       FilterMenu(kAddNoiseItem),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(dynamic_cast<TAddNoiseDialog*>(OpenPreviewDialog()), nullptr);
         Type("amt ", "40");
         OpenPreviewDialog()->SelectRadioByKey(FourCC("kind"), 2, true);
         // The click reverses the box, so the result depends on the setting the test started with.
         ClickControl(Window("mono"));
       },
       [&] {
         DrawAtIdle(20);
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         afterOk = DocumentBytes();
         // Reads the command number while the filter is still the view's last command. It stays 0
         // when there is no last command or it cannot be undone, which fails the check below.
         TUndoableCommand* last = FirstView()->GetLastCommand();
         undoable = last != nullptr && last->CanUndo() ? last->GetCommandNumber() : 0;
         // Undo is posted like a menu choice and handled after this step, so its effect is read in
         // the next one.
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = DocumentBytes();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_NE(undoable, 0) << "OK leaves one undoable filter";
  EXPECT_NE(afterOk, before);
  EXPECT_EQ(afterUndo, before) << "Undo restores every byte";
  const FilterSettings& s = CurrentFilterSettings();
  EXPECT_EQ(s.noiseAmount, 40);
  EXPECT_EQ(s.noiseDistribution, 2);
  // The saved copy tells what the box showed on opening: a saved 0 must now be 1, and any other
  // value 0.
  EXPECT_EQ(s.noiseMonochromatic, saved_.noiseMonochromatic != 0 ? 0 : 1);
}

TEST_F(FilterDialogsTest, BadEntriesGiveOneAlertEachAndTheDialogStays) {
  std::vector<size_t> seen;
  size_t alerts = 0;
  bool stillOpen = true, closed = false;
  std::vector<Step> steps = {NewDocument(), [] { FillPattern(FirstDocument()); },
                             [&] {
                               // Alerts are counted in place of being shown, so none of them waits
                               // for an answer and holds up the script.
                               GetApplicationServices().showAlert = [&](int16_t, const std::array<std::string, 4>&) {
                                 ++alerts;
                               };
                             },
                             FilterMenu(kGaussianBlurItem), [] { DrawAtIdle(4); }};
  // Four entries that must be refused: empty, not a number, too small and too large. Each takes
  // three steps, so that typing, the click on OK and its alert are done before the count is read.
  // The text is captured by value because the loop variable is gone when the steps run.
  for (const char* text : {"", "abc", "0", "99999"}) {
    steps.push_back([text] { Type("rad ", text); });
    steps.push_back([] { ClickControl(Window("ok  ")); });
    steps.push_back([&] {
      // The running total is stored, not the alerts of one entry, so one alert each gives 1, 2, 3,
      // 4; a second alert for any entry would shift the numbers after it.
      seen.push_back(alerts);

      stillOpen = stillOpen && OpenPreviewDialog() != nullptr;
    });
  }
  // The field still holds 99999 here, so Cancel must close the dialog without checking the entry.
  steps.push_back([] { ClickControl(Window("cncl")); });
  steps.push_back([&] {
    DrawAtIdle(4);
    closed = OpenPreviewDialog() == nullptr;

  });
  const int exit = RunScript("filter-bad-entries", steps);
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 3, 4})) << "one alert for each bad entry, none more";
  EXPECT_TRUE(stillOpen) << "the dialog stays up after each alert";
  EXPECT_TRUE(closed) << "Cancel closes it whatever the field holds";
}

// A preview computed again for a new radius is not written back before OK:
// after it every page of the document is written at most once.
TEST_F(FilterDialogsTest, PreviewedPagesAreWrittenBackOnceAfterOk) {
  // Replaces the size given in SetUp and must come before the script makes its document.
  AnswerNewImage(600, 900);
  ScratchTransferTotals inDialog{}, afterOk{};
  int32_t pages = 0;
  // Gives the program idle time, then steps the virtual memory's idle work until it reports
  // nothing left. Without the loop a low count could just mean that writing had not finished.
  const auto writeBack = [] {
    DrawAtIdle(100);
    while (IdleStepVM()) {
    }
  };
  const int exit = RunScript(
      "filter-gaussian-write-back",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, writeBack,
       [&] {
         ChannelPlanes planes;
         FirstDocument()->GetTargetChannelRefs(planes);
         // The blocks of the three channels added up give the upper limit for the writes after OK.
         for (int16_t c = 0; c < 3; ++c) pages += planes[c]->BlockCount();
         // The step before has already written back the fill pattern. Resetting here keeps those
         // writes out of the totals.
         ResetScratchTransfers();
       },
       FilterMenu(kGaussianBlurItem), [] { DrawAtIdle(4); }, [] { Type("rad ", "4.5"); },
       [&] {
         // Idle work is run to its end with the dialog open, so a page that was free to be written
         // would show up in the count.
         writeBack();
         inDialog = ScratchTransfers();
         ClickControl(Window("ok  "));
       },
       [&] {
         writeBack();
         // The totals run on from the reset and include the time in the dialog, so the limit of
         // one write per page covers the preview and the OK together.
         afterOk = ScratchTransfers();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(inDialog.writes, 0) << "nothing written while the preview may change";
  EXPECT_GT(afterOk.writes, 0) << "the result is written back after OK";
  EXPECT_LE(afterOk.writes, pages);
}

}  // namespace
