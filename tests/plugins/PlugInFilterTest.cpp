// A filter module of our own, run through the filter record on a flat
// photo, a selection and layers: the pixels it gives, undo and redo, the
// parameters it keeps, and the area without opaque pixels.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/document/ImageDocument.h"
#include "plugins/filters/PlugInFilter.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/resources/PseudoResourceList.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "toolbox/Memory.h"

namespace {

// Puts two copies of one filter module on disk, discovers them and wraps each in its own entry, so
// that a test can tell whether state belongs to one module or is shared. Tests build a document,
// perform a filter through Run, and then undo, redo and free the command it hands back.
class PlugInFilterTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    InstallFilterKind();
    folder_.CopyModule("InvertFilter");
    folder_.CopyModule("InvertFilter", "Second.8BF");
    list_ = folder_.Discover();
    ASSERT_EQ(list_->Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      // The list hands out base module pointers. One of another kind gives null here and stops the
      // set-up before an entry is built on it.
      auto* module = dynamic_cast<TFilterModule*>(list_->At(i));
      ASSERT_NE(module, nullptr);
      entries_.push_back(std::make_unique<TPlugInFilterParams>(module));
    }
  }
  void TearDown() override {
    // The entries hold plain pointers to modules that the list owns, so they go before the list.
    entries_.clear();
    list_.reset();
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }

  // The filter's command for the document, performed; the failure code or 1.
  int Run(TImageDocument* document, bool dialog, TImageCommand** kept, size_t entry = 0) {
    TFilterCommand* command = nullptr;
    // Making the command can already fail, before there is anything to perform. That failure is
    // caught and returned as a code, and kept is then left untouched.
    const CaughtFailure made = CatchAnyFailure(
        [&] { command = NewPlugInFilterCommand(ViewOf(document), entries_[entry].get(), dialog); });
    if (made.raised) return made.error;
    const int result = Perform(command);
    // The command is handed out only after a result of 1, and the caller must then free it. After
    // any other result kept becomes null.
    if (kept != nullptr) *kept = result == 1 ? command : nullptr;
    return result;
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  std::vector<std::unique_ptr<TPlugInFilterParams>> entries_;
};

TEST_F(PlugInFilterTest, InvertsAFlatPhotoAndUndoAndRedoTakeItBackAndAgain) {
  TImageDocument* document = Document(70, 90, false);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  Samples original[3];
  // The seeds 5, 6 and 7 give each channel its own noise, so a result written to the wrong channel
  // would show.
  for (int16_t c = 0; c < 3; ++c) original[c] = FillNoise(*planes[c], 5 + uint32_t(c));
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run(document, true, &command), 1);
  for (int16_t c = 0; c < 3; ++c) {
    const Samples now = Rows(*document->GetChannelRef(c));
    // A sample of 200 must come back as 55.
    for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], 255 - original[c][i]) << c << " " << i;
  }
  Undo(command);
  for (int16_t c = 0; c < 3; ++c) EXPECT_EQ(Rows(*document->GetChannelRef(c)), original[c]);
  Redo(command);
  for (int16_t c = 0; c < 3; ++c) EXPECT_EQ(Rows(*document->GetChannelRef(c))[17], 255 - original[c][17]);
  command->Free();
}

TEST_F(PlugInFilterTest, UndoAndRedoExchangeTheNudgeDistancesAModuleSet) {
  TImageDocument* document = Document(30, 30, false);
  document->NudgeStep() = LongPoint{10, 10};
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run(document, false, &command), 1);
  // As a module setting 'bndV' and 'bndH' during the run would leave them.
  document->NudgeStep() = LongPoint{3, 4};
  // Undo swaps rather than restores: the command takes the document's 3, 4 and gives back its own
  // 10, 10. Without the swap Redo could not bring back 3, 4, which was set only after the run.
  Undo(command);
  EXPECT_EQ(document->NudgeStep(), (LongPoint{10, 10}));
  Redo(command);
  EXPECT_EQ(document->NudgeStep(), (LongPoint{3, 4}));
  command->Free();
}

