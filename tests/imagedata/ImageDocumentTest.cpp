// The image document: limits and resolution, memory sizes, channel records
// and names through inserts, deletes and the quick mask, colour-only mode,
// the values of empty and painted channels per mode, invalidation of views
// and the selection.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "color/PaintColors.h"
#include "framework/views/View.h"
#include "imagedata/BlendMode.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/HSxDocument.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace {

// Drives documents through their public calls and compares stored planes, records, names and
// numbers with expected values. A test gets its documents from Document, which sets up an empty
// one, or from Image, which also allocates the planes; both leave the document in documents_ for
// TearDown to free. Views hang on a document through View. What a view shows and which calls reach
// it are steered by the callbacks in GetImageViewServices, one shared object that a test fills and
// TearDown resets. Many tests run a table of cases, with a fresh document per case where earlier
// state would disturb the result.
class ImageDocumentTest : public PlaneTest {
 protected:
  // The services are shared by the whole process, and tests fill them with lambdas that hold their
  // locals by reference. Putting back an empty set keeps a later test from calling into variables
  // that are gone.
  void TearDown() override {
    for (TImageDocument* document : documents_) document->Free();
    GetImageViewServices() = ImageViewServices{};
    PlaneTest::TearDown();
  }

  // Gives a document with no image set up yet, for tests that set the attributes themselves.
  // documents_ owns it from here on, so a test must not free it as well.
  TImageDocument* Document() {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    return document;
  }
  // A document with planes: its channels filled with their empty values.
  TImageDocument* Image(ImageMode mode, int16_t channels, int32_t height = 40, int32_t width = 50,
                        int16_t depth = 8) {
    // A failure here is recorded but does not stop the test, because a helper that returns a value
    // cannot use the ASSERT macros. The resolution has 16 fraction bits, so 72 << 16 stands for
    // 72.
    TImageDocument* document = Document();
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->InitializeImage(height, width, mode, depth, 72 << 16, channels, false);
                 }).raised);
    return document;
  }
  // A view of the document (the document frees it).
  static TView* View(TImageDocument* document) {
    auto* view = new TView;
    document->AddView(view);
    return view;
  }
  // The string starts out empty, so asking for a slot without a channel can be compared with an
  // empty CountedString.
  static CountedString Name(const TImageDocument& document, int16_t i) {
    CountedString name;
    document.GetChannelName(i, name);
    return name;
  }
  // Asks the free function for the mode's own name of a channel, with no document involved. This
  // is the yardstick for names that a document reports.
  static CountedString DefaultName(ImageMode mode, int16_t i) {
    CountedString name;
    GetChannelName(mode, i, name, 2);
    return name;
  }
  // Makes a plane of one value over the given bounds. Tests use it for extra channels, for
  // transparency and for selections alike.
  static PlaneRef Mask(const LongRect& bounds, uint8_t value) {
    PlaneRef plane = Plane(bounds);
    plane->FillAll(value);
    return plane;
  }

  std::vector<TImageDocument*> documents_;
};

