// The native layered format: a layered document through a write and a read,
// the byte layout of small files, and hand-made damaged files.
#include <gtest/gtest.h>

#include "formats/FormatErrors.h"
#include "formats/NativeFormat.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/formats/NativeFileBytes.h"
#include "tests/formats/ResourceBytes.h"
#include "tests/imagedata/CompositeTestSupport.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/EngineServices.h"
#include "toolbox/FileObject.h"

namespace {

class NativeFormatTest : public CompositeTest {
 protected:
  void SetUp() override {
    CompositeTest::SetUp();
    GetEngineServiceHooks().showAlertChecked = [this](int16_t id) {
      alerts_.push_back(id);
      return answer_;
    };
  }
  void TearDown() override {
    GetEngineServiceHooks().showAlertChecked = nullptr;
    CurrentPreferences().compositeOption = 1;
    for (TImageDocument* document : documents_) document->Free();
    GetImageViewServices() = ImageViewServices{};
    CompositeTest::TearDown();
  }

  TImageDocument* NewDocument() {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    return document;
  }
  TImageDocument* Document(int32_t height, int32_t width, ImageMode mode, int16_t channels, bool layers) {
    TImageDocument* document = NewDocument();
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->SetImageAttributes({height, width}, mode, 8, channels, -108);
                   document->AllocateChannels(true, layers);
                 }).raised);
    return document;
  }
  // A layer over the document with noise colour and transparency 1..255.
  static SheetRef Layer(TImageDocument* document, uint32_t seed, BlendMode mode, bool mask = false) {
    SheetOptions options;
    options.blendMode = mode;
    SheetRef layer;
    EXPECT_FALSE(CatchAnyFailure([&] { NewSheetFromOptions(layer, *document, options, true, false, mask); }).raised);
    for (int16_t n = 0; n < 3; ++n) FillNoise(*layer->GetColorRef(n, kLivePlanes), seed + uint32_t(n));
    Opaque(*layer->GetTransparencyRef(kLivePlanes), seed + 5);
    if (mask) FillNoise(*layer->GetLayerMaskRef(kLivePlanes), seed + 9);
    return layer;
  }
  // Noise that never reaches 0.
  static void Opaque(TTiledPlane& plane, uint32_t seed) {
    Samples rows = FillNoise(plane, seed);
    for (uint8_t& b : rows) b = uint8_t(b | 1);
    SetRows(plane, plane.Bounds(), rows);
  }

  std::string Save(TImageDocument* document, const std::string& name) {
    auto file = NewOpenFileObject(kNativeFileType, FourCC("VXUT"), true, kResourceUnused, false, false);
    file->SetName(drive_.Path(name));
    file->SetPermissions(kPermissionExclusive, kPermissionExclusive);
    EXPECT_EQ(file->Create(), 0);
    EXPECT_EQ(file->Open(), 0);
    TNativeFormat format(TNativeFormat::Kind::kProduct);
    const CaughtFailure caught = CatchAnyFailure([&] {
      format.EstimateWriteSize(document);
      format.WriteFile(document, file.get());
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    file->CloseAll();
    const std::string bytes = drive_.ReadHostFile(name);
    int32_t estimate = 0, resources = 0;
    format.GetSizeEstimates(estimate, resources);
    EXPECT_EQ(size_t(estimate), bytes.size()) << "the size estimate is the file's size";
    return bytes;
  }

  // Opens the bytes as a document; the document or the failure.
  CaughtFailure Open(const std::string& bytes, TImageDocument*& document) {
    drive_.WriteHostFile("in.kqd", bytes);
    auto file = NewOpenFileObject(kNativeFileType, 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path("in.kqd"));
    EXPECT_EQ(file->Open(), 0);
    document = NewDocument();
    TNativeFormat format(TNativeFormat::Kind::kProduct);
    const CaughtFailure caught = CatchAnyFailure([&] {
      format.ReadFile(document, file.get());
      format.AfterRead();
    });
    file->CloseAll();
    return caught;
  }

  static Samples PlaneRows(const PlaneRef& plane) { return plane ? Rows(*plane) : Samples{}; }

  TempDrive drive_{'K'};
  std::vector<int16_t> alerts_;
  int answer_ = 1;
  std::vector<TImageDocument*> documents_;
};

TEST_F(NativeFormatTest, ALayeredDocumentComesBackAsItWasSaved) {
  TImageDocument* document = Document(100, 120, kModeRGB, 3, true);
  TLayeredImage& image = *document->GetLayeredImage();
  const SheetRef masked = Layer(document, 1, kBlendNormal, true);
  masked->maskDisabled = 1;
  masked->options.name = CountedString("Sky");
  const SheetRef outside = Layer(document, 11, kBlendMultiply);
  outside->options.opacity = 128;
  outside->protectTransparency = 1;
  outside->options.ranges[8] = {10, 20, 200, 240};
  outside->options.ranges[3] = {1, 2, 3, 4};
  // Part of this layer lies beyond the canvas on the left and the top.
  const LongRect beyond{-20, -30, 70, 90};
  ASSERT_FALSE(CatchAnyFailure([&] {
                 outside->AllocateSavedPlanes(beyond);
                 for (int16_t n = 0; n < 3; ++n) FillNoise(*outside->GetColorRef(n, kSavedPlanes), 40 + uint32_t(n));
                 Opaque(*outside->GetTransparencyRef(kSavedPlanes), 44);
                 outside->RefreshFromSavedPlanes(document);
               }).raised);
  const SheetRef hidden = Layer(document, 21, kBlendScreen);
  hidden->visible = 0;
  hidden->groupNumber = 3;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image.InsertLayer(0, masked, 0);
                 image.InsertLayer(1, outside, 1);
                 image.InsertLayer(2, hidden, 0);
                 image.SetCurrentLayer(1, true);
                 PlaneRef spot;
                 NewTiledPlane(spot, document->BoundsRef(), 8);
                 FillNoise(*spot, 77);
                 ChannelInfo record;
                 record.SetName(CountedString("Spot varnish"));
                 record.colour = TColorValue::RGB8(0, 128, 255);
                 record.opacity = 70;
                 record.kind = 0;
                 document->InsertChannel(3, spot, record);
                 PlaneRef quick;
                 NewTiledPlane(quick, document->BoundsRef(), 8);
                 FillNoise(*quick, 78);
                 document->EnterQuickMask(quick, QuickMaskDefaultRecord(), 1);
               }).raised);
  document->SetResolution(300 << 16);
  document->PrintSettings().flags = {true, false, true, false, false, true, false, false, true};
  document->PrintSettings().borderWidth = 3 << 16;

  const std::string bytes = Save(document, "round.kqd");
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open(bytes, read);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_TRUE(alerts_.empty());

  EXPECT_EQ(read->Mode(), kModeRGB);
  EXPECT_EQ(read->BoundsRef(), document->BoundsRef());
  EXPECT_EQ(read->Resolution(), 300 << 16);
  EXPECT_EQ(read->GetStoredChannelCount(), 5);
  EXPECT_TRUE(read->QuickMaskOn());
  EXPECT_EQ(read->QuickMaskKind(), 1);
  EXPECT_EQ(read->PrintSettings().flags, document->PrintSettings().flags);
  EXPECT_EQ(read->PrintSettings().borderWidth, 3 << 16);
  for (int16_t c = 3; c < 5; ++c) {
    EXPECT_EQ(*read->GetChannelInfo(c), *document->GetChannelInfo(c)) << "channel " << c;
    EXPECT_EQ(PlaneRows(read->GetChannelRef(c)), PlaneRows(document->GetChannelRef(c))) << "channel " << c;
  }
  TLayeredImage& back = *read->GetLayeredImage();
  ASSERT_EQ(back.CountLayers(), 3);
  EXPECT_EQ(back.GetCurrentLayerIndex(), 1);
  for (int16_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const TSheet& a = *image.GetSheet(n);
    const TSheet& b = *back.GetSheet(n);
    CountedString nameA, nameB;
    image.GetLayerName(n, nameA);
    back.GetLayerName(n, nameB);
    EXPECT_EQ(nameB, nameA);
    EXPECT_EQ(b.options.blendMode, a.options.blendMode);
    EXPECT_EQ(b.options.opacity, a.options.opacity);
    EXPECT_EQ(b.options.ranges, a.options.ranges);
    EXPECT_EQ(b.visible, a.visible);
    EXPECT_EQ(b.protectTransparency, a.protectTransparency);
    EXPECT_EQ(b.maskDisabled, a.maskDisabled);
    EXPECT_EQ(b.maskLinked, a.maskLinked);
    EXPECT_EQ(b.groupNumber, a.groupNumber);
    EXPECT_EQ(back.GetLayerListFlag(n), image.GetLayerListFlag(n));
    EXPECT_EQ(b.HasSavedPlanes(), a.HasSavedPlanes());
    for (int16_t id = kSheetMaskIndex; id < 3; ++id) {
      EXPECT_EQ(PlaneRows(b.GetChannelRef(id, kLivePlanes)), PlaneRows(a.GetChannelRef(id, kLivePlanes))) << id;
      EXPECT_EQ(PlaneRows(b.GetChannelRef(id, kSavedPlanes)), PlaneRows(a.GetChannelRef(id, kSavedPlanes))) << id;
    }
  }
  // The pixels beyond the canvas came back with the layer.
  ASSERT_TRUE(back.GetSheet(1)->HasSavedPlanes());
  EXPECT_EQ(back.GetSheet(1)->GetColorRef(0, kSavedPlanes)->Bounds(), beyond);
}

}  // namespace
