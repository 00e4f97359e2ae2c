// The native layered format: a layered document through a write and a read,
// the byte layout of small files, and hand-made damaged files.
#include <gtest/gtest.h>

#include "formats/FormatErrors.h"
#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/ImageResourceBlocks.h"
#include "formats/NativeFormat.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/streams/StreamHandle.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/color/StreamBytes.h"
#include "tests/formats/NativeFileBytes.h"
#include "tests/formats/ResourceBytes.h"
#include "tests/imagedata/CompositeTestSupport.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/BuiltResources.h"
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
  // The three colour planes of the flattened image, one after the other.
  static Samples Flattened(TImageDocument* document) {
    Samples out;
    const CaughtFailure caught = CatchAnyFailure([&] {
      ChannelPlanes planes;
      document->GetLayeredImage()->GetFlattenedImage(planes, false);
      for (int16_t c = 0; c < 3; ++c) {
        const Samples rows = Rows(*planes[c]);
        out.insert(out.end(), rows.begin(), rows.end());
      }
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    return out;
  }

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
                 PlaneRef spot = NewTiledPlane(document->BoundsRef(), 8);
                 FillNoise(*spot, 77);
                 ChannelInfo record;
                 record.SetName(CountedString("Spot varnish"));
                 record.colour = TColorValue::RGB8(0, 128, 255);
                 record.opacity = 70;
                 record.kind = 0;
                 document->InsertChannel(3, spot, record);
                 PlaneRef quick = NewTiledPlane(document->BoundsRef(), 8);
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

// ---------------------------------------------------------------- layout

// The offset of the layer section: after the header, the colour table and
// the resource section.
size_t LayerSectionAt(const std::string& bytes) {
  const size_t table = BigAt(bytes, 26, 4);
  const size_t resources = BigAt(bytes, 30 + table, 4);
  return 34 + table + resources;
}

TEST_F(NativeFormatTest, AFlatRGBFileHasThreePlanesNoLayerSectionAndRawRowsUnlessPackingPays) {
  TImageDocument* noise = Document(100, 100, kModeRGB, 3, false);
  for (int16_t c = 0; c < 3; ++c) FillNoise(*noise->GetChannelRef(c), 90 + uint32_t(c));
  const std::string bytes = Save(noise, "flat.kqd");
  EXPECT_EQ(BigAt(bytes, 0, 4), 0x38425447u);  // 8BTG
  EXPECT_EQ(BigAt(bytes, 4, 2), 1u);
  EXPECT_EQ(BigAt(bytes, 12, 2), 3u);
  EXPECT_EQ(BigAt(bytes, 14, 4), 100u);
  EXPECT_EQ(BigAt(bytes, 18, 4), 100u);
  EXPECT_EQ(BigAt(bytes, 22, 2), 8u);
  EXPECT_EQ(BigAt(bytes, 24, 2), 3u);
  EXPECT_EQ(BigAt(bytes, 26, 4), 0u);
  const size_t layers = LayerSectionAt(bytes);
  EXPECT_EQ(BigAt(bytes, layers, 4), 0u);
  EXPECT_EQ(BigAt(bytes, layers + 4, 2), 0u) << "noise does not pack";
  EXPECT_EQ(bytes.size(), layers + 6 + 30000);

  // A white image packs: the 600-byte table and two bytes a row.
  TImageDocument* white = Document(100, 100, kModeRGB, 3, false);
  const std::string packed = Save(white, "white.kqd");
  const size_t at = LayerSectionAt(packed) + 4;
  EXPECT_EQ(BigAt(packed, at, 2), 1u);
  EXPECT_EQ(BigAt(packed, at + 2, 2), 2u);
  EXPECT_EQ(packed.size(), at + 2 + 600 + 300 * 2);
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(packed, read).raised);
  EXPECT_EQ(PlaneRows(read->GetChannelRef(1)), PlaneRows(white->GetChannelRef(1)));
}

TEST_F(NativeFormatTest, AnIndexedFileCarriesItsColourTable) {
  TImageDocument* document = Document(4, 6, kModeIndexed, 1, false);
  for (size_t i = 0; i < 768; ++i) document->ColorTable()[i] = uint8_t(i * 7);
  const std::string bytes = Save(document, "indexed.kqd");
  EXPECT_EQ(BigAt(bytes, 24, 2), 2u);
  EXPECT_EQ(BigAt(bytes, 26, 4), 768u);
  EXPECT_EQ(std::string(bytes, 30, 768),
            std::string(document->ColorTable().begin(), document->ColorTable().end()));
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(bytes, read).raised);
  EXPECT_EQ(read->ColorTable(), document->ColorTable());
}

