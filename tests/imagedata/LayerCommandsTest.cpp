// Layer-structure commands and the image-operation base: the case table of
// the layer commands, the digest property of every factory over a random
// four-layer document, the image-operation protocol with an inverting
// subclass, and the engine's whole road headless under a 4 MB budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "imagedata/ScratchFile.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/FloatLayerCommands.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/commands/LayerMaskCommands.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Inverts the target channels through a lookup table; undo inverts back.
class InvertCommand : public TImageOpCommand {
 public:
  // Counts calls, including those that find nothing to do, so a test can tell whether a command
  // processed the pixels again.
  int processRectCalls = 0;
  // Tells whether the pixels are inverted at the moment. Inverting twice cancels out, so both
  // process methods look at it before they touch a plane.
  bool applied = false;

 protected:
  // The table is its own inverse: 10 becomes 245 and 245 becomes 10. One table therefore serves
  // for doing and undoing, and no copy of the old pixels is needed.
  void Compute() override {
    for (int i = 0; i < 256; ++i) table_[i] = uint8_t(255 - i);
  }
  // A second call changes nothing, because the flag is already set. A repeated call would
  // otherwise bring the old picture back.
  void ProcessEngaged(const LongRect& rect) override {
    if (!applied) Invert(rect);
    applied = true;
  }
  void ProcessRect(const LongRect& rect) override {
    // The count goes up before the flag is looked at, so a call without effect is seen too.
    ++processRectCalls;
    if (applied) Invert(rect);
    applied = false;
  }

 private:
  // Needs the table from Compute; before that it is all zeros and would turn the rectangle black.
  void Invert(const LongRect& rect) {
    ChannelPlanes target;
    WorkingImage()->GetTargetChannels(target);
    // The loop stops before the transparency slot, so the shape of the layer stays as it is. Slots
    // without a plane and channels outside the target mask are passed over.
    for (int16_t i = 0; i < kTransparencySlot; ++i)
      if (target[i] && ChannelInMask(i, TargetMask())) target[i]->ApplyTableToRect(rect, table_);
  }
  uint8_t table_[256] = {};
};

class LayerCommandsTest : public CommandTest {
 protected:
  // Lists the layers from bottom to top by identity. A flat image gives an empty list whatever its
  // layer count says. The pointers do not keep the sheets alive and serve for comparison.
  static std::vector<const TSheet*> Order(TLayeredImage* image) {
    std::vector<const TSheet*> order;
    for (int16_t i = 0; i < image->CountLayers() && !image->HasNoLayers(); ++i) order.push_back(image->GetSheet(i).Get());
    return order;
  }
  // Writes one digit per layer, bottom first. A 1 means the layer is grouped with the one below,
  // so "0011" is a free layer at the bottom and a group of three on top of it.
  static std::string Flags(TLayeredImage* image) {
    std::string flags;
    for (int16_t i = 0; i < image->CountLayers(); ++i) flags += char('0' + image->GetLayerListFlag(i));
    return flags;
  }
  // Performs a command the test keeps no hold of; it goes with the test.
  int Made(TImageCommand* command) {
    // A factory may return null when there is nothing to do. The -1 then fails a check for 1
    // instead of crashing the test.
    if (command == nullptr) return -1;
    // The command is kept before it is performed, so it is freed at the end even when performing
    // it goes wrong.
    made_.push_back(command);
    return Perform(command);
  }
  void TearDown() override {
    // The commands work on documents held by the base class, so they are freed before its TearDown
    // runs.
    for (TImageCommand* command : made_) command->Free();
    made_.clear();
    CommandTest::TearDown();
  }
  std::vector<TImageCommand*> made_;
};