TEST_F(ImageDocumentTest, LimitsOfSizeModeDepthAndChannels) {
  // height and width come in the order in which SetImageAttributes takes them; accepted says
  // whether the call must go through without raising.
  struct Case {
    int32_t height, width;
    ImageMode mode;
    int16_t depth, channels;
    bool accepted;
  };
  // Most rows stand next to a limit. 30000 is the longest side in the table and 30001 is refused;
  // 24 channels pass and 25 do not. With 16 bits, RGB and grayscale pass while CMYK, Lab and
  // multichannel are refused. A bitmap needs depth 1 and exactly one channel, and RGB or CMYK with
  // fewer channels than the mode has colours is refused.
  const Case cases[] = {
      {20000, 20000, kModeRGB, 8, 3, true},
      {30001, 10, kModeRGB, 8, 3, false},
      {10, 30001, kModeRGB, 8, 3, false},
      {0, 10, kModeGrayscale, 8, 1, false},
      {10, 10, kModeGrayscale, 8, 0, false},
      {10, 10, kModeGrayscale, 8, 24, true},
      {10, 10, kModeGrayscale, 8, 25, false},
      {10, 10, kModeGrayscale, 16, 1, true},
      {10, 10, kModeCMYK, 16, 4, false},
      {10, 10, kModeCMYK, 8, 3, false},
      {10, 10, kModeRGB, 8, 2, false},
      {10, 10, kModeRGB, 16, 3, true},
      {10, 10, kModeBitmap, 1, 1, true},
      {10, 10, kModeBitmap, 1, 2, false},
      {10, 10, kModeBitmap, 8, 1, false},
      {10, 10, kModeLab, 16, 3, false},
      {10, 10, kModeIndexed, 8, 1, true},
      {10, 10, kModeMultichannel, 16, 2, false},
      // More tiles than a plane's table holds at this page size: refused
      // here rather than after a dialog accepted it.
      {30000, 30000, kModeRGB, 8, 3, false},
  };
  // One document serves all cases, since each call sets the full group of attributes again.
  TImageDocument* document = Document();
  for (const Case& c : cases) {
    // The error number is the caller's own choice. A refusal must raise exactly this number, which
    // the check below confirms.
    const CaughtFailure caught = CatchAnyFailure(
        [&] { document->SetImageAttributes({c.height, c.width}, c.mode, c.depth, c.channels, -4242); });
    EXPECT_EQ(!caught.raised, c.accepted) << c.height << "x" << c.width << " mode " << c.mode;
    if (caught.raised) {
      EXPECT_EQ(caught.error, -4242);
    }
    // CheckLimits judges what the document holds now. It must be false after a refusal too, so
    // refused attributes stay in the document and are not rolled back to the accepted ones before
    // them.
    EXPECT_EQ(document->CheckLimits(), c.accepted);
  }
}

TEST_F(ImageDocumentTest, ResolutionIsKeptOnlyInsideItsRange) {
  struct Case {
    int32_t given, kept;
  };
  // The value the document holds beforehand. A resolution out of range leaves it in place and
  // raises nothing.
  const int32_t previous = 150 << 16;
  // In numbers with 16 fraction bits, 1 << 15 is 0.5 and falls below the range, and 10000 << 16
  // lies above it. 1 and 9999 are kept, and so is 0x10001, one step above 1, which shows that
  // fractions are not rounded away.
  for (const Case& c : {Case{1 << 15, previous}, Case{10000 << 16, previous}, Case{1 << 16, 1 << 16},
                        Case{9999 << 16, 9999 << 16}, Case{0x10001, 0x10001}}) {
    TImageDocument* document = Document();
    document->SetResolution(previous);
    ASSERT_FALSE(CatchAnyFailure([&] { document->InitializeImage(8, 8, kModeGrayscale, 8, c.given, 1, false); })
                     .raised);
    EXPECT_EQ(document->Resolution(), c.kept) << c.given;
  }
}

TEST_F(ImageDocumentTest, MemorySizes) {
  struct Case {
    int32_t height, width;
    ImageMode mode;
    int16_t depth;
    uint32_t bytes;
  };
  TImageDocument* document = Document();
  // The size follows from mode, depth and bounds; no planes exist here. 30000 x 30000 x 3 is
  // 2,700,000,000, more than a signed 32-bit number holds, and is reported as 0xFFFFFFFF. Bitmap
  // rows are rounded up to whole bytes: 9 pixels take 2 bytes, times 3 rows makes 6. Grayscale at
  // 16 bits takes 10 x 10 x 2 = 200, and multichannel counts as a single channel here.
  for (const Case& c : {Case{30000, 30000, kModeRGB, 8, 0xFFFFFFFFu}, Case{3, 9, kModeBitmap, 1, 6},
                        Case{100, 100, kModeRGB, 8, 30000}, Case{10, 10, kModeGrayscale, 16, 200},
                        Case{10, 10, kModeCMYK, 8, 400}, Case{10, 10, kModeMultichannel, 8, 100}}) {
    document->SetMode(c.mode);
    document->SetDepth(c.depth);
    document->SetBounds({0, 0, c.height, c.width});
    EXPECT_EQ(document->GetMemorySize(), c.bytes) << c.height << "x" << c.width;
  }

  // The planes' data: two tiles written of a 3-channel image.
  TImageDocument* image = Image(kModeRGB, 3, 256, 128);
  // Freshly filled planes hold one value throughout and take no pixel memory. Pages are counted
  // once a tile gets data of its own.
  EXPECT_EQ(image->PixelMemoryUsed(), 0);
  // The two fills go to different planes and each stays within one tile, so exactly two pages are
  // in use afterwards. Channel 1 stays uniform and adds nothing.
  image->GetChannelRef(0)->FillRect({0, 0, 10, 10}, 7);
  image->GetChannelRef(2)->FillRect({200, 0, 210, 10}, 7);
  EXPECT_EQ(image->PixelMemoryUsed(), 2 * VMPageSize());
}