TEST_F(NativeFormatTest, LayerRecordsPadNamesToFourBytesAndCountTheirExtraData) {
  TImageDocument* document = Document(8, 8, kModeRGB, 3, true);
  TLayeredImage& image = *document->GetLayeredImage();
  const SheetRef a = Layer(document, 1, kBlendNormal);
  a->options.name = CountedString("abc");
  const SheetRef b = Layer(document, 2, kBlendMultiply, true);
  b->options.name = CountedString("abcd");
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image.InsertLayer(0, a, 0);
                 image.InsertLayer(1, b, 0);
               }).raised);
  const std::string bytes = Save(document, "names.kqd");
  size_t at = LayerSectionAt(bytes);
  const uint32_t section = BigAt(bytes, at, 4), information = BigAt(bytes, at + 4, 4);
  EXPECT_EQ(section, information + 14 + 8) << "a layer mask brings the 14-byte mask information";
  EXPECT_EQ(information % 2, 0u);
  // No visible layer is plain and opaque: the merged transparency is written
  // and the count is negative.
  EXPECT_EQ(int16_t(BigAt(bytes, at + 8, 2)), -2);
  EXPECT_EQ(BigAt(bytes, 12, 2), 4u);
  at += 10;
  struct Expected {
    uint32_t channels, extra, maskLength, nameField, nameLength;
  };
  for (const Expected& e : {Expected{4, 48 + 4, 0, 4, 3}, Expected{5, 68 + 8, 20, 8, 4}}) {
    SCOPED_TRACE(e.nameField);
    const size_t start = at;
    EXPECT_EQ(BigAt(bytes, at + 16, 2), e.channels);
    at += 18 + 6 * e.channels;
    EXPECT_EQ(BigAt(bytes, at, 4), 0x3852555Au);  // 8RUZ
    at += 12;
    EXPECT_EQ(BigAt(bytes, at, 4), e.extra);
    EXPECT_EQ(BigAt(bytes, at + 4, 4), e.maskLength);
    at += 4 + e.extra;
    // The record's length: 102 + 6 per channel + the name field, less 20
    // without a mask.
    EXPECT_EQ(at - start, 102 + 6 * e.channels + e.nameField - (e.maskLength == 0 ? 20 : 0));
    EXPECT_EQ(BigAt(bytes, at - e.nameField, 1), e.nameLength);
  }
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(bytes, read).raised);
  EXPECT_EQ(read->GetStoredChannelCount(), 3) << "the merged transparency is no channel of the document";
  EXPECT_EQ(read->GetLayeredImage()->CountLayers(), 2);
}

// ---------------------------------------------------------------- damage

TEST_F(NativeFormatTest, DamagedFilesAreRefusedWithTheirCodes) {
  auto with = [](auto change) {
    NativeFileBytes file;
    file.Filled(200);
    change(file);
    return file.Bytes();
  };
  const std::string good = with([](NativeFileBytes&) {});
  std::string truncated = good;
  truncated.resize(truncated.size() - 1);
  std::string unpackable = with([](NativeFileBytes& f) {
    f.compression = 1;
    f.data = {};
    for (int r = 0; r < 6; ++r) PutBig(f.data, 0x7FFF, 2);
  });
  struct Case {
    const char* what;
    std::string bytes;
    ErrorCode error;
  };
  const Case cases[] = {
      {"empty", "", kEmptyFileError},
      {"wrong signature", with([](NativeFileBytes& f) { f.signature = 0x58585858; }), kUnknownSignatureError},
      {"continuation part", with([](NativeFileBytes& f) { f.signature = 0x38424D32; }), kContinuationFileError},
      {"version 3", with([](NativeFileBytes& f) { f.version = 3; }), kDamagedFileError},
      {"multi-part version 2", with([](NativeFileBytes& f) { f.signature = 0x38424D31, f.version = 2; }),
       kDamagedFileError},
      {"no channels", with([](NativeFileBytes& f) { f.channels = 0; }), kDamagedFileError},
      {"no rows", with([](NativeFileBytes& f) { f.rows = 0; }), kDamagedFileError},
      {"too wide", with([](NativeFileBytes& f) { f.columns = 30001; }), kDamagedFileError},
      {"mode 10", with([](NativeFileBytes& f) { f.mode = 10; }), kDamagedFileError},
      {"depth 16 in bitmap mode", with([](NativeFileBytes& f) { f.mode = 0, f.channels = 1, f.depth = 16; }),
       kDamagedFileError},
      {"compression 2", with([](NativeFileBytes& f) { f.compression = 2; }), kDamagedFileError},
      {"packed 16-bit", with([](NativeFileBytes& f) { f.depth = 16, f.compression = 1; }), kDamagedFileError},
      {"indexed table of 767", with([](NativeFileBytes& f) { f.mode = 2, f.channels = 1, f.colourTable.resize(767); }),
       kDamagedFileError},
      {"data cut short", truncated, kDamagedFileError},
      {"row counts past the end", unpackable, kDamagedFileError},
      // A header that claims more than the file holds: refused before the
      // image is reserved (not with the scratch disks full).
      {"claims 30000 x 30000", with([](NativeFileBytes& f) { f.rows = f.columns = 30000; }), kDamagedFileError},
      {"layered, claims 30000 x 30000", with([](NativeFileBytes& f) {
         f.rows = f.columns = 30000;
         LayerBytes layer;
         layer.rect = {0, 0, 2, 2};
         for (int16_t id = 0; id < 3; ++id) layer.channels.push_back({id, std::vector<uint8_t>(4, 9)});
         f.layers = LayerSection({layer});
       }),
       kDamagedFileError},
      {"version 2, claims 30000 x 30000", with([](NativeFileBytes& f) { f.version = 2, f.rows = f.columns = 30000; }),
       kDamagedFileError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(c.bytes, read);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, c.error);
  }
  TImageDocument* read = nullptr;
  EXPECT_FALSE(Open(good, read).raised);
  EXPECT_TRUE(alerts_.empty());
}