TEST_F(LayerCommandsTest, NewLayerCases) {
  struct Case {
    const char* what;
    BlendMode mode;
    ImageMode imageMode;
    int values[3];  // colour planes after a neutral fill (-1: not filled)
  };
  // A neutral fill is the colour that leaves the layers below unchanged in the given mode: middle
  // grey for overlay, white for multiply, black for screen. In Lab, white is 255 with both colour
  // axes at 128. Normal has no such colour, so nothing is filled.
  const Case cases[] = {
      {"overlay", kBlendOverlay, kModeRGB, {128, 128, 128}},
      {"multiply", kBlendMultiply, kModeRGB, {255, 255, 255}},
      {"screen", kBlendScreen, kModeRGB, {0, 0, 0}},
      {"Lab multiply", kBlendMultiply, kModeLab, {255, 128, 128}},
      {"normal", kBlendNormal, kModeRGB, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    // The document is flat at first, so adding a layer also has to turn the old image into one.
    // That is why two layers are expected after a single command.
    TImageDocument* document = Document(30, 30, false, c.imageMode);
    TView* view = ViewOf(document);
    TLayeredImage* image = document->GetLayeredImage();
    ASSERT_TRUE(image->HasNoLayers());
    SheetOptions options;
    options.blendMode = c.mode;
    TNewLayerCommand* command = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { command = NewAddLayerCommand(view, &options, 0, -1, true); }).raised);
    const uint64_t before = Digest(document);
    ASSERT_EQ(Perform(command), 1) << c.what;
    // On a flat image: the old image as background, the new layer current.
    ASSERT_EQ(image->CountLayers(), 2) << c.what;
    EXPECT_EQ(image->GetCurrentLayerIndex(), 1);
    // The old image becomes the background, with its transparency protected.
    EXPECT_TRUE(image->GetSheet(0)->protectTransparency);
    const SheetRef& layer = image->GetSheet(1);
    for (int16_t i = 0; i < 3; ++i) {
      if (c.values[i] >= 0) {
        EXPECT_EQ(layer->GetColorRef(i, kLivePlanes)->GetPixel(5, 5), c.values[i]) << c.what;
      }
    }
    // A neutral fill makes the layer opaque as well, since a transparent one would show nothing of
    // it. Without a fill the layer starts fully transparent.
    EXPECT_EQ(layer->GetTransparencyRef(kLivePlanes)->GetPixel(5, 5), c.values[0] >= 0 ? 255 : 0) << c.what;
    Undo(command);
    EXPECT_TRUE(image->HasNoLayers());
    // Undo has to take back both steps, the new layer and the change from a flat image to layers.
    EXPECT_EQ(Digest(document), before) << c.what;
    command->Free();
  }
  // Blend mode 26 asks for a background layer at 0 without transparency.
  TImageDocument* document = Layers({-1});
  TView* view = ViewOf(document);
  SheetOptions background;
  background.blendMode = kBlendListEnd;
  ASSERT_EQ(Made(NewAddLayerCommand(view, &background, 1, 1, false)), 1);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_EQ(image->CountLayers(), 2);
  EXPECT_FALSE(image->GetSheet(0)->HasTransparency());
  // The new layer slides under the existing one, so the current layer is now index 0 although the
  // document already had a layer there.
  EXPECT_EQ(image->GetCurrentLayerIndex(), 0);
  EXPECT_EQ(Flags(image), "00");
}

TEST_F(LayerCommandsTest, NoLayerCanBeAddedBeyondTheLimitsOfModeDepthAndCount) {
  struct Case {
    ImageMode mode;
    int16_t depth;
    int layers;
  };
  // Each row breaks one limit: indexed, multichannel and bitmap modes take no layers, 16 bits are
  // too deep, and the fourth row has its six layers already.
  for (const Case& c : {Case{kModeIndexed, 8, 1}, Case{kModeMultichannel, 8, 1}, Case{kModeRGB, 16, 1},
                        Case{kModeRGB, 8, 6}, Case{kModeBitmap, 1, 1}}) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   // A mode may have no colour channels of its own, but a document without any
                   // channel is refused, so at least one is asked for.
                   document->InitializeImage(10, 10, c.mode, c.depth, 72 << 16, std::max<int16_t>(1, ModeColorChannels(c.mode)),
                                             false);
                 }).raised)
        << c.mode;
    TLayeredImage* image = document->GetLayeredImage();
    if (c.layers == 6) {
      ASSERT_FALSE(CatchAnyFailure([&] {
                     // The layers go straight into the image without commands, since the count is
                     // all that matters here.
                     for (int i = 0; i < 6; ++i) image->InsertLayer(int16_t(i), NoiseLayer(document, 1, 255), 0);
                   }).raised);
    }
    TView* view = ViewOf(document);
    EXPECT_FALSE(CanAddLayer(view, false)) << c.mode << " " << c.depth;
    // The factory reports the refusal with a null pointer, so callers have to check its result
    // before performing it.
    EXPECT_EQ(NewMakeLayerCommand(view), nullptr);
  }
  EXPECT_TRUE(CanAddLayer(ViewOf(Document(10, 10, false)), true));
  EXPECT_FALSE(CanAddLayer(nullptr, false));
}