TEST_F(ImageDocumentTest, DeletingAChannelRenumbersDefaultNamesAndKeepsCustomOnes) {
  TImageDocument* document = Image(kModeRGB, 3);
  // This record goes to channel 5 alone; channels 3 and 4 get the default record, whose name is
  // empty.
  ChannelInfo custom = ChannelDefaultRecord();
  custom.SetName(CountedString("Mine"));
  for (int16_t i = 3; i < 6; ++i)
    ASSERT_FALSE(CatchAnyFailure([&] {
                   document->InsertChannel(i, Mask(document->BoundsRef(), 0),
                                           i == 5 ? custom : ChannelDefaultRecord());
                 }).raised);
  ASSERT_EQ(document->GetStoredChannelCount(), 6);
  EXPECT_EQ(Name(*document, 3), DefaultName(kModeRGB, 3));
  EXPECT_EQ(Name(*document, 4), DefaultName(kModeRGB, 4));
  EXPECT_EQ(Name(*document, 5), CountedString("Mine"));
  EXPECT_EQ(Name(*document, 0), DefaultName(kModeRGB, 0));

  // Holding the plane of channel 4 lets the test follow it by identity. After channel 3 is
  // deleted, the same plane must be found at index 3.
  const PlaneRef second = document->GetChannelRef(4);
  document->DeleteChannel(3);
  EXPECT_EQ(document->GetStoredChannelCount(), 5);
  EXPECT_EQ(document->GetChannelRef(3).Get(), second.Get());
  EXPECT_EQ(Name(*document, 3), DefaultName(kModeRGB, 3));
  // The stored name is still empty although a name is reported. Default names are worked out from
  // the index when asked for, so a delete moves records without rewriting them, and a custom name
  // simply travels with its record.
  EXPECT_TRUE(document->GetChannelInfo(3)->name.IsEmpty());
  EXPECT_EQ(Name(*document, 4), CountedString("Mine"));
  // The last slot is vacated when the channels move down: it has no plane and reports an empty
  // name.
  EXPECT_FALSE(document->GetChannelRef(5));
  EXPECT_EQ(Name(*document, 5), CountedString());
}

TEST_F(ImageDocumentTest, AFullDocumentRefusesAnotherChannelAndTheQuickMask) {
  // 24 channels is the most a document accepts, so each of the calls below has no slot to work
  // with.
  TImageDocument* document = Image(kModeGrayscale, 24, 8, 8);
  PlaneRef transparency = Mask(document->BoundsRef(), 9);
  // The transparency has a slot of its own outside the 24 channels. It is set here so that a shift
  // by a refused insert would show.
  document->SetChannelRef(kTransparencySlot, transparency);
  const PlaneRef last = document->GetChannelRef(23);
  EXPECT_FAILURE(-50, document->InsertChannel(24, Mask(document->BoundsRef(), 0), ChannelDefaultRecord()));
  // An insert in the middle would have to move the channels above it up by one. It must be refused
  // before the first of them moves, which the identity checks on channel 23 and the transparency
  // confirm.
  EXPECT_FAILURE(-50, document->InsertChannel(3, Mask(document->BoundsRef(), 0), ChannelDefaultRecord()));
  // The quick mask is stored as one more channel, so the same limit holds for it.
  EXPECT_FAILURE(-50, document->EnterQuickMask(Mask(document->BoundsRef(), 0), QuickMaskDefaultRecord(), 1));
  EXPECT_FALSE(document->QuickMaskOn());
  EXPECT_EQ(document->GetStoredChannelCount(), 24);
  EXPECT_EQ(document->GetChannelRef(23).Get(), last.Get());
  EXPECT_EQ(document->GetChannelRef(kTransparencySlot).Get(), transparency.Get());
  EXPECT_FALSE(document->CanAddChannel());
}