// Save a Copy's "leave out extra channels" box: checked and dimmed for a
// format that writes fewer channels than the document has.
TEST_F(NativeFormatTest, TheSaveDialogKnowsWhichFormatsLeaveOutExtraChannels) {
  InstallFileFormats();
  BuildFileFormatRegistry();
  const int16_t native = 0;
  int16_t jpeg = -1;
  for (int16_t i = 0; i < 64 && jpeg < 0; ++i)
    if (FileFormatExtension(i) == FourCC("JPG ")) jpeg = i;
  ASSERT_GE(jpeg, 0);
  struct Case {
    int16_t channels;
    int16_t format;
    bool fewer;
  };
  const Case cases[] = {{4, jpeg, true}, {4, native, false}, {3, jpeg, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels * 100 + c.format);
    TImageDocument* document = Document(8, 8, kModeRGB, c.channels, false);
    SaveDialogOptions options;
    document->SetUpSaveDialog(kSaveCopyCommand, options);
    ASSERT_TRUE(options.formatWritesFewerChannels);
    EXPECT_EQ(options.formatWritesFewerChannels(c.format), c.fewer);
  }
}

TEST_F(NativeFormatTest, LengthsFromTheFileAreUnsignedAndCheckedAgainstItsEnd) {
  // A colour-table length of a non-indexed file, a resource-section length
  // and a layer-section length near 2^32 or 2^31: refused before anything is
  // skipped or allocated.
  for (uint32_t length : {0x80000000u, 0xFFFFFFF0u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(length);
    for (int field = 0; field < 3; ++field) {
      NativeFileBytes file;
      file.Filled(1);
      std::string bytes = file.Bytes();
      const size_t at = 26 + 4 * size_t(field);
      for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(length >> (24 - 8 * i));
      TImageDocument* read = nullptr;
      const CaughtFailure caught = Open(bytes, read);
      EXPECT_TRUE(caught.raised);
      EXPECT_EQ(caught.error, kDamagedFileError) << "field " << field;
    }
  }
}

// A version-1 layer section of one layer with the rectangle, key and name.
std::vector<uint8_t> OneLayerSection(const LongRect& rect, uint32_t key, uint8_t fill) {
  // An unordered rectangle gets no data.
  const uint32_t rows = uint32_t(std::max(rect.bottom - rect.top, 0));
  const uint32_t columns = uint32_t(std::max(rect.right - rect.left, 0));
  const uint32_t channelLength = 2 + rows * columns;
  std::vector<uint8_t> info;
  PutBig(info, 1, 2);
  for (int32_t v : {rect.top, rect.left, rect.bottom, rect.right}) PutBig(info, uint32_t(v), 4);
  PutBig(info, 3, 2);
  for (uint16_t id = 0; id < 3; ++id) {
    PutBig(info, id, 2);
    PutBig(info, channelLength, 4);
  }
  PutBig(info, 0x3852555A, 4);
  PutBig(info, key, 4);
  info.insert(info.end(), {255, 0, 0, 0});
  PutBig(info, 48 + 4, 4);
  PutBig(info, 0, 4);
  PutBig(info, 40, 4);
  for (int i = 0; i < 10; ++i) info.insert(info.end(), {0, 0, 255, 255});
  info.insert(info.end(), {3, 'T', 'o', 'p'});
  for (int c = 0; c < 3; ++c) {
    PutBig(info, 0, 2);
    info.insert(info.end(), rows * columns, fill);
  }
  if (info.size() % 2) info.push_back(0);
  std::vector<uint8_t> section;
  PutBig(section, uint32_t(info.size()), 4);
  section.insert(section.end(), info.begin(), info.end());
  PutBig(section, 0, 4);
  return section;
}

TEST_F(NativeFormatTest, LayerRectanglesAreBoundedAndUnknownKeysOpenAsNormal) {
  auto file = [](const LongRect& rect, uint32_t key) {
    NativeFileBytes f;
    f.layers = OneLayerSection(rect, key, 9);
    f.Filled(7);
    return f.Bytes();
  };
  // Unordered, or a side above 30,000: refused.
  for (const LongRect& rect : {LongRect{2, 0, 1, 2}, LongRect{0, 0, 2, 30001}, LongRect{-30001, 0, 1, 1}}) {
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(file(rect, 0x6E6F726D), read);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, kDamagedFileError);
  }
  // Hard light is no layer mode here: normal, after one alert 3070.
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(file({0, 0, 2, 2}, 0x684C6974 /* hLit */), read).raised);
  EXPECT_EQ(alerts_, std::vector<int16_t>{kUnknownBlendModeAlert});
  ASSERT_EQ(read->GetLayeredImage()->CountLayers(), 1);
  EXPECT_EQ(read->GetLayeredImage()->GetSheet(0)->options.blendMode, kBlendNormal);
  EXPECT_EQ(Rows(*read->GetLayeredImage()->GetSheet(0)->GetColorRef(2, kLivePlanes)), Samples(4, 9));
  // Any other answer stops the read silently.
  alerts_.clear();
  answer_ = 2;
  const CaughtFailure stopped = Open(file({0, 0, 2, 2}, 0x684C6974), read);
  EXPECT_TRUE(stopped.raised);
  EXPECT_EQ(stopped.error, 0);
}