TEST_F(LayerCommandsTest, DeletingLayers) {
  // One of two layers over a plain one: the image becomes flat; undo
  // restores both.
  {
    TImageDocument* document = Layers({255, 255});
    TLayeredImage* image_ = document->GetLayeredImage();
    // Without transparency the bottom layer is a plain one. This is what allows the image to
    // become flat once the other layer is gone.
    image_->GetSheet(0)->SetTransparencyRef(PlaneRef());
    ASSERT_TRUE(image_->IsPlainLayer(0));
    const Samples bottom = Rows(*image_->GetSheet(0)->GetColorRef(1, kLivePlanes));
    TDeleteLayerCommand* command = NewDeleteLayerCommand(ViewOf(document), 1);
    const uint64_t before = Digest(document);
    ASSERT_EQ(Perform(command), 1);
    // The remaining plain layer turns into the image's own channels. Its pixels must arrive there
    // unchanged, hence the copy taken earlier.
    EXPECT_TRUE(image_->HasNoLayers());
    EXPECT_EQ(Rows(*image_->GetChannelRef(1)), bottom);
    Undo(command);
    EXPECT_EQ(image_->CountLayers(), 2);
    EXPECT_EQ(Digest(document), before);
    command->Free();
  }
  // Which layer becomes current when the current one goes.
  struct Case {
    const char* what;
    std::vector<bool> visible;
    int16_t deleted;
    int16_t expected;  // index in the new list
  };
  // First row: layers 0, 1 and 3 are visible and 3 goes; 2 is hidden, so 1 is next. Second:
  // nothing visible lies below 1, so old layer 2 is chosen, which moves down to index 1. Third:
  // the deleted layer was the sole visible one, so the hidden layer 1 below it is taken. Fourth:
  // nothing lies below 0, and the lowest visible layer above is old layer 2, again at new index 1.
  const Case cases[] = {
      {"highest visible below", {true, true, false, true}, 3, 1},
      {"lowest visible above", {false, false, true, true}, 1, 1},
      {"the layer below", {false, false, true, false}, 2, 1},
      {"0 at the bottom", {false, false, true, true}, 0, 1},
  };
  for (const Case& c : cases) {
    TImageDocument* document = Layers({-1, -1, -1, -1});
    TLayeredImage* image = document->GetLayeredImage();
    for (int16_t i = 0; i < 4; ++i) image->SetLayerVisible(i, c.visible[size_t(i)]);
    image->SetCurrentLayer(c.deleted, true);
    const TSheet* expected = nullptr;
    std::vector<const TSheet*> order = Order(image);
    // Removing the entry from the old order gives the list as it must look afterwards, so expected
    // can be looked up by its new index and compared by identity.
    order.erase(order.begin() + c.deleted);
    expected = order[size_t(c.expected)];
    TView* view = ViewOf(document);
    ASSERT_EQ(Made(NewDeleteLayerCommand(view, c.deleted)), 1) << c.what;
    EXPECT_EQ(image->GetCurrentSheet().Get(), expected) << c.what;
  }
  // Deleting a group base ungroups the layers grouped on it.
  TImageDocument* document = Layers({-1, -1, -1, -1});
  TLayeredImage* image = document->GetLayeredImage();
  // Layers 2 and 3 are now grouped on layer 1. When 1 is deleted they would otherwise hang on
  // layer 0, which was not part of the group.
  image->SetLayerListFlag(2, 1);
  image->SetLayerListFlag(3, 1);
  ASSERT_EQ(Made(NewDeleteLayerCommand(ViewOf(document), 1)), 1);
  EXPECT_EQ(Flags(image), "000");
}