TEST_F(ImageDocumentTest, QuickMaskOnAndOffRestoresTheChannels) {
  TImageDocument* document = Image(kModeRGB, 4);
  ChannelInfo extra = ChannelDefaultRecord();
  extra.SetName(CountedString("Keep"));
  extra.opacity = 70;
  document->SetChannelInfo(3, extra);
  TView* view = View(document);
  // 0x0F has the bits of channels 0 to 3 set, that is, everything the image holds before the quick
  // mask comes in.
  std::map<TView*, ChannelMaskBits> visible{{view, 0x0F}};
  std::vector<int16_t> inserted, deleted;
  ImageViewServices& services = GetImageViewServices();
  // The callbacks play the view's part: the mask is kept in a map, and each notice of an insert or
  // delete is logged with its index.
  services.visibleMask = [&](TView* v) { return visible[v]; };
  services.setVisibleMask = [&](TView* v, ChannelMaskBits mask) { visible[v] = mask; };
  services.channelInserted = [&](TView*, int16_t index) { inserted.push_back(index); };
  services.channelDeleted = [&](TView*, int16_t index) { deleted.push_back(index); };
  // A copy of all slot records, used ones and free ones, for the comparison after the quick mask
  // is left.
  std::array<ChannelInfo, kChannelSlotCount> before;
  for (int16_t i = 0; i < kChannelSlotCount; ++i) before[size_t(i)] = *document->GetChannelInfo(i);

  ChannelInfo mask = QuickMaskDefaultRecord();
  // The kind in the record and the kind passed to EnterQuickMask are different values on purpose:
  // 0 must come back from ChannelKind and 1 from QuickMaskKind, so mixing them up would show.
  mask.kind = 0;
  document->EnterQuickMask(Mask(document->BoundsRef(), 255), mask, 1);
  EXPECT_TRUE(document->QuickMaskOn());
  EXPECT_EQ(document->QuickMaskKind(), 1);
  EXPECT_EQ(document->GetStoredChannelCount(), 5);
  // The mask goes behind the four existing channels, at index 4.
  EXPECT_EQ(document->QuickMaskChannelIndex(), 4);
  EXPECT_EQ(document->ChannelKind(4), 0);
  EXPECT_EQ(inserted, std::vector<int16_t>{4});
  // Bit 4 is not set for the view, so entering the quick mask by itself leaves the visible
  // channels as they were.
  EXPECT_EQ(visible[view], 0x0Fu);

  document->ExitQuickMask();
  EXPECT_FALSE(document->QuickMaskOn());
  EXPECT_EQ(document->GetStoredChannelCount(), 4);
  EXPECT_EQ(deleted, std::vector<int16_t>{4});
  EXPECT_FALSE(document->GetChannelRef(4));
  // Comparing all slots catches a record left behind in the vacated slot 4 as well as damage to
  // the custom name and opacity in slot 3.
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    EXPECT_TRUE(*document->GetChannelInfo(i) == before[size_t(i)]) << "record " << i;
}

TEST_F(ImageDocumentTest, ColourOnlyModeHidesAllButTheColourChannels) {
  TImageDocument* document = Image(kModeRGB, 5);
  document->SetChannelRef(kTransparencySlot, Mask(document->BoundsRef(), 255));
  // The result matches the state before the call: false here, and true from ClearColorOnly further
  // down. A caller can use it to put the earlier state back.
  EXPECT_FALSE(document->SetColorOnly());
  EXPECT_TRUE(document->IsColorOnly());
  // The planes are hidden, not removed: lookups of the transparency and of channel 3 come back
  // empty, while colour channel 2 is still found.
  EXPECT_FALSE(document->GetChannelRef(kTransparencySlot));
  EXPECT_FALSE(document->GetChannelRef(3));
  EXPECT_TRUE(document->GetChannelRef(2));
  // Two ways of counting: with 2 the hidden channels are left out and the result is 3; with 0 all
  // 5 stored ones count, whatever the mode.
  EXPECT_EQ(document->CountChannels(2), 3);
  EXPECT_EQ(document->CountChannels(0), 5);
  ChannelPlanes target;
  document->GetTargetChannelRefs(target);
  // The target set holds the transparency even though GetChannelRef just hid it. Code that walks
  // the target planes must be ready for that slot.
  EXPECT_EQ(ChannelPlanesMask(target), FirstChannelsMask(3) | ChannelMask(kTransparencySlot));
  EXPECT_TRUE(document->ClearColorOnly());
  EXPECT_TRUE(document->GetChannelRef(3));
  EXPECT_EQ(document->CountChannels(2), 5);
}