TEST_F(NativeFormatTest, ThirtyChannelsOpenAsTwentyFourAfterOneAlert) {
  for (uint16_t compression : {0, 1}) {
    SCOPED_TRACE(compression);
    alerts_.clear();
    NativeFileBytes file;
    file.channels = 30;
    file.compression = compression;
    if (compression == 0) {
      file.Filled(5);
    } else {
      // The table counts the rows of all 30 planes, not only of those kept.
      for (int r = 0; r < 60; ++r) PutBig(file.data, 2, 2);
      for (int r = 0; r < 60; ++r) file.data.insert(file.data.end(), {0xFF, 5});
    }
    TImageDocument* read = nullptr;
    ASSERT_FALSE(Open(file.Bytes(), read).raised);
    EXPECT_EQ(read->GetStoredChannelCount(), 24);
    EXPECT_EQ(alerts_, std::vector<int16_t>{kTooManyChannelsAlert});
    EXPECT_EQ(Rows(*read->GetChannelRef(23)), Samples(4, 5));
  }
}

TEST_F(NativeFormatTest, ModesTheProgramDoesNotKeepStopAfterTheAlert) {
  for (uint16_t mode : {4, 7, 8, 9}) {
    alerts_.clear();
    NativeFileBytes file;
    file.mode = mode;
    file.channels = 4;
    file.Filled(0);
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(file.Bytes(), read);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, 0) << "mode " << mode;
    EXPECT_EQ(alerts_, std::vector<int16_t>{kModeNotSupportedAlert});
  }
}

TEST_F(NativeFormatTest, DamagedPackedRowsOpenAfterTheAlert) {
  NativeFileBytes file;
  file.channels = 1;
  file.mode = 1;
  file.compression = 1;
  // Row 0 is fine (two repeated bytes); row 1 asks for more than its count.
  PutBig(file.data, 2, 2);
  PutBig(file.data, 1, 2);
  file.data.insert(file.data.end(), {0xFF, 0x40, 0x05});
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(file.Bytes(), read).raised);
  EXPECT_EQ(alerts_, std::vector<int16_t>{kDamagedDataAlert});
  EXPECT_EQ(Rows(*read->GetChannelRef(0), {0, 0, 1, 2}), Samples(2, 0x40));
}

TEST_F(NativeFormatTest, VersionTwoKindsSevenAndNineAreMultiplyWithTransparency) {
  NativeFileBytes file;
  file.version = 2;
  file.channels = 4;  // the first layer's planes: colour and transparency
  std::vector<uint8_t> info;
  PutBig(info, 2, 2);
  for (uint16_t kind : {7, 9}) {
    PutBig(info, kind, 2);
    PutBig(info, 255, 2);
    PutBig(info, 7, 4);
    for (uint32_t v : {0u, 0u, 2u, 2u}) PutBig(info, v, 4);
    PutBig(info, 0, 4);
  }
  PutBig(file.layers, uint32_t(info.size()), 4);
  file.layers.insert(file.layers.end(), info.begin(), info.end());
  // Per layer: compression word, then the planes in slot order (colour,
  // transparency), 2 x 2 each. The compression word of the first layer is
  // the header's.
  for (int layer = 0; layer < 2; ++layer) {
    if (layer == 1) PutBig(file.data, 0, 2);
    for (uint8_t value : {10, 20, 30, 200}) file.data.insert(file.data.end(), 4, uint8_t(value + layer));
  }
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open(file.Bytes(), read);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(read->GetStoredChannelCount(), 3);
  const TLayeredImage& image = *read->GetLayeredImage();
  ASSERT_EQ(image.CountLayers(), 2);
  for (int16_t n = 0; n < 2; ++n) {
    const TSheet& layer = *image.GetSheet(n);
    EXPECT_EQ(layer.options.blendMode, kBlendMultiply);
    ASSERT_TRUE(layer.HasTransparency());
    EXPECT_EQ(Rows(*layer.GetTransparencyRef(kLivePlanes)), Samples(4, uint8_t(200 + n)));
    EXPECT_EQ(Rows(*layer.GetColorRef(1, kLivePlanes)), Samples(4, uint8_t(20 + n)));
  }
}