TEST_F(LayerCommandsTest, LayerOrderMovesGroupsAndRegroups) {
  struct Case {
    const char* what;
    std::string flags;
    int16_t from, to;
    std::vector<int> order;  // old indices bottom to top
    std::string after;
  };
  // In "00110" layer 1 is the base of 2 and 3. Moved to 4 it takes them along, and the old top
  // layer drops to index 1. Moved to 2 it stays inside the group and goes alone: 2 is left below
  // it without a group, and 3 is now grouped on the moved layer, which gives "00010". In the last
  // row layer 4 lands between base 2 and grouped layer 3, so it must join them.
  const Case cases[] = {
      {"plain move down", "0000", 3, 1, {0, 3, 1, 2}, "0000"},
      {"group base outside its group moves the group", "00110", 1, 4, {0, 4, 1, 2, 3}, "00011"},
      {"group base within its group moves alone and ungroups", "00110", 1, 2, {0, 2, 1, 3, 4}, "00010"},
      {"dropped under a grouped layer joins the group", "00010", 4, 3, {0, 1, 2, 4, 3}, "00011"},
  };
  for (const Case& c : cases) {
    const int count = int(c.flags.size());
    std::vector<int> transparencies(size_t(count), -1);
    TImageDocument* document = Document(20, 20, true);
    TLayeredImage* image = document->GetLayeredImage();
    // These references keep the sheets alive and fix the old numbering, so c.order can be turned
    // into the expected sheets after the move.
    std::vector<SheetRef> layers;
    for (int i = 0; i < count; ++i) layers.push_back(NoiseLayer(document, uint32_t(i), -1));
    ASSERT_FALSE(CatchAnyFailure([&] {
                   SheetListRef list;
                   NewSheetListRef(list, int16_t(count));
                   for (int i = 0; i < count; ++i)
                     list->SetEntry(int16_t(i), layers[size_t(i)], uint8_t(c.flags[size_t(i)] - '0'));
                   int16_t current = 0;
                   // Swaps the whole prepared list into the image at once, with its flags, and
                   // makes the bottom layer the current one.
                   image->ExchangeLayerList(list, current, true);
                 }).raised);
    TLayerOrderCommand* command = NewLayerOrderCommand(ViewOf(document), c.from, c.to);
    const uint64_t before = Digest(document);
    ASSERT_EQ(Perform(command), 1) << c.what;
    std::vector<const TSheet*> expected;
    for (int i : c.order) expected.push_back(layers[size_t(i)].Get());
    EXPECT_EQ(Order(image), expected) << c.what;
    EXPECT_EQ(Flags(image), c.after.substr(0, size_t(count))) << c.what;
    // The current layer is followed by identity: it has to be the same sheet after the move,
    // whatever index it ends up with.
    EXPECT_EQ(image->GetCurrentSheet().Get(), layers[0].Get()) << c.what;
    Undo(command);
    EXPECT_EQ(Digest(document), before) << c.what;
    command->Free();
  }
}

TEST_F(LayerCommandsTest, MergingLayers) {
  // A plain background with every layer visible: a flatten numbered 1139.
  {
    TImageDocument* document = Layers({-1, -1, -1});
    TLayeredImage* image = document->GetLayeredImage();
    // Taking the transparency away turns the bottom layer into a plain background.
    image->GetSheet(0)->SetTransparencyRef(PlaneRef());
    image->SetLayerVisible(2, false);  // hidden but current: still a flatten
    TImageCommand* merge = NewMergeLayersCommand(ViewOf(document), false);
    // The class of the result shows which way the factory went. The command is looked at and freed
    // without being performed.
    ASSERT_NE(dynamic_cast<TLayerStructureCommand*>(merge), nullptr);
    EXPECT_EQ(merge->GetCommandNumber(), kMergeLayersCommand);
    merge->Free();
  }
  // A hidden layer that is not current stays; the merged layer takes the
  // place of the lowest visible one.
  TImageDocument* document = Layers({-1, -1, -1});
  TLayeredImage* image = document->GetLayeredImage();
  image->SetLayerVisible(0, false);
  const TSheet* hidden = image->GetSheet(0).Get();
  // The composite has to be up to date before its rows are copied, because they are the reference
  // for the merged layer.
  document->EnsureComposite();
  const Samples composite = Rows(*image->GetCompositeChannelRef(1));
  TImageCommand* merge = NewMergeLayersCommand(ViewOf(document), false);
  const uint64_t before = Digest(document);
  // Layers 1 and 2 become one and hidden layer 0 is left alone, so three layers shrink to two,
  // with the merged one at index 1.
  ASSERT_EQ(Perform(merge), 1);
  ASSERT_EQ(image->CountLayers(), 2);
  EXPECT_EQ(image->GetSheet(0).Get(), hidden);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 1);
  EXPECT_EQ(Rows(*image->GetSheet(1)->GetColorRef(1, kLivePlanes)), composite);
  Undo(merge);
  EXPECT_EQ(Digest(document), before);
  merge->Free();
  // With the new-layer flag every layer stays and the copy goes on top.
  ASSERT_EQ(Made(NewMergeLayersCommand(ViewOf(document), true)), 1);
  EXPECT_EQ(image->CountLayers(), 4);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 3);
}