TEST_F(ImageDocumentTest, NearestTableColourTakesTheFirstOfEqualDistances) {
  TImageDocument* document = Image(kModeIndexed, 1);
  auto& table = document->ColorTable();
  table.fill(0);
  // The table holds 256 reds, then 256 greens, then 256 blues, so entry 7 lies at positions 7, 263
  // and 519.
  auto set = [&](int index, uint8_t r, uint8_t g, uint8_t b) {
    table[size_t(index)] = r;
    table[size_t(256 + index)] = g;
    table[size_t(512 + index)] = b;
  };
  set(9, 255, 255, 255);
  set(4, 255, 255, 255);
  set(7, 200, 10, 10);
  // Entries 4 and 9 are both white, and 9 was written first; the lower index wins, not the order
  // of writing.
  EXPECT_EQ(document->NearestTableColor(255, 255, 255), 4);
  // Entry 7 is (200, 10, 10), off by 10 in each component, while the black entries are off by 190
  // in red alone.
  EXPECT_EQ(document->NearestTableColor(190, 20, 0), 7);
  EXPECT_EQ(document->NearestTableColor(0, 0, 0), 0);
  // The background of an indexed image is an index, not a level: the entry nearest to white, here
  // 4.
  EXPECT_EQ(document->ChannelBackgroundValue(0, 0), 4);
}

TEST_F(ImageDocumentTest, BackgroundAndEmptyValuesPerMode) {
  struct Case {
    ImageMode mode;
    int16_t channels;
    BlendMode blend;
    int16_t channel;
    uint8_t value;
  };
  // The blend mode is given as a plain number. With 0 the colour channels take the value of white,
  // which is 255 for CMYK as well. 2 and 8 give 0, and 17 to 19 give the middle value 128. The a
  // and b channels of Lab stay at 128 for each mode listed, since that is neutral for them. A
  // bitmap and an extra channel with a default record give 0.
  const Case cases[] = {
      {kModeGrayscale, 1, 0, 25, 0},     {kModeGrayscale, 1, 0, 1, 255},  {kModeBitmap, 1, 0, 0, 0},
      {kModeGrayscale, 1, 0, 0, 255},    {kModeGrayscale, 1, 7, 0, 255},  {kModeGrayscale, 1, 2, 0, 0},
      {kModeRGB, 3, 17, 1, 128},         {kModeRGB, 3, 8, 2, 0},          {kModeCMYK, 4, 0, 3, 255},
      {kModeCMYK, 4, 2, 0, 0},           {kModeCMYK, 4, 18, 0, 128},      {kModeLab, 3, 0, 0, 255},
      {kModeLab, 3, 0, 2, 128},          {kModeLab, 3, 8, 0, 0},          {kModeLab, 3, 8, 1, 128},
      {kModeLab, 3, 19, 0, 128},         {kModeMultichannel, 2, 0, 1, 0}, {kModeRGB, 4, 0, 3, 0},
  };
  for (const Case& c : cases) {
    // A bitmap is accepted at depth 1 alone, so the depth follows the mode.
    TImageDocument* document = Image(c.mode, c.channels, 8, 8, c.mode == kModeBitmap ? 1 : 8);
    EXPECT_EQ(document->ChannelBackgroundValue(c.blend, c.channel), c.value)
        << "mode " << c.mode << " blend " << c.blend << " channel " << c.channel;
  }
  // CMYK without a neutral colour: the level of no ink in the document's range.
  TImageDocument* cmyk = Image(kModeCMYK, 4, 8, 8);
  cmyk->GrayRange() = {20, 230};
  EXPECT_EQ(cmyk->ChannelBackgroundValue(0, 1), 230);

  TImageDocument* rgb = Image(kModeRGB, 4, 8, 8);
  ChannelInfo selected = ChannelDefaultRecord();
  // Kind 0 turns the background of an extra channel from 0, as in the table's last row, to 255.
  // Its empty value is 0 all the same, so the two questions must not be swapped for one another.
  selected.kind = 0;
  rgb->SetChannelInfo(3, selected);
  EXPECT_EQ(rgb->ChannelBackgroundValue(0, 3), 255);
  EXPECT_EQ(rgb->ChannelEmptyValue(true, 3), 0);
  EXPECT_EQ(rgb->ChannelEmptyValue(true, 0), 255);
  EXPECT_EQ(rgb->ChannelEmptyValue(true, kTransparencySlot), 255);
  EXPECT_EQ(rgb->ChannelEmptyValue(true, 4), 0);  // the layer-mask slot
  EXPECT_EQ(rgb->ChannelEmptyValue(false, 0), 255);
  // New channels start at their empty value.
  EXPECT_TRUE(rgb->GetChannelRef(0)->IsUniform(255, true));
}