TEST_F(NativeFormatTest, AMultiPartFileContinuesInItsNextPart) {
  // 3 x 2 RGB, raw: four rows in the first file, the last two in part 1.
  NativeFileBytes first;
  first.signature = 0x38424D31;  // 8BM1
  first.columns = 3;
  first.data = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  std::vector<uint8_t> second;
  PutBig(second, 0x38424D32, 4);  // 8BM2
  PutBig(second, 1, 2);
  PutBig(second, 0, 4);
  PutBig(second, 1, 2);
  second.insert(second.end(), {5, 5, 5, 6, 6, 6});
  drive_.WriteHostFile("part1.kqd", std::string(second.begin(), second.end()));
  std::vector<int16_t> asked;
  const NextPartChooser chooser = NextPartChooserRoutine();
  const auto runAlert = FailureServices().runAlert;
  NextPartChooserRoutine() = [&](int16_t part, const CountedString&) {
    asked.push_back(part);
    return drive_.Path("part1.kqd");
  };
  FailureServices().runAlert = [this](int16_t id) {
    alerts_.push_back(id);
    return 1;
  };
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open(first.Bytes(), read);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(asked, std::vector<int16_t>{1});
  EXPECT_EQ(alerts_, std::vector<int16_t>{998});
  EXPECT_EQ(Rows(*read->GetChannelRef(1)), (Samples{3, 3, 3, 4, 4, 4}));
  EXPECT_EQ(Rows(*read->GetChannelRef(2)), (Samples{5, 5, 5, 6, 6, 6}));

  // A part that does not end on a row, or a cancelled choice.
  first.data.push_back(9);
  const CaughtFailure ragged = Open(first.Bytes(), read);
  EXPECT_TRUE(ragged.raised);
  EXPECT_EQ(ragged.error, kUnknownSignatureError);
  NextPartChooserRoutine() = [](int16_t, const CountedString&) { return std::string(); };
  first.data.pop_back();
  const CaughtFailure cancelled = Open(first.Bytes(), read);
  EXPECT_TRUE(cancelled.raised);
  EXPECT_EQ(cancelled.error, 0);
  NextPartChooserRoutine() = chooser;
  FailureServices().runAlert = runAlert;
}

// The rows of the merged image's first plane, raw or packed.
Samples FirstMergedPlane(const std::string& bytes, size_t at, uint32_t planes, uint32_t rows, uint32_t columns) {
  Samples out;
  const bool packed = BigAt(bytes, at, 2) == 1;
  at += 2;
  if (!packed) return Samples(bytes.begin() + long(at), bytes.begin() + long(at + rows * columns));
  std::vector<uint32_t> counts;
  for (uint32_t r = 0; r < planes * rows; ++r) counts.push_back(BigAt(bytes, at + 2 * r, 2));
  at += 2 * planes * rows;
  for (uint32_t r = 0; r < rows; ++r) {
    const size_t end = at + counts[r];
    while (at < end) {
      const int8_t header = int8_t(bytes[at++]);
      if (header >= 0) {
        out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + size_t(header) + 1));
        at += size_t(header) + 1;
      } else if (header != -128) {
        out.insert(out.end(), size_t(1 - header), uint8_t(bytes[at++]));
      }
    }
  }
  return out;
}

TEST_F(NativeFormatTest, WithoutTheCompositeALayeredFileShowsThePlaceholderCentredOnWhite) {
  BuiltResources resources;
  if (!resources.Loaded()) GTEST_SKIP() << "resources not built";
  CurrentPreferences().compositeOption = 0;
  TImageDocument* document = Document(60, 100, kModeRGB, 3, true);
  ASSERT_FALSE(CatchAnyFailure([&] { document->GetLayeredImage()->InsertLayer(0, Layer(document, 3, 0), 0); }).raised);
  const std::string bytes = Save(document, "placeholder.kqd");
  EXPECT_EQ(BigAt(bytes, 12, 2), 3u) << "no merged transparency without the composite";
  const size_t layers = LayerSectionAt(bytes);
  const Samples plane = FirstMergedPlane(bytes, layers + 4 + BigAt(bytes, layers, 4), 3, 60, 100);
  ASSERT_EQ(plane.size(), 6000u);
  auto at = [&](int v, int h) { return plane[size_t(v) * 100 + size_t(h)]; };
  // The 48 x 48 picture, a framed cross, from (6, 26) to (54, 74).
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(5, 26), 255);
  EXPECT_EQ(at(6, 26), 0);
  EXPECT_EQ(at(53, 73), 0);
  EXPECT_EQ(at(54, 74), 255);
  EXPECT_EQ(at(30, 50), 0) << "the cross passes the centre";
  EXPECT_EQ(at(10, 40), 255);
  EXPECT_EQ(std::count(plane.begin(), plane.end(), 0) + std::count(plane.begin(), plane.end(), 255), 6000);
}