TEST_F(LayerCommandsTest, LayerChangeSoloKeepsItsVisibilityOnUndo) {
  TImageDocument* document = Layers({-1, -1, -1});
  TLayeredImage* image = document->GetLayeredImage();
  // The layer to be selected starts hidden, so the test sees that solo shows it as well as hiding
  // the others.
  image->SetLayerVisible(0, false);
  TSelectLayerCommand* command = NewSelectLayerCommand(ViewOf(document), 0, true);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->CausesChange());
  ASSERT_EQ(Perform(command), 1);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 0);
  EXPECT_TRUE(image->IsLayerVisible(0));
  EXPECT_FALSE(image->IsLayerVisible(1));
  EXPECT_FALSE(image->IsLayerVisible(2));
  Undo(command);
  // Undo brings back the current layer, but not the visibility. An exact comparison of digests
  // would therefore fail for this command, which is why it has a test of its own.
  EXPECT_EQ(image->GetCurrentLayerIndex(), 2);
  // The visibility the solo rule set stays.
  EXPECT_TRUE(image->IsLayerVisible(0));
  EXPECT_FALSE(image->IsLayerVisible(1));
  EXPECT_FALSE(image->IsLayerVisible(2));
  Redo(command);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 0);
  command->Free();
  // Layer 0 is current after the redo. Selecting it again without solo changes nothing, so the
  // factory returns no command.
  EXPECT_EQ(NewSelectLayerCommand(ViewOf(document), 0, false), nullptr) << "already current";
}

TEST_F(LayerCommandsTest, RemovingAMaskAppliesOrDiscardsIt) {
  for (bool apply : {false, true}) {
    for (bool inverted : {false, true}) {
      TImageDocument* document = Layers({-1, 200});
      TLayeredImage* image = document->GetLayeredImage();
      ASSERT_EQ(Made(NewAddLayerMaskCommand(document, false)), 1);
      const SheetRef& layer = image->GetCurrentSheet();
      ASSERT_TRUE(layer->HasLayerMask());
      layer->maskInverted = inverted ? 1 : 0;
      // Rows 0 to 9 of the mask get 100 and the rest keeps 255 from the new mask. Row 5 and row 20
      // below look at one value each.
      layer->GetLayerMaskRef(kLivePlanes)->FillRect({0, 0, 10, 40}, 100);
      TRemoveLayerMaskCommand* command = NewRemoveLayerMaskCommand(document, -1, apply);
      const uint64_t before = Digest(document);
      ASSERT_EQ(Perform(command), 1);
      EXPECT_FALSE(layer->HasLayerMask());
      // An inverted mask is read as 255 minus its value: 100 counts as 155 and 255 as 0.
      const int m = inverted ? 155 : 100, rest = inverted ? 0 : 255;
      const PlaneRef& t = layer->GetTransparencyRef(kLivePlanes);
      // Applying multiplies the transparency of 200 by the mask, with the rounding written out
      // here: (200 x 100 + 127) / 255 gives 78, and with 155 it gives 122. Under 255 it stays 200
      // and under 0 it becomes 0. Discarding leaves 200 in all cases.
      EXPECT_EQ(t->GetPixel(5, 5), apply ? (200 * m + 127) / 255 : 200) << apply << inverted;
      EXPECT_EQ(t->GetPixel(20, 5), apply ? (200 * rest + 127) / 255 : 200) << apply << inverted;
      Undo(command);
      EXPECT_EQ(Digest(document), before);
      command->Free();
    }
  }
}