TEST_F(ImageDocumentTest, PaintColoursInEveryMode) {
  // The choice of store and the stored colours are shared with other tests, so the old choice is
  // kept here and put back at the end.
  const bool grayStore = UsesGrayStore();
  SetUseGrayStore(false);
  const TColorValue colour = TColorValue::RGB8(200, 100, 50);
  StoreColorValue(true, colour);
  StoreGrayValue(true, TColorValue::GrayLevel(77));
  const TColorValue gray = GetPaintColorFromGrayStore(true);
  const uint8_t level = colour.GetGrayLevel();
  // The expected grey is read back through the store instead of being taken as 77, so the table
  // does not depend on how the store converts a level.
  const uint8_t fromGrayStore = gray.GetGrayLevel();
  const ChannelMaskBits rgb = FirstChannelsMask(3);
  struct Case {
    ImageMode mode;
    int16_t channels;
    ChannelMaskBits mask;
    int16_t channel;
    int value;
  };
  // The third column is the set of targeted channels, the fourth the channel asked about. Colour
  // channels of RGB take the matching component of the colour. Extra channels, multichannel and
  // CMYK rows draw on the grey store instead. A bitmap turns a level of 128 or more into 0 and a
  // darker one into 255.
  const Case cases[] = {
      {kModeBitmap, 1, 1, 0, level >= 128 ? 0 : 255},
      {kModeGrayscale, 2, 1, 0, level},
      {kModeGrayscale, 2, 2, 1, fromGrayStore},
      {kModeDuotone, 1, 1, 0, level},
      {kModeRGB, 3, rgb, 0, 200},
      {kModeRGB, 3, rgb, 1, 100},
      {kModeRGB, 3, ChannelMask(1) | ChannelMask(2), 2, 50},
      {kModeRGB, 3, ChannelMask(1), 1, 100},  // already an RGB colour
      {kModeRGB, 3, 0, 0, 200},
      {kModeRGB, 4, ChannelMask(3), 3, fromGrayStore},
      {kModeCMYK, 4, FirstChannelsMask(4), 0, fromGrayStore},
      {kModeMultichannel, 2, 1, 0, fromGrayStore},
      {kModeLab, 3, ChannelMask(0), 0, LuminanceOfRGB(200, 100, 50)},
  };
  for (const Case& c : cases) {
    TImageDocument* document = Image(c.mode, c.channels, 8, 8, c.mode == kModeBitmap ? 1 : 8);
    EXPECT_EQ(document->ColorToChannelValue(true, c.mask, c.channel, false), c.value)
        << "mode " << c.mode << " channel " << c.channel;
  }
  // A colour from another space, with one or no colour channel targeted:
  // its luminance, or its grey level.
  TColorValue hsb;
  hsb.SetHSB8(20, 200, 180);
  StoreColorValue(true, hsb);
  const Levels8 hsbRgb = hsb.GetRGB8();
  TImageDocument* rgbImage = Image(kModeRGB, 3, 8, 8);
  // An RGB colour gave its own component for a single target, but this colour is held as HSB: one
  // target gives the luminance and no target the grey level. With all three targeted it is split
  // into RGB components.
  EXPECT_EQ(rgbImage->ColorToChannelValue(true, ChannelMask(2), 2, false), LuminanceOfRGB(hsbRgb.r, hsbRgb.g, hsbRgb.b));
  EXPECT_EQ(rgbImage->ColorToChannelValue(true, 0, 1, false), hsb.GetGrayLevel());
  EXPECT_EQ(rgbImage->ColorToChannelValue(true, rgb, 1, false), hsbRgb.g);
  // The HSB colour is replaced so that the indexed case below can look for an exact match of (200,
  // 100, 50).
  StoreColorValue(true, colour);
  // Indexed: the nearest entry of the colour table.
  TImageDocument* indexed = Image(kModeIndexed, 1, 8, 8);
  indexed->ColorTable().fill(0);
  indexed->ColorTable()[3] = 200;
  indexed->ColorTable()[256 + 3] = 100;
  indexed->ColorTable()[512 + 3] = 50;
  EXPECT_EQ(indexed->ColorToChannelValue(true, 1, 0, false), 3);
  // Lab with all three channels: white is full lightness and neutral a, b.
  StoreColorValue(true, TColorValue::RGB8(255, 255, 255));
  TImageDocument* lab = Image(kModeLab, 3, 8, 8);
  EXPECT_EQ(lab->ColorToChannelValue(true, rgb, 0, false), 255);
  EXPECT_EQ(lab->ColorToChannelValue(true, rgb, 1, false), 128);
  EXPECT_EQ(lab->ColorToChannelValue(true, rgb, 2, false), 128);
  ResetPaintColors(false);
  SetUseGrayStore(grayStore);
}