TEST_F(NativeFormatTest, AnEmbeddedObjectsStreamHoldsANativeFile) {
  TImageDocument* document = Document(9, 7, kModeRGB, 3, true);
  ASSERT_FALSE(CatchAnyFailure([&] { document->GetLayeredImage()->InsertLayer(0, Layer(document, 8, 0), 0); }).raised);
  MemoryHandle handle = NewMemoryHandle(0);
  THandleStreamObject stream;
  stream.OpenOn(handle, 0);
  TNativeFormat writer(TNativeFormat::Kind::kProduct);
  ASSERT_FALSE(CatchAnyFailure([&] { writer.WriteToTarget(document, stream); }).raised);
  const std::string written(HandleData<const char>(handle), size_t(GetHandleLogicalSize(handle)));
  EXPECT_EQ(written, Save(document, "embedded.kqd")) << "the stream holds what a file would";
  stream.SetPosition(0);
  TImageDocument* read = NewDocument();
  TNativeFormat reader(TNativeFormat::Kind::kProduct);
  ASSERT_FALSE(CatchAnyFailure([&] { reader.ReadFromSource(read, stream); }).raised);
  ASSERT_EQ(read->GetLayeredImage()->CountLayers(), 1);
  EXPECT_EQ(PlaneRows(read->GetLayeredImage()->GetSheet(0)->GetColorRef(2, kLivePlanes)),
            PlaneRows(document->GetLayeredImage()->GetSheet(0)->GetColorRef(2, kLivePlanes)));
  DisposeMemoryHandle(handle);
}

// ---------------------------------------------------------------- file information and thumbnail

// The data of the first block with the id in a file's resource section;
// none when there is no such block.
std::optional<std::string> ResourceIn(const std::string& bytes, int16_t id) {
  const size_t table = BigAt(bytes, 26, 4);
  size_t at = 34 + table;
  const size_t end = at + BigAt(bytes, 30 + table, 4);
  while (at < end) {
    const size_t name = uint8_t(bytes[at + 6]);
    const size_t length_at = at + 7 + name + (name % 2 == 0 ? 1 : 0);
    const size_t length = BigAt(bytes, length_at, 4);
    if (int16_t(BigAt(bytes, at + 4, 2)) == id) return bytes.substr(length_at + 4, length);
    at = length_at + 4 + length + length % 2;
  }
  return std::nullopt;
}

TEST_F(NativeFormatTest, FileInformationAndThumbnailTravelWithTheDocument) {
  TImageDocument* document = Document(6, 4, kModeRGB, 3, false);
  auto info = std::make_unique<TFileInfo>();
  info->caption = std::vector<uint8_t>{'S', 'u', 'n', 's', 'e', 't'};
  info->objectName = CountedString("Beach");
  info->keywords = TFileInfo::TextList{CountedString("sea"), CountedString("sand")};
  info->urgency = 2;
  info->otherDatasets = {0x1C, 2, 116, 0, 1, 'c'};
  document->ExchangeFileInfo(std::move(info));
  // A 2 x 3 preview picture: rows of red, green, blue.
  DocumentPreview preview;
  preview.height = 2;
  preview.width = 3;
  for (int i = 0; i < 18; ++i) preview.rgb.push_back(uint8_t(10 * i + 1));
  document->SetPreview(preview);

  const std::string bytes = Save(document, "info.kqd");
  const std::optional<std::string> iptc = ResourceIn(bytes, 1028);
  ASSERT_TRUE(iptc.has_value());
  const std::vector<uint8_t> expected = FileInfoBytes(*document->FileInfo());
  EXPECT_EQ(*iptc, std::string(expected.begin(), expected.end()));
  const std::optional<std::string> thumbnail = ResourceIn(bytes, 1031);
  ASSERT_TRUE(thumbnail.has_value());
  // Width, height, row bytes, byte count, 24 bits, 1 plane, then rows of
  // blue, green, red padded to 4 bytes.
  ASSERT_EQ(thumbnail->size(), 20u + 24u);
  EXPECT_EQ(BigAt(*thumbnail, 0, 4), 3u);
  EXPECT_EQ(BigAt(*thumbnail, 4, 4), 2u);
  EXPECT_EQ(BigAt(*thumbnail, 8, 4), 12u);
  EXPECT_EQ(BigAt(*thumbnail, 12, 4), 24u);
  EXPECT_EQ(BigAt(*thumbnail, 16, 2), 24u);
  EXPECT_EQ(BigAt(*thumbnail, 18, 2), 1u);
  EXPECT_EQ(BigAt(*thumbnail, 20, 3), 0x150B01u) << "the first pixel, blue first";
  EXPECT_EQ(BigAt(*thumbnail, 29, 3), 0u) << "row padding";

  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(bytes, read).raised);
  EXPECT_TRUE(RecordsEqual(read->FileInfo(), document->FileInfo()));
  EXPECT_EQ(read->Preview().width, 3);
  EXPECT_EQ(read->Preview().height, 2);
  EXPECT_EQ(read->Preview().rgb, preview.rgb);

  // Without the preview option no thumbnail is written.
  SaveOptions options = document->GetSaveOptions();
  options[kPreviewSaveOption] = 0;
  document->SetSaveOptions(options);
  EXPECT_FALSE(ResourceIn(Save(document, "nothumb.kqd"), 1031).has_value());
}

