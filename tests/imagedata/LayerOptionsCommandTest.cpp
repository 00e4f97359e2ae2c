// The Layer Options command: new options and group flag applied by do and
// redo and taken back by undo, the preview protocol of the image-operation
// base (engage, new settings, revert) and the dialog entry point's cancel
// and OK paths.
#include <gtest/gtest.h>

#include "imagedata/commands/LayerOptionsCommand.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Tests the Layer Options command through the whole life of its settings. Most tests make a
// command for layer 1, start from its old options, change a field or the group flag, and hand the
// result back with SetNewOptions before performing or previewing. Document digests show whether
// undo and revert bring back the exact earlier state, while one composite pixel shows whether the
// change reaches the visible image. The dialog is replaced by a runner function, and the last test
// works on a reduced image in place of the document's own.
class LayerOptionsCommandTest : public CommandTest {
 protected:
  void TearDown() override {
    // The runner set by the dialog test captures that test's locals by reference, so it must not
    // outlive the test.
    SetLayerOptionsDialogRunner(nullptr);
    CommandTest::TearDown();
  }
  // Red of the composite at (5, 5).
  static int CompositeRed(TImageDocument* document) {
    // No 8-bit sample can be -1, so a failure before the pixel is read cannot pass for a real
    // value.
    int red = -1;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   // The composite is brought up to date before its planes are fetched; otherwise
                   // the pixel could still show the state before the last change.
                   document->EnsureComposite();
                   ChannelPlanes composite;
                   document->GetLayeredImage()->GetCompositeChannels(composite);
                   red = composite[0]->GetPixel(5, 5);
                 }).raised);
    return red;
  }
  // Answers null if making the command raises, so callers check the pointer before using it.
  static TLayerOptionsCommand* Make(TImageDocument* document, int16_t layer) {
    TLayerOptionsCommand* command = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] { command = NewLayerOptionsCommand(ViewOf(document), layer); }).raised);
    return command;
  }
};

TEST_F(LayerOptionsCommandTest, DoUndoAndRedoExchangeTheOptionsAndTheGroupFlag) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(SheetOptions&);
    uint8_t group;
    bool compositeChanges;
  };
  // A new name alters the document but no pixel, so that case checks only the options and the
  // digest. The group flag case leaves the options alone and changes just the flag.
  const Case cases[] = {
      {"opacity", [](SheetOptions& o) { o.opacity = 64; }, 0, true},
      {"blend mode", [](SheetOptions& o) { o.blendMode = kBlendDifference; }, 0, true},
      {"blend-if range", [](SheetOptions& o) { o.ranges[0] = {0, 0, 10, 10}; }, 0, true},
      {"name", [](SheetOptions& o) { o.SetName(CountedString("Glow")); }, 0, false},
      {"group flag", [](SheetOptions&) {}, 1, true},
  };
  for (const Case& c : cases) {
    // Noise with noise transparency below (so that grouping clips), half
    // transparent noise above it and a third on top.
    TImageDocument* document = Layers({-1, 128, -1});
    TLayeredImage* image = document->GetLayeredImage();
    TLayerOptionsCommand* command = Make(document, 1);
    ASSERT_NE(command, nullptr) << c.what;
    // Starting from the old options keeps each case to a single difference.
    SheetOptions options = command->OldOptions();
    c.change(options);
    command->SetNewOptions(options, c.group);
    // Taken after SetNewOptions, so it also serves as the state to which undo must return: setting
    // new options alone is not yet a change to the document.
    const uint64_t before = Digest(document);
    const int red = CompositeRed(document);
    ASSERT_EQ(Perform(command), 1) << c.what;
    SheetOptions now;
    image->GetLayerOptions(1, now);
    EXPECT_TRUE(SheetOptionsEqual(now, options)) << c.what;
    EXPECT_EQ(image->GetLayerListFlag(1), c.group) << c.what;
    if (c.compositeChanges) {
      EXPECT_NE(CompositeRed(document), red) << c.what;
    }
    const uint64_t done = Digest(document);
    // Holds for the name case too, so the digest has to cover layer settings as well as pixels.
    EXPECT_NE(done, before) << c.what;
    Undo(command);
    EXPECT_EQ(Digest(document), before) << c.what << ": undo";
    EXPECT_EQ(CompositeRed(document), red) << c.what << ": undo";
    EXPECT_EQ(image->GetLayerListFlag(1), 0) << c.what << ": undo";
    // Redo must reach the very state that the first do left, not merely equal options.
    Redo(command);
    EXPECT_EQ(Digest(document), done) << c.what << ": redo";
    command->Free();
  }
}

TEST_F(LayerOptionsCommandTest, UnchangedOptionsChangeNothingAndKeepTheResult) {
  TImageDocument* document = Layers({255, -1});
  TLayerOptionsCommand* command = Make(document, 1);
  ASSERT_NE(command, nullptr);
  // A computed result has to exist first, or the check after SetNewOptions would have nothing to
  // keep.
  command->Preview(true);
  ASSERT_TRUE(command->IsComputed());
  // The same settings again: the previewed result stays valid.
  command->SetNewOptions(command->OldOptions(), command->OldGroupFlag());
  EXPECT_TRUE(command->IsComputed());
  ExpectDigestProperty(document, command, "unchanged", Does::kNothing);
}