TEST_F(ImageDocumentTest, InvalidationReachesTheViewsThatShowTheChannels) {
  TImageDocument* document = Image(kModeRGB, 4, 100, 100);
  TView* colour = View(document);
  TView* extra = View(document);
  TView* excepted = View(document);
  // colour shows the three colour channels, extra shows channel 3 alone, and excepted shows all
  // four.
  std::map<TView*, ChannelMaskBits> shows{{colour, FirstChannelsMask(3)}, {extra, ChannelMask(3)},
                                          {excepted, FirstChannelsMask(4)}};
  std::map<TView*, std::vector<LongRect>> invalidated;
  ImageViewServices& services = GetImageViewServices();
  services.showsAnyOf = [&](TView* view, ChannelMaskBits mask) { return (shows[view] & mask) != 0; };
  services.invalidateRect = [&](TView* view, const LongRect& rect) { invalidated[view].push_back(rect); };

  // The rectangle reaches past the image at the top and right and must arrive clipped: (-10, 90,
  // 20, 120) becomes (0, 90, 20, 100). excepted shows channel 3 too, but as the named exception it
  // gets nothing.
  document->InvalidateChannels(ChannelMask(3), {-10, 90, 20, 120}, excepted);
  EXPECT_TRUE(invalidated[colour].empty());
  EXPECT_EQ(invalidated[extra], (std::vector<LongRect>{{0, 90, 20, 100}}));
  EXPECT_TRUE(invalidated[excepted].empty());

  invalidated.clear();
  document->InvalidateChannelsInRect(ChannelMask(1), {5, 5, 6, 6});
  EXPECT_EQ(invalidated[colour], (std::vector<LongRect>{{5, 5, 6, 6}}));
  EXPECT_EQ(invalidated[excepted], (std::vector<LongRect>{{5, 5, 6, 6}}));
  EXPECT_TRUE(invalidated[extra].empty());

  // Looking up a view with [] leaves an empty entry in the map. Without this clear the check on
  // the whole map below would fail.
  invalidated.clear();
  // Clipping leaves nothing of this rectangle, so no view is called, not even with an empty one.
  document->InvalidateChannelsInRect(FirstChannelsMask(4), {200, 200, 300, 300});
  EXPECT_TRUE(invalidated.empty());
}