TEST_F(NativeFormatTest, CaptionsOfOlderBlocksAndDamagedFileInformation) {
  auto block = [](int16_t id, const std::string& data) {
    return ResourceBlock(id, std::vector<uint8_t>(data.begin(), data.end()));
  };
  const std::string long_text(2500, 'x');
  const std::vector<uint8_t> iptc = {0x1C, 2, 105, 0, 3, 'a', 'b', 'c', 0x1C, 2, 90, 0, 20, 'c', 'u', 't'};
  const std::vector<uint8_t> badThumbnail = {0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 99, 0, 24, 0, 1};
  const struct {
    const char* what;
    std::vector<uint8_t> section;
    bool record;
    std::string caption;  // "-" for none
    std::string headline;
  } cases[] = {
      {"a counted caption", block(1008, "\x05" "hello"), true, "hello", ""},
      {"an empty counted caption makes a record without caption", block(1008, std::string(1, '\0')), true, "-", ""},
      {"raw characters replace the counted caption", Joined({block(1008, "\x02" "ab"), block(1020, "raw")}), true,
       "raw", ""},
      {"raw characters are cut to 2000", block(1020, long_text), true, std::string(2000, 'x'), ""},
      {"no raw characters, no record", block(1020, ""), false, "-", ""},
      {"the file information comes first", Joined({ResourceBlock(1028, iptc), block(1020, "raw")}), true, "-",
       "abc"},
      {"a bad thumbnail is passed over", ResourceBlock(1031, badThumbnail), false, "-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NativeFileBytes file;
    file.resources = c.section;
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(file.Filled(9).Bytes(), read);
    ASSERT_FALSE(caught.raised) << caught.error;
    ASSERT_EQ(read->FileInfo() != nullptr, c.record);
    EXPECT_TRUE(read->Preview().rgb.empty());
    if (!c.record) continue;
    const TFileInfo& info = *read->FileInfo();
    EXPECT_EQ(info.caption.has_value() ? std::string(info.caption->begin(), info.caption->end()) : "-", c.caption);
    EXPECT_EQ(info.headline, c.headline);
    EXPECT_TRUE(info.city.IsEmpty()) << "a dataset cut short is not read";
  }
}

TEST_F(NativeFormatTest, HalftoneScreensTravelByMode) {
  // A colour document writes its process screens (1013), a greyscale one its
  // single screen (1012); the other block is not written.
  TImageDocument* colour = Document(3, 3, kModeRGB, 3, false);
  TScreenSet& set = colour->PrintSettings().colorScreens;
  set.flags = {false, true};
  set.screens[2].shape = kCustomSpot;
  set.screens[2].customText = {'{', 'p', 'o', 'p', '}'};
  const std::string rgb = Save(colour, "screens.kqd");
  ASSERT_TRUE(ResourceIn(rgb, 1013).has_value());
  EXPECT_EQ(ResourceIn(rgb, 1013)->size(), 4u * 18 + 5);
  EXPECT_FALSE(ResourceIn(rgb, 1012).has_value());
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open(rgb, read).raised);
  EXPECT_EQ(read->PrintSettings().colorScreens, set);

  TImageDocument* grey = Document(3, 3, kModeGrayscale, 1, false);
  grey->PrintSettings().grayScreen.screen.angle = 30 << 16;
  const std::string bytes = Save(grey, "grey-screen.kqd");
  ASSERT_TRUE(ResourceIn(bytes, 1012).has_value());
  EXPECT_EQ(ResourceIn(bytes, 1012)->size(), 18u);
  EXPECT_FALSE(ResourceIn(bytes, 1013).has_value());
  ASSERT_FALSE(Open(bytes, read).raised);
  EXPECT_EQ(read->PrintSettings().grayScreen, grey->PrintSettings().grayScreen);

  // Duotone screens are read; a damaged screen block leaves the screens as
  // they were and the file opens.
  auto stored = [](const TScreenSet& screens) {
    return WrittenBytes([&](TStreamWriter& w) { screens.Write(w); });
  };
  TScreenSet duotone(false);
  duotone.screens[0].frequency = 99 << 16;
  std::vector<uint8_t> damaged = stored(duotone);
  damaged[6] = 0x7F;  // an angle far beyond 180 degrees
  NativeFileBytes file;
  file.resources = Joined({ResourceBlock(1014, stored(duotone)), ResourceBlock(1013, damaged)});
  ASSERT_FALSE(Open(file.Filled(9).Bytes(), read).raised);
  EXPECT_EQ(read->PrintSettings().duotoneScreens, duotone);
  EXPECT_EQ(read->PrintSettings().colorScreens, DocumentPrintSettings{}.colorScreens);
}