TEST_F(LayerCommandsTest, EveryFactoryCommandUndoesAndRedoesOverARandomDocument) {
  // Four noise layers in random modes and opacities, two of them grouped,
  // one with a mask; with a float lifted from the top layer when asked.
  auto randomDocument = [&](bool withFloat, TView*& view) {
    // The fixed seed builds the same document for each factory, so a failure can be repeated and
    // does not depend on the order of the table.
    std::mt19937 random(29);
    TImageDocument* document = Layers({-1, -1, -1, -1}, 70);
    TLayeredImage* image = document->GetLayeredImage();
    for (int16_t i = 0; i < 4; ++i) {
      SheetOptions options = image->GetSheet(i)->options;
      options.blendMode = BlendMode(random() % 9);
      // Opacity runs from 100 to 255, so each layer has a visible share in the picture and an
      // error in one of them can show.
      options.opacity = uint8_t(100 + random() % 156);
      image->SetLayerOptions(i, options);
    }
    image->SetLayerListFlag(2, 1);
    image->GetSheet(1)->groupNumber = 3;
    image->GetSheet(2)->groupNumber = 3;
    PlaneRef mask = Plane(document->BoundsRef());
    FillNoise(*mask, 3);
    // The mask sits on layer 1, which is also the base of the group, so the commands on that layer
    // meet both at once.
    image->GetSheet(1)->SetLayerMaskRef(mask);
    view = ViewOf(document);
    if (withFloat) {
      PlaneRef selection = Plane({10, 12, 40, 50});
      selection->FillAll(255);
      document->SetSelection(selection);
      FloatImageRef floating;
      TFloatSelectionCommand* lift = NewFloatSelectionCommand(1, view, false, floating);
      // A lambda that returns a value cannot use ASSERT, so a failed lift is recorded and the test
      // goes on.
      EXPECT_EQ(Perform(lift), 1);
      // The lift is committed and freed here: it belongs to the starting state, and the command
      // under test must not undo it.
      lift->Commit();
      lift->Free();
    }
    return document;
  };
  SheetOptions multiply;
  multiply.blendMode = kBlendMultiply;
  using Make = std::function<TImageCommand*(TImageDocument*, TView*)>;
  struct Factory {
    const char* what;
    bool withFloat;
    Make make;
  };
  // Indices are chosen to meet the special parts of the document: 1 carries the mask and the group
  // base, 2 is the grouped layer, 3 is the current one. The mask flag and both removals therefore
  // go to layer 1, while a new mask goes to the current layer, which has none.
  const Factory factories[] = {
      {"new layer", false, [&](TImageDocument*, TView* v) { return NewAddLayerCommand(v, &multiply, 0, 2, true); }},
      {"new layer for a layer", false,
       [&](TImageDocument* d, TView* v) { return NewAddLayerCommandForSheet(v, NoiseLayer(d, 77, -1), 1, 0, -1); }},
      {"delete", false, [](TImageDocument*, TView* v) { return NewDeleteLayerCommand(v, 2); }},
      {"delete the current layer", false, [](TImageDocument*, TView* v) { return NewDeleteLayerCommand(v, 3); }},
      {"order", false, [](TImageDocument*, TView* v) { return NewLayerOrderCommand(v, 1, 3); }},
      {"merge", false, [](TImageDocument*, TView* v) { return NewMergeLayersCommand(v, false); }},
      {"merge new", false, [](TImageDocument*, TView* v) { return NewMergeLayersCommand(v, true); }},
      {"flatten", false, [](TImageDocument*, TView* v) { return NewLayerStructureCommand(0, v, false); }},
      {"flatten with a float", true, [](TImageDocument*, TView* v) { return NewLayerStructureCommand(0, v, true); }},
      {"make layer", false, [](TImageDocument*, TView* v) { return NewMakeLayerCommand(v); }},
      {"select", false, [](TImageDocument*, TView* v) { return NewSelectLayerCommand(v, 0, false); }},
      // (A solo layer change keeps its visibility on undo: tested on its own.)
      {"select with target", false,
       [](TImageDocument*, TView* v) { return NewSelectLayerAndTargetCommand(v, 1, 1, 1); }},
      {"add mask", false, [](TImageDocument* d, TView*) { return NewAddLayerMaskCommand(d, true); }},
      {"mask flag", false, [](TImageDocument* d, TView*) { return NewLayerFlagCommand(d, 1, true, true); }},
      {"remove mask, applied", false, [](TImageDocument* d, TView*) { return NewRemoveLayerMaskCommand(d, 1, true); }},
      {"remove mask, discarded", false,
       [](TImageDocument* d, TView*) { return NewRemoveLayerMaskCommand(d, 1, false); }},
      {"move the float", true, [](TImageDocument*, TView* v) { return NewMoveFloatToLayerCommand(v, 0); }},
      {"float to layer", true, [](TImageDocument*, TView* v) { return NewLayerFromFloatCommand(v); }},
      {"invert", false, [](TImageDocument*, TView* v) {
         auto* invert = new InvertCommand;
         invert->InitImageOp(2000, v, nullptr);
         return invert;
       }},
      {"invert the float", true, [](TImageDocument*, TView* v) {
         // Built just like the command above; what differs is the float in the document. The
         // operation finds its working image itself, so the subclass needs no code for it.
         auto* invert = new InvertCommand;
         invert->InitImageOp(2000, v, nullptr);
         return invert;
       }},
  };
  for (const Factory& f : factories) {
    TView* view = nullptr;
    TImageDocument* document = randomDocument(f.withFloat, view);
    TImageCommand* command = nullptr;
    // Some factories raise when they are made, not when performed. Catching it here names the
    // factory in the message.
    const CaughtFailure caught = CatchAnyFailure([&] { command = f.make(document, view); });
    ASSERT_FALSE(caught.raised) << f.what << " " << caught.error;
    ASSERT_NE(command, nullptr) << f.what;
    ExpectDigestProperty(document, command, f.what);
  }
}