TEST_F(ImageDocumentTest, SelectionAreaAndCoverage) {
  TImageDocument* document = Image(kModeGrayscale, 1, 100, 100);
  // The outputs start with misleading values, so the checks prove that the call overwrites them.
  LongRect rect{1, 2, 3, 4};
  PlaneRef plane = Mask({0, 0, 1, 1}, 1);
  bool isFull = false;
  // No selection means the whole image: the rectangle is empty, the plane is null and isFull is
  // true. Callers have to look at isFull before they take the empty rectangle for no area.
  document->GetSelectionArea(rect, plane, isFull);
  EXPECT_TRUE(rect == LongRect{});
  EXPECT_FALSE(plane);
  EXPECT_TRUE(isFull);
  EXPECT_FALSE(document->HasSelection());
  EXPECT_FALSE(document->SelectionIsEmpty());

  // The selection reaches 10 pixels beyond the image on each side. It counts as covering all, and
  // its clipped area is the image itself.
  PlaneRef selection = NewSingleBlockPlane({-10, -10, 110, 110}, 8, 255);
  document->SetSelection(selection);
  EXPECT_TRUE(document->HasSelection());
  EXPECT_TRUE(document->SelectionCoversAll());
  document->GetSelectionAreaClipped(rect, plane, isFull);
  EXPECT_EQ(rect, (LongRect{0, 0, 100, 100}));
  EXPECT_TRUE(isFull);

  // A plane of zeros is a selection that selects nothing. SelectionIsEmpty is true for it, whereas
  // it was false when there was no selection at all.
  document->SetSelection(Mask({10, 10, 20, 20}, 0));
  EXPECT_FALSE(document->SelectionCoversAll());
  EXPECT_TRUE(document->SelectionIsEmpty());
  document->OffsetSelection({5, 5});
  document->GetSelectionArea(rect, plane, isFull);
  EXPECT_EQ(rect, (LongRect{15, 15, 25, 25}));

  // The outline is brought up to date by this call. It refers to the very plane of the selection,
  // not to a copy, and while an outline exists the document asks for idle time at 6.
  document->UpdateSelectionOutline();
  PlaneRef outlined;
  LongRect outlinedRect, clipped;
  document->GetOutlinedSelection(outlined, outlinedRect, clipped, isFull);
  EXPECT_EQ(outlined.Get(), plane.Get());
  EXPECT_EQ(document->IdleFrequency(), 6);
  EXPECT_TRUE(document->OutlinedSelectionIsEmpty());
  document->DropSelection();
  // The outline is updated again after the drop; with nothing left to outline, the idle frequency
  // goes to INT32_MAX.
  document->UpdateSelectionOutline();
  EXPECT_EQ(document->IdleFrequency(), INT32_MAX);
  EXPECT_FALSE(document->HasSelection());
}

TEST(MailAttachmentTest, TheNativeTypeGetsItsExtension) {
  // The extension is added for the native type when the name has none. One that is there already
  // counts in lower case too, and other types keep their names. In the last case the dot belongs
  // to a folder, so the file still gets its extension.
  EXPECT_EQ(MailAttachmentName(CountedString("Untitled-1"), FourCC("8BTG")), CountedString("Untitled-1.KQD"));
  EXPECT_EQ(MailAttachmentName(CountedString("photo.kqd"), FourCC("8BTG")), CountedString("photo.kqd"));
  EXPECT_EQ(MailAttachmentName(CountedString("Untitled-1"), FourCC("JPEG")), CountedString("Untitled-1"));
  EXPECT_EQ(MailAttachmentName(CountedString("C:\\my.pics\\cat"), FourCC("8BTG")),
            CountedString("C:\\my.pics\\cat.KQD"));
}

TEST_F(ImageDocumentTest, HsbAndHslDocumentsBecomeRgbAndEveryDocumentLeavesTheQuickMask) {
  struct Case {
    ImageMode mode;
    std::array<uint8_t, 3> before, after;
    ImageMode modeAfter;
  };
  // With hue and saturation 0 the result is a plain grey, which makes the expected values easy to
  // see: brightness 200 gives 200 in each channel, and lightness 255 gives white. The RGB row must
  // come through unchanged.
  for (const Case& c : {Case{kModeHSB, {0, 0, 200}, {200, 200, 200}, kModeRGB},
                        Case{kModeHSL, {0, 0, 255}, {255, 255, 255}, kModeRGB},
                        Case{kModeRGB, {10, 20, 30}, {10, 20, 30}, kModeRGB}}) {
    SCOPED_TRACE(int(c.mode));
    TImageDocument* document = Image(kModeRGB, 3, 1, 1);
    for (int16_t i = 0; i < 3; ++i) document->GetChannelRef(i)->FillAll(c.before[size_t(i)]);
    // The planes are filled while the image is RGB and are then declared to be in the other mode,
    // so their bytes are read as hue, saturation and the third component.
    document->SetMode(c.mode);
    // Set for the RGB document as well, since the quick mask has to go even where no pixel is
    // converted.
    document->SetQuickMask(true, 0);
    ConvertHSxDocumentToRGB(*document);
    EXPECT_EQ(document->Mode(), c.modeAfter);
    EXPECT_FALSE(document->QuickMaskOn());
    for (int16_t i = 0; i < 3; ++i) {
      uint8_t value = 0;
      CopyPlaneRowsOut(*document->GetChannelRef(i), LongRect{0, 0, 1, 1}, &value, 1);
      EXPECT_EQ(value, c.after[size_t(i)]) << "channel " << i;
    }
  }
}

}  // namespace