TEST_F(PlugInFilterTest, UndoAndRedoExchangeThePseudoResourcesAndTitleAModuleSet) {
  TImageDocument* document = Document(20, 20, false);
  document->SetName(CountedString("Before"));
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run(document, false, &command), 1);
  // As a module adding a pseudo-resource and naming the document during the
  // run would leave them.
  MemoryHandle block = NewMemoryHandle(4);
  ASSERT_NE(block, nullptr);
  DocumentPseudoResources(*document, true)->Add(FourCC("test"), block);
  DisposeMemoryHandle(block);
  document->SetName(CountedString("After"));
  auto count = [&] {
    // Passing false may give no list at all, which counts as zero resources, so the check after
    // Undo holds whether the list is gone or just empty.
    const PseudoResourceList* list = DocumentPseudoResources(*document, false);
    return list != nullptr ? list->Count(FourCC("test")) : 0;
  };
  Undo(command);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(document->FullName(), std::string_view("Before")) << "a document without a format takes its title back";
  Redo(command);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(document->FullName(), std::string_view("After"));
  command->Free();
}

TEST_F(PlugInFilterTest, OnlyTheSelectionChanges) {
  TImageDocument* document = Document(60, 60, false);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const Samples original = FillNoise(*planes[0], 3);
  for (int16_t c = 1; c < 3; ++c) FillNoise(*planes[c], 30 + uint32_t(c));
  // The order is top, left, bottom, right, with the last two outside: row 29 is in and row 30 is
  // out.
  const LongRect area{10, 20, 30, 50};
  PlaneRef selection = Plane(area);
  // At 255 a pixel is fully selected, so the inverted value replaces the old one without blending.
  selection->FillAll(255);
  document->SetSelection(selection);
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run(document, false, &command), 1);
  const Samples now = Rows(*document->GetChannelRef(0));
  for (int32_t v = 0; v < 60; ++v)
    for (int32_t h = 0; h < 60; ++h) {
      // Samples run row by row without padding: the first selected pixel, v 10 and h 20, is at
      // 620.
      const size_t i = size_t(v) * 60 + size_t(h);
      const bool inside = v >= 10 && v < 30 && h >= 20 && h < 50;
      ASSERT_EQ(now[i], inside ? 255 - original[i] : original[i]) << v << "," << h;
    }
  command->Free();
}

TEST_F(PlugInFilterTest, AFullyTransparentLayerGives39966AndIsLeftAlone) {
  TImageDocument* document = Layers({0});
  const uint64_t before = Digest(document);
  // Cut to 16 unsigned bits, the code compares equal whether it arrives as 39966 or as the signed
  // -25570.
  EXPECT_EQ(uint16_t(Run(document, false, nullptr)), 39966);
  EXPECT_EQ(Digest(document), before);
}

TEST_F(PlugInFilterTest, EachModuleKeepsItsOwnParameters) {
  TImageDocument* document = Document(20, 20, false);
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run(document, true, &command), 1);
  command->Free();
  // The saved value is a memory handle kept as an integer, and zero means the module has saved
  // none yet.
  const intptr_t first = entries_[0]->Module()->SavedParameters();
  EXPECT_NE(first, 0);
  EXPECT_EQ(entries_[1]->Module()->SavedParameters(), 0);
  // Run again without the dialog (as the last filter repeated without Alt
  // is): no parameters call, and the same parameters come back.
  ASSERT_EQ(Run(document, false, &command), 1);
  command->Free();
  EXPECT_EQ(entries_[0]->Module()->SavedParameters(), first);
  // Two runs have been made but only the first had the dialog, so the count in the first byte is
  // still 1.
  EXPECT_EQ(HandleData<uint8_t>(reinterpret_cast<MemoryHandle>(first))[0], 1) << "the dialog runs the module counts";
  // The last argument picks the second entry, whose module has not run until now.
  ASSERT_EQ(Run(document, true, &command, 1), 1);
  command->Free();
  EXPECT_NE(entries_[1]->Module()->SavedParameters(), 0);
  EXPECT_NE(entries_[1]->Module()->SavedParameters(), first);
}

TEST_F(PlugInFilterTest, CaseTableComesFromTheModuleOrTheDefaults) {
  // The table is read before any filter has run, so it does not depend on a command having been
  // made.
  const FilterCaseTable defaults = entries_[0]->Cases();
  EXPECT_EQ(defaults[0].input, 1);
  EXPECT_EQ(defaults[2].input, 10);
  EXPECT_EQ(defaults[3].input, 0);
  EXPECT_EQ(defaults[6].input, 10);
}

}  // namespace
