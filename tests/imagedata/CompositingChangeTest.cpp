// Compositing Change: a floating selection's blend settings changed
// undoably, consecutive changes from a control merged into one command,
// changes that are no change, changes that cannot be undone and a change
// that fails part way.
#include <gtest/gtest.h>

#include "framework/application/Application.h"
#include "imagedata/commands/CompositingChangeCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Changes the blend settings of a floating selection through the application's command queue and
// checks three things after each step: the live settings, the view's last command and the document
// digest. FloatDocument builds the document and sets the view that Post and UndoOrRedo work on, so
// a test calls it, or sets the view itself, before using either. Post queues a change and performs
// it at once, so a series of posts merges new changes into a command that was already done. SetUp
// creates the application whose queue Post runs.
class CompositingChangeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    app = new TApplication;
    app->Init(FourCC("VXUT"));
  }
  void TearDown() override {
    // The documents go before the application. The emptied list keeps the base TearDown, which
    // walks the same list, from freeing them again.
    for (TImageDocument* document : documents_) document->Free();
    documents_.clear();
    app->Free();
    CommandTest::TearDown();
  }

  // A noise layer with a floating selection of part of it, lifted by the
  // view so that the float holds the view's targets; the lift is committed.
  TImageDocument* FloatDocument() {
    TImageDocument* document = Document(48, 48, true);
    TLayeredImage* image = document->GetLayeredImage();
    SheetRef below = NoiseLayer(document, 3, 255);
    SheetRef layer = NoiseLayer(document, 5, -1);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   // This list replaces the layer that Document made. Entry 1, the layer with
                   // noise transparency, becomes current, so the float is lifted from it.
                   SheetListRef list;
                   NewSheetListRef(list, 2);
                   list->SetEntry(0, below, 0);
                   list->SetEntry(1, layer, 0);
                   int16_t current = 1;
                   image->ExchangeLayerList(list, current, true);
                 }).raised);
    view = ViewOf(document);
    // Rectangles run top, left, bottom, right, so this selects 34 rows by 26 columns, well inside
    // the 48 by 48 document.
    PlaneRef selection = Plane({6, 4, 40, 30});
    selection->FillAll(255);
    document->SetSelection(selection);
    FloatImageRef floating;
    TFloatSelectionCommand* lift = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] { lift = NewFloatSelectionCommand(1, view, false, floating); }).raised);
    EXPECT_FALSE(CatchAnyFailure([&] { view->PerformCommand(lift); }).raised);
    // Committing the lift leaves the view without a last command, so a command found there later
    // comes from the test's own change.
    view->CommitLastCommand();
    // Move it off its hole so that its blending shows.
    floating->Offset({3, 5});
    // The offset above went straight to the float and not through a command, so the redraw is
    // requested here; Digest runs the pending update before it hashes.
    document->SetPendingRedraw();
    return document;
  }
  // Returns the live settings by reference; copy them to keep the values from before a change. The
  // document must have a float, as the pointer is not tested.
  static FloatBlendSettings& Blend(TImageDocument* document) { return document->GetLayeredImage()->GetFloat()->Blend(); }
  FloatBlendSettings WithOpacity(TImageDocument* document, int opacity) {
    FloatBlendSettings settings = Blend(document);
    settings.opacity = uint8_t(opacity);
    return settings;
  }
  // The change has been performed when this returns. A failure on the way fails the test, so a
  // test that expects one has to catch it itself.
  void Post(const FloatBlendSettings& settings, bool canUndo = true) {
    EXPECT_FALSE(CatchAnyFailure([&] {
                   PostCompositingChange(view, settings, canUndo);
                   app->ProcessPendingCommands();
                 }).raised);
  }
  // One menu command does both: it undoes a command that is done and redoes one that is undone.
  void UndoOrRedo() {
    EXPECT_FALSE(CatchAnyFailure([&] { view->DoMenuCommand(kUndoCommand); }).raised);
  }

  TApplication* app = nullptr;
  TView* view = nullptr;
};

TEST_F(CompositingChangeTest, AnOpacityDragLeavesOneCommandThatUndoesAndRedoes) {
  TImageDocument* document = FloatDocument();
  const FloatBlendSettings original = Blend(document);
  const uint64_t before = Digest(document);

  // Posts 52 opacities from 255 down to exactly 102. The first equals the float's starting opacity
  // and so is no change.
  for (int opacity = 255; opacity >= 102; opacity -= 3) Post(WithOpacity(document, opacity));
  auto* command = dynamic_cast<TCompositingChangeCommand*>(view->GetLastCommand());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetCommandNumber(), kCompositingChangeCommand);
  EXPECT_EQ(Blend(document).opacity, 102);
  const uint64_t dragged = Digest(document);
  EXPECT_NE(dragged, before);

  UndoOrRedo();
  EXPECT_EQ(view->GetLastCommand(), command) << "still the one command";
  // One undo goes back past the whole drag to 255, not just to the step before, 105.
  EXPECT_EQ(Blend(document), original);
  EXPECT_EQ(Digest(document), before);
  UndoOrRedo();
  EXPECT_EQ(Blend(document).opacity, 102);
  EXPECT_EQ(Digest(document), dragged);

  // The merged result is the one a single change gives.
  UndoOrRedo();
  // The command is committed while undone, so the next post starts from the original settings with
  // nothing to merge into.
  view->CommitLastCommand();
  Post(WithOpacity(document, 102));
  EXPECT_NE(view->GetLastCommand(), nullptr);
  EXPECT_EQ(Digest(document), dragged);
}