// ---------------------------------------------------------------- compositing

// A 1 x 4 RGB file: the layers over a merged image of 9s.
std::string LayeredFile(const std::vector<LayerBytes>& layers) {
  NativeFileBytes file;
  file.rows = 1;
  file.columns = 4;
  file.layers = LayerSection(layers);
  return file.Filled(9).Bytes();
}

TEST_F(NativeFormatTest, AColorLayerKeepsToItsTransparencyAndMaskAtEveryOpacity) {
  // A grey bottom layer under a red layer in Color mode that covers only
  // columns 2 and 3, by its transparency or by its mask.
  const LayerBytes grey{{0, 0, 1, 4}, 0x6E6F726D, 255, 0, {{0, Samples(4, 100)}, {1, Samples(4, 100)}, {2, Samples(4, 100)}}};
  const Samples covered{0, 0, 255, 255};
  struct Case {
    const char* name;
    uint8_t opacity;
    bool byMask;
  };
  for (const Case& c : {Case{"transparency, opacity 255", 255, false}, Case{"transparency, opacity 254", 254, false},
                        Case{"mask, opacity 255", 255, true}, Case{"mask, opacity 254", 254, true}}) {
    SCOPED_TRACE(c.name);
    LayerBytes red{{0, 0, 1, 4}, 0x636F6C72 /* colr */, c.opacity, 0, {}};
    red.channels = {{-1, c.byMask ? Samples(4, 255) : covered}, {0, Samples(4, 255)}, {1, Samples(4, 0)}, {2, Samples(4, 0)}};
    if (c.byMask) red.channels.push_back({-2, covered});
    TImageDocument* read = nullptr;
    const CaughtFailure caught = Open(LayeredFile({grey, red}), read);
    ASSERT_FALSE(caught.raised) << caught.error;
    ASSERT_EQ(read->GetLayeredImage()->GetSheet(1)->options.blendMode, kBlendColor);
    const Samples flat = Flattened(read);
    ASSERT_EQ(flat.size(), 12u);
    for (int column : {0, 1})
      for (int c : {0, 1, 2}) EXPECT_EQ(flat[size_t(4 * c + column)], 100) << "column " << column << " is not covered";
    for (int column : {2, 3}) EXPECT_GT(flat[size_t(column)], flat[size_t(4 + column)]) << "column " << column << " is red";
    // The merged image of a saved file is the same.
    const std::string bytes = Save(read, "colour.kqd");
    const size_t layers = LayerSectionAt(bytes);
    EXPECT_EQ(FirstMergedPlane(bytes, layers + 4 + BigAt(bytes, layers, 4), 3, 1, 4), Samples(flat.begin(), flat.begin() + 4));
  }
}

TEST_F(NativeFormatTest, AClippingFlagOnTheBottomLayerIsKeptButDoesNotHideIt) {
  // The bottom layer says it is clipped; a half-covering layer lies above.
  const LayerBytes bottom{{0, 0, 1, 4}, 0x6E6F726D, 255, 1, {{0, Samples(4, 100)}, {1, Samples(4, 100)}, {2, Samples(4, 100)}}};
  const LayerBytes top{{0, 0, 1, 4}, 0x6E6F726D, 255, 0,
                       {{-1, {0, 0, 255, 255}}, {0, Samples(4, 200)}, {1, Samples(4, 200)}, {2, Samples(4, 200)}}};
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open(LayeredFile({bottom, top}), read);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(read->GetLayeredImage()->GetLayerListFlag(0), 1) << "the flag is kept as read";
  const Samples expected{100, 100, 200, 200};
  const Samples flat = Flattened(read);
  EXPECT_EQ(Samples(flat.begin(), flat.begin() + 4), expected);
  // Saved and read again, the flag is still there and the merged image shows
  // the bottom layer.
  const std::string bytes = Save(read, "clipped.kqd");
  const size_t layers = LayerSectionAt(bytes);
  EXPECT_EQ(FirstMergedPlane(bytes, layers + 4 + BigAt(bytes, layers, 4), 3, 1, 4), expected);
  TImageDocument* again = nullptr;
  ASSERT_FALSE(Open(bytes, again).raised);
  EXPECT_EQ(again->GetLayeredImage()->GetLayerListFlag(0), 1);
}

}  // namespace
