// The image-command base: the sub-command chain's order, the done flag's
// idempotence, what a failing do hook leaves, and channel snapshots; undo
// keeps only the tiles a command touched.
#include <gtest/gtest.h>

#include <string>

#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/ImageCommand.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Records its hooks into a shared log under its name.
class LoggingCommand : public TImageCommand {
 public:
  LoggingCommand(std::string name, std::string& log, bool fail = false)
      : name_(std::move(name)), log_(log), fail_(fail) {}

 protected:
  void Prepare() override { log_ += "p" + name_ + " "; }
  void DoImage() override {
    if (fail_) RaiseFailure(kMemFullErr);
    log_ += "+" + name_ + " ";
  }
  void UndoImage() override { log_ += "-" + name_ + " "; }
  void CommitImage() override { log_ += "c" + name_ + " "; }

 private:
  std::string name_;
  std::string& log_;
  bool fail_;
};

class ImageCommandTest : public CommandTest {
 protected:
  LoggingCommand* Make(const std::string& name, TImageDocument* document, bool fail = false, bool canUndo = true,
                       bool causesChange = true) {
    auto* command = new LoggingCommand(name, log_, fail);
    command->InitForDocument(1, document, canUndo, causesChange);
    return command;
  }
  std::string log_;
};

TEST_F(ImageCommandTest, TheChainRunsFromItsLastElementAndUndoesInReverse) {
  TImageDocument* document = Document(10, 10, false);
  LoggingCommand* outer = Make("O", document);
  LoggingCommand* a = Make("A", document);
  a->AddSubCommand(Make("A1", document));
  outer->AddSubCommand(a);
  outer->AddSubCommand(Make("B", document));
  ASSERT_EQ(Perform(outer), 1);
  EXPECT_EQ(log_, "pO pB pA pA1 +A1 +A +B +O ");
  log_.clear();
  Undo(outer);
  EXPECT_EQ(log_, "-O -B -A -A1 ");
  log_.clear();
  outer->Commit();
  EXPECT_EQ(log_, "cA1 cA cB cO ");
  outer->Free();  // frees the whole chain (the sanitizer sees leaks)
}

TEST_F(ImageCommandTest, TheDoneFlagMakesEachStepIdempotent) {
  TImageDocument* document = Document(10, 10, false);
  LoggingCommand* command = Make("X", document);
  ASSERT_EQ(Perform(command), 1);
  command->DoIt();
  Undo(command);
  Undo(command);
  Redo(command);
  Redo(command);
  EXPECT_EQ(log_, "pX +X -X +X ");
  EXPECT_TRUE(command->IsApplied());
  EXPECT_TRUE(command->HasRun());
  command->Free();

  // Empty hooks change nothing and stay undoable.
  auto* empty = new TImageCommand;
  empty->InitDocumentSimple(2, document);
  const uint64_t before = Digest(document);
  ASSERT_EQ(Perform(empty), 1);
  EXPECT_TRUE(empty->CanUndo());
  EXPECT_EQ(Digest(document), before);
  empty->Free();
}

TEST_F(ImageCommandTest, SubCommandsPassOnTheirUndoAndChangeFlags) {
  TImageDocument* document = Document(10, 10, false);
  LoggingCommand* outer = Make("O", document, false, true, false);
  EXPECT_FALSE(outer->CausesChange());
  outer->AddSubCommand(Make("C", document, false, true, true));
  EXPECT_TRUE(outer->CausesChange());
  EXPECT_TRUE(outer->CanUndo());
  outer->AddSubCommand(Make("N", document, false, false, false));
  EXPECT_FALSE(outer->CanUndo());
  outer->AddSubCommand(nullptr);
  EXPECT_FALSE(outer->CanUndo());
  outer->Free();
}

TEST_F(ImageCommandTest, AFailingDoHookUndoesTheSubCommandsAlreadyDone) {
  TImageDocument* document = Document(10, 10, false);
  LoggingCommand* outer = Make("O", document, true);
  outer->AddSubCommand(Make("A", document));
  outer->AddSubCommand(Make("B", document));
  EXPECT_FALSE(outer->IsApplied());
  EXPECT_EQ(Perform(outer), -108);  // freed by Perform
  EXPECT_EQ(log_, "pO pB pA +A +B -B -A ");
}