TEST_F(CompositingChangeTest, MergingStopsWhenTheCommandIsUndoneOrAnotherCommandFollows) {
  TImageDocument* document = FloatDocument();
  Post(WithOpacity(document, 200));
  TUndoableCommand* first = view->GetLastCommand();
  ASSERT_NE(first, nullptr);
  UndoOrRedo();
  // Undone: a further change is a command of its own.
  Post(WithOpacity(document, 150));
  TUndoableCommand* second = view->GetLastCommand();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Blend(document).opacity, 150);
  // The second command took its old settings after the first was undone, so undoing it gives 255
  // and not 200.
  UndoOrRedo();
  EXPECT_EQ(Blend(document).opacity, 255) << "the first change was committed undone";
}

TEST_F(CompositingChangeTest, OnlyModeOpacityProtectionAndRangesCount) {
  TImageDocument* document = FloatDocument();
  struct Case {
    const char* what;
    void (*change)(FloatBlendSettings&);
    bool counts;
  };
  const Case cases[] = {
      {"option flag", [](FloatBlendSettings& s) { s.optionFlag ^= 1; }, false},
      {"dissolve origin", [](FloatBlendSettings& s) { s.dissolveOrigin += 0x10003; }, false},
      {"mode", [](FloatBlendSettings& s) { s.blendMode = kBlendScreen; }, true},
      {"protect transparency", [](FloatBlendSettings& s) { s.protectTransparency = 1; }, true},
      {"range", [](FloatBlendSettings& s) { s.ranges[3] = {0, 20, 200, 255}; }, true},
  };
  for (const Case& c : cases) {
    // Without this commit, the command kept from the previous case would take in this change and
    // would also be found by the check for a last command.
    view->CommitLastCommand();
    const FloatBlendSettings was = Blend(document);
    FloatBlendSettings changed = was;
    c.change(changed);
    EXPECT_EQ(EqualFloatBlendSettings(was, changed), !c.counts) << c.what;
    Post(changed);
    EXPECT_EQ(view->GetLastCommand() != nullptr, c.counts) << c.what;
    // The plain comparison sees every case's edit, while EqualFloatBlendSettings passes over the
    // option flag and the dissolve origin. A change in only those two is therefore never applied.
    EXPECT_EQ(Blend(document) == changed, c.counts) << c.what;
  }
}

TEST_F(CompositingChangeTest, AChangeThatCannotBeUndoneIsAppliedAndNotKept) {
  TImageDocument* document = FloatDocument();
  Post(WithOpacity(document, 90), false);
  EXPECT_EQ(Blend(document).opacity, 90);
  EXPECT_EQ(view->GetLastCommand(), nullptr);

  // Merged into a pending change, it commits that change.
  Post(WithOpacity(document, 60));
  ASSERT_NE(view->GetLastCommand(), nullptr);
  Post(WithOpacity(document, 30), false);
  EXPECT_EQ(Blend(document).opacity, 30);
  EXPECT_EQ(view->GetLastCommand(), nullptr);

  // Performing an unchanged setting that cannot be undone is the silent
  // failure; one that can be undone does nothing.
  for (bool canUndo : {false, true}) {
    TCompositingChangeCommand* command = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   // No new settings are handed over, so the command holds the float's present
                   // ones and performing it is no change.
                   command = NewCompositingChangeCommand(kCompositingChangeCommand, view, canUndo);
                 }).raised);
    const uint64_t before = Digest(document);
    if (canUndo) {
      ExpectDigestProperty(document, command, "unchanged", Does::kNothing);
    } else {
      // Code 0 is the silent failure, where success would give 1. Perform has then freed the
      // command already.
      EXPECT_EQ(Perform(command), 0);
    }
    EXPECT_EQ(Digest(document), before);
  }
}

TEST_F(CompositingChangeTest, AFailureInsideLeavesTheOldSettings) {
  TImageDocument* document = FloatDocument();
  const FloatBlendSettings original = Blend(document);
  const uint64_t before = Digest(document);
  // The palette hook runs inside the change, so raising here makes the command fail part way.
  GetImageViewServices().syncLayersPalette = [] { RaiseFailure(kMemFullErr, 0); };
  FloatBlendSettings changed = original;
  changed.blendMode = kBlendMultiply;
  changed.opacity = 77;
  const CaughtFailure caught = CatchAnyFailure([&] {
    PostCompositingChange(view, changed, true);
    app->ProcessPendingCommands();
  });
  EXPECT_TRUE(caught.raised);
  // TearDown resets the services only after the documents are freed, so the raising hook is
  // removed here, before the digest and the freeing.
  GetImageViewServices().syncLayersPalette = nullptr;
  EXPECT_EQ(Blend(document), original);
  EXPECT_EQ(view->GetLastCommand(), nullptr);
  EXPECT_EQ(Digest(document), before);
}

TEST_F(CompositingChangeTest, NothingWithoutAFloat) {
  TImageDocument* document = Layers({255});
  // FloatDocument is not used here, so the view that Post needs is set by hand.
  view = ViewOf(document);
  FloatBlendSettings settings;
  settings.opacity = 10;
  Post(settings);
  EXPECT_EQ(view->GetLastCommand(), nullptr);
}

}  // namespace