TEST_F(LayerCommandsTest, ImageOperationProtocol) {
  // No overrides: nothing visible happens, the command stays undoable.
  {
    TImageDocument* document = Layers({-1});
    // The base class is used as it is, which shows that a subclass may leave out any of the steps.
    auto* plain = new TImageOpCommand;
    ASSERT_FALSE(CatchAnyFailure([&] { plain->InitImageOp(2000, ViewOf(document), nullptr); }).raised);
    ExpectDigestProperty(document, plain, "no overrides", Does::kNothing);
  }
  // A layer with nothing in its transparency: 39676, and nothing done when
  // refusing empty work is off.
  {
    TImageDocument* document = Layers({0});
    TView* view = ViewOf(document);
    auto* refuses = new InvertCommand;
    const CaughtFailure caught = CatchAnyFailure([&] { refuses->InitImageOp(2000, view, nullptr); });
    EXPECT_TRUE(caught.raised);
    // 39676 does not fit a signed 16-bit number, where the same bits read as -25860. The cast
    // makes the comparison work on the unsigned value.
    EXPECT_EQ(uint16_t(caught.error), 39676);
    auto* accepts = new InvertCommand;
    // Has to be set before InitImageOp, because that is where empty work is refused.
    accepts->SetRefuseEmpty(false);
    ASSERT_FALSE(CatchAnyFailure([&] { accepts->InitImageOp(2000, view, nullptr); }).raised);
    accepts->Free();
  }
  // A selection limits the work; a preview that engaged leaves nothing for
  // DoImage to process again; undo before do changes nothing.
  TImageDocument* document = Layers({255});
  TView* view = ViewOf(document);
  PlaneRef selection = Plane({5, 5, 15, 25});
  selection->FillAll(255);
  document->SetSelection(selection);
  auto* invert = new InvertCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { invert->InitImageOp(2000, view, nullptr); }).raised);
  // The work rectangle shrinks from the whole layer to the bounds of the selection.
  EXPECT_EQ(invert->WorkRect(), (LongRect{5, 5, 15, 25}));
  const uint64_t before = Digest(document);
  // Nothing has been applied yet, so undo must leave the pixels alone. An inverting command would
  // spoil them if it simply ran again.
  Undo(invert);
  EXPECT_EQ(Digest(document), before);
  const PlaneRef& red = document->GetLayeredImage()->GetChannelRef(0);
  const uint8_t inside = red->GetPixel(7, 7), outside = red->GetPixel(30, 30);
  // The buffers come first, then the preview is switched on, and the last call plays the part of a
  // view that draws. It passes the whole image, yet the pixel outside the selection must stay as
  // it was.
  ASSERT_FALSE(CatchAnyFailure([&] {
                 invert->PrepareBuffers();
                 invert->Preview(true);
                 invert->ProcessVisibleRect(document->BoundsRef());  // as a view draws
               }).raised);
  // The check cannot pass by accident: 255 is odd, so no value equals its own inverse.
  EXPECT_EQ(red->GetPixel(7, 7), 255 - inside);
  // The count is taken after the preview. If performing the command processed the rectangle once
  // more, either this count or the pixel at (7, 7) would give it away.
  const int calls = invert->processRectCalls;
  ASSERT_EQ(Perform(invert), 1);
  EXPECT_EQ(invert->processRectCalls, calls);
  EXPECT_EQ(red->GetPixel(7, 7), 255 - inside);
  EXPECT_EQ(red->GetPixel(30, 30), outside);
  Undo(invert);
  EXPECT_EQ(red->GetPixel(7, 7), inside);
  invert->Free();
}