TEST_F(LayerOptionsCommandTest, ALayerWithoutOpaquePixelsIsNotRefused) {
  // The upper layer is fully transparent, so its opacity cannot show in the composite; the
  // settings themselves are checked instead.
  TImageDocument* document = Layers({255, 0});
  TLayerOptionsCommand* command = Make(document, 1);
  ASSERT_NE(command, nullptr);
  SheetOptions options = command->OldOptions();
  options.opacity = 10;
  command->SetNewOptions(options, 1);
  ExpectDigestProperty(document, command, "transparent layer");
  // Redone, the layer has the opacity and the group flag set.
  TLayeredImage* image = document->GetLayeredImage();
  EXPECT_EQ(image->GetSheet(1)->options.opacity, 10);
  EXPECT_EQ(image->GetLayerListFlag(1), 1);
}

TEST_F(LayerOptionsCommandTest, PreviewAppliesEachNewSettingAndRevertRestoresTheOldExactly) {
  TImageDocument* document = Layers({255, 128});
  TLayeredImage* image = document->GetLayeredImage();
  const uint64_t before = Digest(document);
  const int red = CompositeRed(document);
  TLayerOptionsCommand* command = Make(document, 1);
  ASSERT_NE(command, nullptr);
  SheetOptions options = command->OldOptions();
  // At 1 of 255 the upper layer all but vanishes, so the composite pixel moves clearly away from
  // its first value.
  options.opacity = 1;
  command->SetNewOptions(options, 1);
  command->Preview(true);
  EXPECT_EQ(image->GetSheet(1)->options.opacity, 1);
  EXPECT_EQ(image->GetLayerListFlag(1), 1);
  const int faint = CompositeRed(document);
  EXPECT_NE(faint, red);
  // A second setting while engaged replaces the first.
  options.opacity = 200;
  // Settings that differ drop the computed result, so the next Preview applies them afresh. The
  // group flag goes from 1 back to 0 along with the opacity.
  command->SetNewOptions(options, 0);
  EXPECT_FALSE(command->IsComputed());
  command->Preview(true);
  EXPECT_EQ(image->GetSheet(1)->options.opacity, 200);
  EXPECT_EQ(image->GetLayerListFlag(1), 0);
  // Goes back to the state before the first preview, not to the first setting with opacity 1.
  command->Revert();
  EXPECT_EQ(Digest(document), before);
  EXPECT_EQ(CompositeRed(document), red);
  command->Free();
}

TEST_F(LayerOptionsCommandTest, TheDialogsCancelRevertsThePreviewAndPassesOn) {
  TImageDocument* document = Layers({255, 128});
  TView* view = ViewOf(document);
  const uint64_t before = Digest(document);
  bool ran = false;
  SetLayerOptionsDialogRunner([&](TView* v, TLayerOptionsCommand* command) {
    ran = true;
    EXPECT_EQ(v, view);
    SheetOptions options = command->OldOptions();
    options.blendMode = kBlendScreen;
    command->SetNewOptions(options, 1);
    command->Preview(true);
    // Cancelling is a raised failure with error 0. It comes while the preview is still applied, so
    // DoLayerOptions has to revert before passing the failure on.
    RaiseFailure(kNoErr, 0);
  });
  const CaughtFailure caught = CatchAnyFailure([&] { DoLayerOptions(view, 1); });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(caught.raised);
  // Error 0 alone would look like success; only the raised flag tells a cancel from a normal
  // return.
  EXPECT_EQ(caught.error, 0);
  EXPECT_EQ(Digest(document), before);
  // A single-layer image has no layer options: the dialog is not run.
  ran = false;
  // The runner is still installed, so the flag would turn true if the dialog were run for this
  // document.
  TImageDocument* flat = Document(20, 20, false);
  EXPECT_FALSE(CatchAnyFailure([&] { DoLayerOptions(ViewOf(flat), 0); }).raised);
  EXPECT_FALSE(ran);
}

TEST_F(LayerOptionsCommandTest, TheReducedScaleCopyActsOnTheReducedImageAlone) {
  TImageDocument* document = Layers({255, 128});
  TLayeredImage* image = document->GetLayeredImage();
  TLayerOptionsCommand* command = Make(document, 1);
  ASSERT_NE(command, nullptr);
  TImageOpCommand* reducedCommand = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { reducedCommand = command->NewReducedScaleCommand(); }).raised);
  // The base class returns the general command type, while the options setters belong to the layer
  // options command.
  auto* reduced = dynamic_cast<TLayerOptionsCommand*>(reducedCommand);
  ASSERT_NE(reduced, nullptr);
  // Makes sure that the command is attached to no reduced image for the first pair of previews.
  reduced->LeaveReducedScale();
  SheetOptions options = reduced->OldOptions();
  options.opacity = 7;
  reduced->SetNewOptions(options, 0);
  const uint64_t before = Digest(document);
  // Unattached it has no image of its own: nothing changes.
  reduced->Preview(true);
  reduced->Preview(false);
  EXPECT_EQ(Digest(document), before);
  reduced->EnterReducedScale(-2);
  ASSERT_NE(reduced->ReducedCopy(), nullptr);
  reduced->Preview(true);
  EXPECT_EQ(reduced->ReducedCopy()->GetSheet(1)->options.opacity, 7);
  // The document's own layer keeps opacity 255 while the reduced one has 7.
  EXPECT_EQ(image->GetSheet(1)->options.opacity, 255);
  // Turning the preview off puts the old options back on the reduced image, without an undo.
  reduced->Preview(false);
  EXPECT_EQ(reduced->ReducedCopy()->GetSheet(1)->options.opacity, 255);
  reduced->LeaveReducedScale();
  EXPECT_EQ(Digest(document), before);
  reduced->Free();
  command->Free();
}

}  // namespace