TEST_F(ImageCommandTest, SnapshotsOnlyWhenTheEditReachesTheCompositeOrTheLayerMask) {
  TImageDocument* document = Document(40, 40, true);
  TLayeredImage* image = document->GetLayeredImage();
  // An extra channel gets no snapshot. New planes hold whatever their pages
  // held until written, and the digest reads every plane: each plane made
  // here is filled.
  ASSERT_FALSE(CatchAnyFailure([&] {
                 PlaneRef extra = Plane(document->BoundsRef());
                 FillNoise(*extra, 3);
                 document->InsertChannel(3, extra, ChannelDefaultRecord());
               }).raised);
  EXPECT_EQ(NewChannelSnapshotIfTargeted(document, ChannelMask(3)), nullptr);
  // The layer-mask slot and the composite do.
  TChannelSnapshotCommand* onMask = NewChannelSnapshotIfTargeted(document, ChannelMask(image->MaskSlotIndex()));
  ASSERT_NE(onMask, nullptr);
  onMask->Free();

  // The current layer has saved planes: the empty snapshot takes them away
  // and its undo puts them back.
  const SheetRef& layer = image->GetCurrentSheet();
  ASSERT_FALSE(CatchAnyFailure([&] { layer->AllocateSavedPlanes({-10, -10, 50, 50}); }).raised);
  ASSERT_TRUE(layer->HasSavedPlanes());
  for (int16_t slot = kSheetSavedColourSlot; slot <= kSheetSavedTransparencySlot; ++slot)
    if (const PlaneRef& plane = layer->GetPlaneRef(slot)) FillNoise(*plane, uint32_t(slot));
  const PlaneRef saved = layer->GetPlaneRef(kSheetSavedColourSlot);
  TChannelSnapshotCommand* snapshot = NewChannelSnapshotIfTargeted(document, ChannelMask(kRGBCompositeChannel));
  ASSERT_NE(snapshot, nullptr);
  ASSERT_EQ(Perform(snapshot), 1);
  EXPECT_FALSE(layer->HasSavedPlanes());
  Undo(snapshot);
  EXPECT_EQ(layer->GetPlaneRef(kSheetSavedColourSlot).Get(), saved.Get());
  snapshot->Free();

  ExpectDigestProperty(document, NewEmptyChannelSnapshot(document), "snapshot");
}

// Paints one rectangle: the new pixels are prepared on planes over the
// rectangle's tiles and exchanged with the target, so undo keeps exactly
// the tiles replaced.
class FillRectCommand : public TImageCommand {
 public:
  FillRectCommand(const LongRect& rect, uint8_t value) : rect_(rect), value_(value) {}
  ~FillRectCommand() override { ClearChannelPlanes(kept_); }
  int64_t BytesKept() const {
    int64_t total = 0;
    for (int16_t i = 0; i < kChannelSlotCount; ++i)
      if (kept_[i]) total += kept_[i]->DataBytes();
    return total;
  }

 protected:
  void Prepare() override {
    AddSubCommand(NewChannelSnapshotIfTargeted(Document(), ChannelMask(Document()->CompositeChannel())));
    ChannelPlanes target;
    Document()->GetLayeredImage()->GetTargetChannels(target);
    ChannelMaskBits colours = ChannelMask(Document()->CompositeChannel());
    AllocateChannelPlanesLike(kept_, colours, rect_, target);
    for (int16_t i = 0; i < kTransparencySlot; ++i)
      if (kept_[i]) {
        target[i]->CopyTo(kept_[i], kept_[i]->Bounds(), false);
        kept_[i]->FillRect(rect_, value_);
      }
  }
  void DoImage() override {
    ChannelPlanes target;
    Document()->GetLayeredImage()->GetTargetChannels(target);
    SwapChannelPlanesRect(kept_, target, ChannelPlanesBounds(kept_));
    Document()->InvalidateChannelsInRect(ChannelPlanesMask(kept_), rect_);
  }

 private:
  LongRect rect_;
  uint8_t value_;
  ChannelPlanes kept_;
};

TEST_F(ImageCommandTest, UndoKeepsOneTilesWorthForAOneTileEdit) {
  TImageDocument* document = Document(3000, 4000, true);
  TLayeredImage* image = document->GetLayeredImage();
  ChannelPlanes target;
  image->GetTargetChannels(target);
  // Some pixel data in the tile that will be edited.
  const LongRect edit = {130, 140, 140, 150};
  ASSERT_FALSE(CatchAnyFailure([&] {
                 for (int16_t i = 0; i < 3; ++i) target[i]->FillRect({128, 128, 200, 200}, uint8_t(40 * i));
               }).raised);
  auto* command = new FillRectCommand(edit, 77);
  command->InitDocumentSimple(3, document);
  const uint64_t before = Digest(document);
  ASSERT_EQ(Perform(command), 1);
  const int32_t tileBytes = target[0]->TileHeight() * target[0]->TileWidth();
  ASSERT_LE(tileBytes, VMPageSize());
  EXPECT_EQ(command->BytesKept(), 3 * tileBytes) << "one tile per colour channel";
  EXPECT_EQ(target[1]->GetPixel(135, 145), 77);
  Undo(command);
  EXPECT_EQ(Digest(document), before);
  EXPECT_EQ(command->BytesKept(), 3 * tileBytes);
  command->Free();
}

}  // namespace
