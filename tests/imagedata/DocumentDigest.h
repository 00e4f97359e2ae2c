#pragma once
// Test fixture for image commands: documents with layers over the test VM,
// a view to make commands for, and a digest of everything a command may
// change in a document (the composite, every plane of every layer, the
// layer list with its flags and options, the backup planes, the floating
// selection and the selection), taken after the deferred passes ran.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/views/View.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/imagedata/CompositeTestSupport.h"

class CommandTest : public CompositeTest {
 protected:
  void TearDown() override {
    for (TImageDocument* document : documents_) document->Free();
    documents_.clear();
    GetImageViewServices() = ImageViewServices{};
    CompositeTest::TearDown();
  }

  // An RGB document of one transparent layer (layered) or flat white.
  TImageDocument* Document(int32_t height, int32_t width, bool layered, ImageMode mode = kModeRGB) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    const int16_t channels = ModeColorChannels(mode);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->SetImageAttributes({height, width}, mode, 8, channels, -108);
                   document->AllocateChannels(true, layered);
                   if (layered) {
                     SheetRef layer;
                     SheetOptions options;
                     NewSheetFromOptions(layer, *document, options, true, false, false);
                     document->GetLayeredImage()->InsertLayer(0, layer, 0);
                   }
                 }).raised);
    return document;
  }
  // A view of the document (the document frees it).
  static TView* ViewOf(TImageDocument* document) {
    auto* view = new TView;
    view->InitView(document, nullptr, {0, 0}, {10, 10}, 0, 0);
    return view;
  }
  // A layer with noise colour over the document and the transparency given
  // (noise when negative).
  static SheetRef NoiseLayer(TImageDocument* document, uint32_t seed, int transparency, BlendMode mode = 0,
                             uint8_t opacity = 255) {
    SheetOptions options;
    options.blendMode = mode;
    options.opacity = opacity;
    SheetRef layer;
    EXPECT_FALSE(CatchAnyFailure([&] { NewSheetFromOptions(layer, *document, options, true, false, false); }).raised);
    for (int16_t n = 0; n < LayerChannelCountOf(*document); ++n)
      FillNoise(*layer->GetColorRef(n, kLivePlanes), seed + uint32_t(n));
    const PlaneRef& t = layer->GetTransparencyRef(kLivePlanes);
    if (transparency < 0)
      FillNoise(*t, seed + 7);
    else
      t->FillAll(uint8_t(transparency));
    return layer;
  }

  // A document of the given layers (noise, transparency given), the top one
  // current.
  TImageDocument* Layers(std::initializer_list<int> transparencies, int32_t size = 40) {
    TImageDocument* document = Document(size, size, true);
    TLayeredImage* image = document->GetLayeredImage();
    std::vector<SheetRef> layers;
    uint32_t seed = 1;
    for (int t : transparencies) layers.push_back(NoiseLayer(document, seed += 10, t));
    EXPECT_FALSE(CatchAnyFailure([&] {
                   SheetListRef list;
                   NewSheetListRef(list, int16_t(layers.size()));
                   for (size_t i = 0; i < layers.size(); ++i) list->SetEntry(int16_t(i), layers[i], 0);
                   int16_t current = int16_t(layers.size() - 1);
                   image->ExchangeLayerList(list, current, true);
                 }).raised);
    return document;
  }
  // Performs the command as the framework does (DoIt under a frame, the
  // command freed when it fails) and answers the failure's code (none: 1).
  static int Perform(TImageCommand* command) {
    const CaughtFailure caught = CatchAnyFailure([&] { command->DoIt(); });
    if (caught.raised) {
      command->Free();
      return caught.error;
    }
    return 1;
  }
  static void Undo(TImageCommand* command) { EXPECT_FALSE(CatchAnyFailure([&] { command->UndoIt(); }).raised); }
  static void Redo(TImageCommand* command) { EXPECT_FALSE(CatchAnyFailure([&] { command->RedoIt(); }).raised); }

  // The digest.
  static uint64_t Digest(TImageDocument* document) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t size) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    auto value = [&](int64_t v) { mix(&v, sizeof v); };
    auto rect = [&](const LongRect& r) {
      value(r.top), value(r.left), value(r.bottom), value(r.right);
    };
    auto plane = [&](const PlaneRef& p) {
      value(p ? 1 : 0);
      if (!p) return;
      rect(p->Bounds());
      value(p->Depth());
      if (p->Bounds().IsEmpty()) return;
      const Samples rows = Rows(*p);
      mix(rows.data(), rows.size());
    };
    auto planes = [&](const ChannelPlanes& array) {
      for (int16_t i = 0; i < kChannelSlotCount; ++i) plane(array[i]);
    };
    const CaughtFailure caught = CatchAnyFailure([&] {
      document->RefreshFloat();
      document->RunPendingUpdate();
      TLayeredImage* image = document->GetLayeredImage();
      rect(image->Bounds());
      value(image->HasNoLayers());
      value(image->GetCurrentLayerIndex());
      value(image->CountLayers());
      document->EnsureComposite();
      ChannelPlanes composite, extra, backup;
      image->GetCompositeChannels(composite);
      planes(composite);
      image->GetAllChannels(extra);
      planes(extra);
      image->GetBackupChannels(backup);
      planes(backup);
      if (!image->HasNoLayers()) {
        for (int16_t i = 0; i < image->CountLayers(); ++i) {
          const SheetRef& sheet = image->GetSheet(i);
          value(image->GetLayerListFlag(i));
          value(sheet->visible), value(sheet->protectTransparency), value(sheet->maskLinked);
          value(sheet->maskDisabled), value(sheet->maskInverted), value(sheet->groupNumber);
          mix(sheet->options.name.Text(), size_t(sheet->options.name.Length()));
          value(sheet->options.blendMode), value(sheet->options.opacity);
          mix(sheet->options.ranges.data(), sheet->options.ranges.size() * sizeof(BlendIfRange));
          for (int16_t slot = 0; slot < kSheetPlaneSlots; ++slot) plane(sheet->GetPlaneRef(slot));
        }
      }
      const TFloatImage* floating = image->GetFloat();
      value(floating != nullptr);
      if (floating != nullptr) {
        rect(floating->Bounds());
        ChannelPlanes own;
        floating->GetTargetChannels(own);
        planes(own);
        plane(floating->ShapePlane());
        plane(floating->LayerMaskPlane());
        const FloatBlendSettings& blend = floating->Blend();
        value(blend.blendMode), value(blend.opacity), value(blend.protectTransparency), value(blend.optionFlag);
        value(floating->MaskInverted());
      }
      PlaneRef selection;
      document->GetSelectionPlaneRef(selection, false);
      plane(selection);
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    return hash;
  }

  // What doing the command does to the document.
  enum class Does { kChange, kNothing };

  // Do changes the document (or, when the caller says so, leaves it as it
  // was); do then undo gives the digest before; do, undo, redo gives the one
  // after do. The command is freed at the end.
  void ExpectDigestProperty(TImageDocument* document, TImageCommand* command, const std::string& what,
                            Does does = Does::kChange) {
    const uint64_t before = Digest(document);
    ASSERT_EQ(Perform(command), 1) << what;
    const uint64_t done = Digest(document);
    if (does == Does::kChange)
      EXPECT_NE(done, before) << what << ": doing the command changed nothing";
    else
      EXPECT_EQ(done, before) << what << ": doing the command changed the document";
    Undo(command);
    EXPECT_EQ(Digest(document), before) << what << ": undo";
    Redo(command);
    EXPECT_EQ(Digest(document), done) << what << ": redo";
    EXPECT_FALSE(CatchAnyFailure([&] { command->Commit(); }).raised);
    command->Free();
  }

  std::vector<TImageDocument*> documents_;
};