// The whole road with a budget small enough that tiles page out.
class HeadlessRoadTest : public LayerCommandsTest {
 protected:
  // 4 << 20 is 4,194,304 bytes. A plane of 300 x 400 takes at least 120,000, so no more than 34 of
  // them fit at once, and the layers, composite and undo data of this test have to share that
  // room.
  int64_t Budget() const override { return 4 << 20; }
};

TEST_F(HeadlessRoadTest, NewLayerInvertUndoRedoAndFlatten) {
  TImageDocument* document = Document(300, 400, true);
  TLayeredImage* image = document->GetLayeredImage();
  TView* view = ViewOf(document);
  // Layer 1 (the document's first layer) gets a picture: noise, opaque.
  const SheetRef first = image->GetSheet(0);
  // Each channel gets a seed of its own, so a mix-up of channels shows in the comparison.
  for (int16_t i = 0; i < 3; ++i) FillNoise(*first->GetColorRef(i, kLivePlanes), uint32_t(40 + i));
  // Opaque everywhere, so the composite equals the layer's own pixels and can be compared with
  // them directly.
  first->GetTransparencyRef(kLivePlanes)->FillAll(255);
  // The planes were written directly, without a command, so the image has to be told that its
  // composite is out of date.
  image->InvalidateComposite();

  SheetOptions multiply;
  multiply.blendMode = kBlendMultiply;
  TNewLayerCommand* newLayer = NewAddLayerCommand(view, &multiply, 0, -1, true);
  ASSERT_EQ(Perform(newLayer), 1);
  ASSERT_EQ(image->CountLayers(), 2);
  // Committing before freeing makes the new layer final; the later undo checks start from this
  // state.
  newLayer->Commit();
  newLayer->Free();

  // Invert layer 1 through the image-operation base.
  TSelectLayerCommand* select = NewSelectLayerCommand(view, 0, false);
  ASSERT_EQ(Perform(select), 1);
  select->Free();
  // The reference: the inverted picture (a multiply with white changes nothing).
  Samples reference[3];
  // Taken before the command runs, so the reference comes from the untouched pixels and not from
  // the result it is meant to judge.
  for (int16_t i = 0; i < 3; ++i) {
    reference[i] = Rows(*first->GetColorRef(i, kLivePlanes));
    for (uint8_t& v : reference[i]) v = uint8_t(255 - v);
  }
  const uint64_t beforeEdit = Digest(document);
  auto* invert = new InvertCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { invert->InitImageOp(2000, view, nullptr); }).raised);
  ASSERT_EQ(Perform(invert), 1);
  const uint64_t afterEdit = Digest(document);
  // Were the two digests equal, the undo and redo checks below would pass even for a command that
  // did nothing.
  EXPECT_NE(afterEdit, beforeEdit);
  for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(Rows(*image->GetCompositeChannelRef(i)), reference[i]) << i;
  Undo(invert);
  EXPECT_EQ(Digest(document), beforeEdit);
  Redo(invert);
  EXPECT_EQ(Digest(document), afterEdit);
  invert->Commit();
  invert->Free();

  TImageCommand* flatten = NewLayerStructureCommand(0, view, false);
  // Flattening must give the same pixels as the composite did, now in the image's own channels.
  ASSERT_EQ(Perform(flatten), 1);
  EXPECT_TRUE(image->HasNoLayers());
  for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(Rows(*image->GetChannelRef(i)), reference[i]) << i;
  Undo(flatten);
  EXPECT_EQ(image->CountLayers(), 2);
  // Undoing the flatten leads back to the inverted state, not to the one before it, because the
  // invert was committed.
  EXPECT_EQ(Digest(document), afterEdit);
  flatten->Free();
  // Pages went to the scratch file on the way.
  EXPECT_GT(GetScratchFileState().primaryPages, 0);
}

}  // namespace
