// The program's clip: built from what a view would copy, rendered for other
// programs within the size limit (over white where it is transparent), read
// back from what other programs put on the clipboard; and the Edit commands
// that put it there and paste it, each undone exactly.
#include <gtest/gtest.h>

#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "formats/clipboard/ClipboardExportView.h"
#include "formats/clipboard/ClipboardRendering.h"
#include "formats/clipboard/DesktopPictures.h"
#include "formats/clipboard/ScrapHandler.h"
#include "formats/pict/PICTWriter.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/views/WindowServices.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/OleClipboard.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/ClipboardTransfer.h"
#include "appframe/TransferDataObject.h"
#include "appframe/WindowAndDialogServices.h"
#include "tests/color/StreamBytes.h"
#include "tests/imagedata/DocumentDigest.h"
#include "toolbox/EngineServices.h"

namespace {

// Fixture that gives each test an empty clipboard with the program's clipboard services installed,
// and undoes all of it afterwards. The helpers build sources and clips. Rectangles are {top, left,
// bottom, right} and sizes and pixel positions go row first, so {10, 12, 20, 25} is 10 high and 13
// wide.
class ClipboardExchangeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetClipboard();
    // Both service tables are copied before the Install calls below, so that TearDown puts back
    // what was there before this test and not what it installed.
    savedExports_ = GetClipboardExportServices();
    savedServices_ = GetClipboardServices();
    InstallClipboardExchange();
    InstallClipboardTransfer();
  }
  void TearDown() override {
    // The program's own clip goes first, then the OLE object, then whatever is left on the
    // clipboard, so the next test does not start with this one's clip.
    GetClipboardHandler().SetClipboardView(kDropClipboardView);
    OleSetClipboard(nullptr);
    ResetClipboard();
    // Some tests hook this property to lower the clip size limit. Left in place, the hook would
    // carry that limit into later tests.
    GetEngineServiceHooks().getProperty = nullptr;
    // A test may install lambdas here that capture its locals by reference. Resetting the record
    // drops them once those locals are gone.
    GetClipboardCommandServices() = ClipboardCommandServices{};
    PasteInPlaceFlag() = false;
    // The last clip's mask lives in the pages this test's memory holds.
    ReleaseLastClipMask();
    if (TScrapHandler* handler = GetScrapHandler()) handler->Free();
    GetWindowServices().makeClipboardView = nullptr;
    // The saved tables go back only after the clip and the scrap handler have been released, and
    // before the base class takes down its own state.
    GetClipboardExportServices() = savedExports_;
    GetClipboardServices() = savedServices_;
    CommandTest::TearDown();
  }
  ClipboardExportServices savedExports_;
  ClipboardServices savedServices_;
  // A document of one layer of noise, opaque only over the rectangle.
  TImageDocument* LayerOver(const LongRect& opaque, int32_t size = 40) {
    TImageDocument* document = Layers({255}, size);
    const PlaneRef& t = document->GetLayeredImage()->GetSheet(0)->GetTransparencyRef(kLivePlanes);
    t->FillAll(0);
    // An empty rectangle skips the fill and leaves the layer fully transparent, which is how a
    // test gets a document with nothing to copy.
    if (!opaque.IsEmpty()) t->FillRect(opaque, 255);
    return document;
  }
  // The clip of the view made the clipboard's.
  TClipboardExportView* MakeCurrent(TView* view) {
    TClipboardExportView* clip = nullptr;
    // A value-returning helper cannot use ASSERT, so a failure is recorded here and null is
    // returned for the caller to check.
    EXPECT_FALSE(CatchAnyFailure([&] { clip = NewClipboardExportView(BuildClipDocument(view)); }).raised);
    if (clip == nullptr) return nullptr;
    // Setting a view keeps the earlier one for a command's undo; there is none here.
    GetClipboardHandler().SetClipboardView(kDropClipboardView);
    GetClipboardHandler().SetClipboardView(clip);
    return clip;
  }
  static LongPoint SizeOf(const TImageDocument& document) {
    const LongRect& b = document.BoundsRef();
    return {b.bottom - b.top, b.right - b.left};
  }
  static void Select(TImageDocument* document, const LongRect& rect, uint8_t value = 255) {
    // The plane covers just the rectangle. A value below 255 gives a soft selection, as 128 does
    // in the cut test.
    PlaneRef plane = NewTiledPlane(rect, 8);
    plane->FillAll(value);
    document->SetSelection(plane);
  }
  // The float the last paste left, its rectangle.
  static LongRect FloatRect(TImageDocument* document) {
    const TFloatImage* f = document->GetFloat();
    // Without a float this gives an empty rectangle, so a comparison with the expected place fails
    // cleanly and no null pointer is read.
    return f != nullptr ? f->Bounds() : LongRect{};
  }
};

TEST_F(ClipboardExchangeTest, TheClipIsTheObjectsBoxAndNothingMakesNoClip) {
  TImageDocument* document = LayerOver({10, 12, 20, 25});
  TImageDocument* clip = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { clip = BuildClipDocument(ViewOf(document)); }).raised);
  // The opaque part runs over rows 10 to 20 and columns 12 to 25, so the 40 x 40 document yields a
  // clip of 10 x 13.
  EXPECT_EQ(SizeOf(*clip), (LongPoint{10, 13}));
  EXPECT_EQ(RememberedCopyRect(), (LongRect{10, 12, 20, 25}));
  const PlaneRef& shape = clip->GetLayeredImage()->GetChannelRef(kTransparencySlot);
  ASSERT_TRUE(shape);
  // The clip is cut to the opaque box exactly, so no transparent pixel may be left in its shape.
  EXPECT_TRUE(shape->IsUniform(255, true));
  // The count stays at 3 although the clip also has the transparency plane checked above.
  EXPECT_EQ(clip->GetStoredChannelCount(), 3);
  // The clip's pixels are the layer's, moved to (0, 0).
  const PlaneRef& red = document->GetLayeredImage()->GetSheet(0)->GetColorRef(0, kLivePlanes);
  EXPECT_EQ(clip->GetChannelRef(0)->GetPixel(0, 0), red->GetPixel(10, 12));
  // Bottom and right edges are exclusive: the clip's last pixel (9, 12) comes from (19, 24), the
  // last one inside the box.
  EXPECT_EQ(clip->GetChannelRef(0)->GetPixel(9, 12), red->GetPixel(19, 24));
  clip->Free();

  TImageDocument* empty = LayerOver({});
  // The same empty layer is met in two ways: building a clip raises a failure, while asking for
  // the copy source raises none and returns true for "nothing".
  EXPECT_FAILURE(kNothingToLiftError, BuildClipDocument(ViewOf(empty)));
  LongRect rect;
  PlaneRef mask;
  ChannelPlanes planes;
  // Starts false so that the true expected below can only have come from the call.
  bool nothing = false;
  ASSERT_FALSE(CatchAnyFailure([&] { nothing = GetCopySourceForView(ViewOf(empty), rect, mask, planes); }).raised);
  EXPECT_TRUE(nothing);
}

TEST_F(ClipboardExchangeTest, AClipOverTheSizeLimitIsOfferedOnlyAsAPlaceholder) {
  // Answers one selector and signature pair with the size limit and refuses the rest by returning
  // false. The lambda captures nothing.
  GetEngineServiceHooks().getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    if (selector != FourCC("CBMS") || signature != FourCC("8RUZ")) return false;
    *value = 1000000;
    return true;
  };
  // 820 x 820 RGB: about 2 MB.
  TImageDocument* large = Document(820, 820, false);
  // 100 x 100 x 3 is 30,000 bytes, well under the limit of 1,000,000.
  TImageDocument* small = Document(100, 100, false);
  TClipboardExportView* clip = MakeCurrent(ViewOf(large));
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(ClipFitsClipboardLimit(clip));
  OfferClipToClipboard(clip);
  // The metafile format is the placeholder. It is offered for the large clip while the DIB, which
  // would need the pixels, is not.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  // Asked to render all the same: the limit holds.
  TClipboardHandler& handler = GetClipboardHandler();
  // Sets the pending request by hand, as if a program had asked for the DIB, to reach the
  // rendering code without an offer that includes it.
  handler.CurrentRendering().kind = kScrapDib;
  EXPECT_FAILURE(kClipTooLargeError, clip->RenderForClipboard());
  // Clears the forced request so that it does not linger into the small clip's turn.
  handler.CurrentRendering() = {};

  TClipboardExportView* fits = MakeCurrent(ViewOf(small));
  EXPECT_TRUE(ClipFitsClipboardLimit(fits));
  OfferClipToClipboard(fits);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // An available format only shows that it was offered; fetching the data shows that it can be
  // delivered. The handle remains the clipboard's, so it is unlocked below but not freed.
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* header = static_cast<const uint8_t*>(GlobalLock(dib));
  // The width is a little-endian number at offset 4 of the bitmap header, and 100 fits in its
  // lowest byte.
  EXPECT_EQ(header[4], 100);  // the width
  GlobalUnlock(dib);
  CloseClipboard();
}

// At quit a clip over the size limit is left on the clipboard as it was
// offered; with the export switched off the clipboard is emptied.
TEST_F(ClipboardExchangeTest, AtQuitAClipTooLargeStaysAndExportOffEmptiesTheClipboard) {
  // With the limit at 1000 even a 100 x 100 clip, 30,000 bytes of RGB, is too large.
  GetEngineServiceHooks().getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    if (selector != FourCC("CBMS") || signature != FourCC("8RUZ")) return false;
    *value = 1000;
    return true;
  };
  TClipboardExportView* clip = MakeCurrent(ViewOf(Document(100, 100, false)));
  ASSERT_NE(clip, nullptr);
  OfferClipToClipboard(clip);
  // Fetched before the hand-over, because afterwards the getter returns null and there would be
  // nothing to compare with.
  auto* offered = static_cast<IDataObject*>(GetOleClipboardObject());
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(OleIsCurrentClipboard(offered), S_OK);
  HandOverClipboardAtExit();
  // The offered object must still count as current after the hand-over, with its placeholder
  // format available, even though the getter below no longer returns it.
  EXPECT_EQ(OleIsCurrentClipboard(offered), S_OK);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  EXPECT_EQ(GetOleClipboardObject(), nullptr);

  PreferencesRecord& preferences = CurrentPreferences();
  const auto saved = preferences.exportClipboard;
  preferences.exportClipboard = 0;
  // The clip is offered afresh with the preference off, so the hand-over has something to clear
  // away.
  OfferClipToClipboard(clip);
  HandOverClipboardAtExit();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  // The preferences record is shared by the whole program. The check above is an EXPECT, which
  // carries on after a mismatch, so this line is still reached.
  preferences.exportClipboard = saved;
}

// A clip the program made for its own steps (a guided activity carrying a
// photo) is not offered for keeping at quit: the clipboard is emptied without
// a question; the next clip is the person's again.
TEST_F(ClipboardExchangeTest, AtQuitAClipForTheProgramsOwnStepsGoesWithoutAQuestion) {
  GetEngineServiceHooks().getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    if (selector != FourCC("CBMS") || signature != FourCC("8RUZ")) return false;
    *value = 1000000;
    return true;
  };
  TClipboardExportView* clip = MakeCurrent(ViewOf(Document(100, 100, false)));
  ASSERT_NE(clip, nullptr);
  // The clip has to fit, since one over the limit is left on the clipboard at quit and would not
  // show what the mark does.
  ASSERT_TRUE(ClipFitsClipboardLimit(clip));
  // The mark is set after the clip is made current, because setting a new clip clears it, as the
  // end of this test shows.
  GetClipboardHandler().MarkClipForOwnSteps();
  EXPECT_TRUE(GetClipboardHandler().ClipIsForOwnSteps());
  OfferClipToClipboard(clip);
  // Were the question asked, the alert could not run here and would fail.
  EXPECT_FALSE(CatchAnyFailure([] { HandOverClipboardAtExit(); }).raised);
  // Neither the placeholder nor the DIB may remain: the clipboard is emptied, not left as it was
  // offered.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

  TClipboardExportView* next = MakeCurrent(ViewOf(Document(10, 10, false)));
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(GetClipboardHandler().ClipIsForOwnSteps()) << "a new clip is the person's";
}

TEST_F(ClipboardExchangeTest, SoftTransparencyIsRenderedOverWhite) {
  TImageDocument* document = Layers({128}, 4);
  TLayeredImage* image = document->GetLayeredImage();
  // Black replaces the layer's noise, so the rendered value depends on the transparency alone.
  for (int16_t c = 0; c < 3; ++c) image->GetSheet(0)->GetColorRef(c, kLivePlanes)->FillAll(0);
  HANDLE dib = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { dib = ExportClipToFormat(ViewOf(document), CF_DIB); }).raised);
  ASSERT_NE(dib, nullptr);
  // Pixels start at byte 40, right after the header, as a 24-bit DIB has no colour table. Black at
  // 128 of 255 lets 255 - 128 = 127 of the white through; the tolerance of 1 allows for rounding.
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
  // Half-transparent black over white: grey. (24 bits: blue, green, red.)
  EXPECT_NEAR(bytes[40], 127, 1);
  EXPECT_NEAR(bytes[42], 127, 1);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(ClipboardExchangeTest, APictureIsPreferredToABitmapAndEitherArrivesOpaque) {
  // A 3 x 2 PICT and a 5 x 4 DIB on the clipboard.
  TImageDocument* pictSource = Document(2, 3, false);
  PICTWriterState state;
  state.Initialize();
  const std::vector<uint8_t> pict = WrittenBytes([&](TStreamWriter& w) { WritePICT(state, *pictSource, w); });
  // The two sources differ in size, 2 x 3 and 4 x 5, so the size of the imported clip tells which
  // format was read.
  TImageDocument* dibSource = Document(4, 5, false);
  ClipboardRenderer renderer;
  HANDLE dib = RenderImageForClipboard(renderer, *dibSource, CF_DIB);
  HGLOBAL picture = GlobalAlloc(GMEM_MOVEABLE, pict.size());
  std::copy(pict.begin(), pict.end(), static_cast<uint8_t*>(GlobalLock(picture)));
  GlobalUnlock(picture);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PictureOwner";
  RegisterClass(&wc);
  // The clipboard needs an owner other than the program itself. EmptyClipboard passes ownership to
  // the window that opened it, so what follows counts as foreign data.
  HWND owner = CreateWindowEx(0, "PictureOwner", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // After SetClipboardData the system owns both handles, so the test frees neither of them. Both
  // formats are put there in one session, so that the import has a real choice.
  SetClipboardData(CF_DIB, dib);
  SetClipboardData(VectorClipTransferFormat(), picture);
  CloseClipboard();

  TBaseObject* view = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { view = ImportForeignClipboard(); }).raised);
  TClipboardExportView* clip = AsInternalClip(view);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(SizeOf(*clip->ClipDocument()), (LongPoint{2, 3}));
  EXPECT_TRUE(clip->ClipDocument()->GetLayeredImage()->GetChannelRef(kTransparencySlot)->IsUniform(255, true));
  // The imported view was not made the current clip, so the test frees it itself.
  view->Free();

  // Without the picture: the DIB.
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // The DIB is rendered again because EmptyClipboard has just freed the handle set earlier.
  SetClipboardData(CF_DIB, RenderImageForClipboard(renderer, *dibSource, CF_DIB));
  CloseClipboard();
  ASSERT_FALSE(CatchAnyFailure([&] { view = ImportForeignClipboard(); }).raised);
  clip = AsInternalClip(view);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(SizeOf(*clip->ClipDocument()), (LongPoint{4, 5}));
  EXPECT_TRUE(clip->ClipDocument()->GetLayeredImage()->GetChannelRef(kTransparencySlot)->IsUniform(255, true));
  view->Free();
  DestroyWindow(owner);
}

TEST_F(ClipboardExchangeTest, TheTIFFOfferedToOtherProgramsCarriesTheClipsExactResolution) {
  // The DIB between them holds whole pixels per metre (71 ppi: 2794).
  const auto xResolution = [](const std::vector<uint8_t>& tiff) {
    // A TIFF opens with "II" for little-endian or "MM" for big-endian. The reader below follows
    // either order, so the test does not depend on which one is written.
    const bool little = tiff.size() > 8 && tiff[0] == 'I';
    const auto get = [&](size_t at, int bytes) {
      uint32_t v = 0;
      for (int i = 0; i < bytes; ++i)
        v |= uint32_t(tiff[at + size_t(i)]) << (8 * (little ? i : bytes - 1 - i));
      return v;
    };
    // Bytes 4 to 7 hold the offset of the first directory, which starts with a two-byte count of
    // its entries.
    const size_t ifd = get(4, 4), count = get(ifd, 2);
    for (size_t i = 0; i < count; ++i) {
      // Entries follow the count and take 12 bytes each. Tag 282 is XResolution, and its last four
      // bytes give the offset of a fraction: numerator, then denominator.
      const size_t entry = ifd + 2 + 12 * i;
      if (get(entry, 2) != 282) continue;
      const size_t value = get(entry + 8, 4);
      return double(get(value, 4)) / double(get(value + 4, 4));
    }
    // Zero matches none of the resolutions tried, so a TIFF without the tag fails the comparison.
    return 0.0;
  };
  for (const int32_t ppi : {71, 96, 300}) {
    TImageDocument* document = Layers({255}, 12);
    // Resolution is 16.16 fixed point: 71 ppi is stored as 71 x 65536 = 4653056.
    document->SetResolution(ppi << 16);
    // DibToTIFF is handed only the DIB's bytes, which cannot carry the exact figure, so the clip
    // is made current before the conversion.
    ASSERT_NE(MakeCurrent(ViewOf(document)), nullptr);
    HANDLE dib = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { dib = ExportClipToFormat(ViewOf(document), CF_DIB); }).raised);
    ASSERT_NE(dib, nullptr);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(dib));
    // The bytes are copied out while the block is locked, since it is unlocked and freed before
    // the conversion.
    const std::vector<uint8_t> bytes(data, data + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    std::vector<uint8_t> tiff;
    ASSERT_TRUE(DibToTIFF(bytes, tiff));
    EXPECT_EQ(xResolution(tiff), double(ppi)) << ppi << " ppi";
  }
}

TEST_F(ClipboardExchangeTest, APictureOnTheClipboardThatCannotBeReadIsNotBlamedOnAFile) {
  // A run-length DIB (the clipboard's DIB reader takes none) after a file
  // failed to open: the refusal names no file.
  std::vector<uint8_t> rle(40 + 4 * 256 + 4, 0);
  // Little-endian fields: header size 40, width 2, height 1, one plane, 8 bits per pixel,
  // compression 1 (RLE8). The zero fill supplies the rest, and the data starts after 256 colours
  // of four bytes, at 40 + 1024.
  const uint8_t header[] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 1};
  std::copy(std::begin(header), std::end(header), rle.begin());
  rle[40 + 1024] = 2;  // two pixels of index 5, then the end
  rle[40 + 1025] = 5;
  // The byte before this one stays 0 from the vector's fill, and the pair 0, 1 ends an RLE8
  // bitmap.
  rle[40 + 1027] = 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, rle.size());
  std::copy(rle.begin(), rle.end(), static_cast<uint8_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "RunLengthOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "RunLengthOwner", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(CF_DIB, block);
  CloseClipboard();
  // Plants a leftover file name, as an earlier failed open would. The import has to clear it, or
  // the alert would name that file.
  SetFailureContextText("Z:\\photos\\broken.jpg");
  const CaughtFailure caught = CatchAnyFailure([&] { ImportForeignClipboard(); });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.message, MakeMessage(1001, 75)) << "the alert says the Clipboard could not be read";
  EXPECT_EQ(FailureContextText(), "");
  DestroyWindow(owner);
}

TEST_F(ClipboardExchangeTest, CopyAndCutHandTheClipToTheClipboard) {
  TImageDocument* document = Layers({255}, 30);
  TView* view = ViewOf(document);
  Select(document, {5, 5, 15, 25});
  TClipboardCommand* copy = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { copy = NewCopyCommand(view); }).raised);
  // Perform returns 1 for success; a command that fails returns its error code, as the paste
  // without a clip shows further down.
  ASSERT_EQ(Perform(copy), 1);
  TClipboardExportView* clip = AsInternalClip(GetClipboardHandler().GetClipboardView());
  ASSERT_NE(clip, nullptr);
  // The selection, not the whole opaque layer, sets the size: rows 5 to 15 and columns 5 to 25.
  // Copying leaves the selection standing.
  EXPECT_EQ(SizeOf(*clip->ClipDocument()), (LongPoint{10, 20}));
  EXPECT_TRUE(document->HasSelection());
  copy->Free();

  // A feathered selection: the cut clip is soft, and the pixels are gone.
  Select(document, {0, 0, 10, 10}, 128);
  TClipboardCommand* cut = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { cut = NewCutCommand(view); }).raised);
  ExpectDigestProperty(document, cut, "cut");
}

TEST_F(ClipboardExchangeTest, EachPastePlacesTheClipAndIsUndoneExactly) {
  // The clip: 10 x 20 of a layer.
  TImageDocument* source = LayerOver({0, 0, 10, 20});
  MakeCurrent(ViewOf(source));
  ClipboardCommandServices& services = GetClipboardCommandServices();
  LongRect visible{0, 0, 40, 40};
  // Captures the local rectangle by reference, so each case changes what counts as visible just by
  // assigning to it.
  services.visibleImageRect = [&](TView*, LongRect& rect) {
    rect = visible;
    return true;
  };
  struct Case {
    const char* what;
    int32_t height, width;
    LongRect visible;
    LongRect selection;  // empty: none
    bool inPlace;
    PasteKind kind;
    LongRect placed;
  };
  // Centring the 10 x 20 clip in a visible {0, 0, 20, 30} gives top (20 - 10) / 2 = 5 and left (30
  // - 20) / 2 = 5. Where centring would cross an edge, the place is shifted: the 12-wide image
  // would give left -4, which becomes 0, and the bottom right view would give columns 25 to 45,
  // which become 20 to 40.
  const Case cases[] = {
      {"centred in what shows", 40, 40, {0, 0, 20, 30}, {}, false, PasteKind::kPaste, {5, 5, 15, 25}},
      {"centred in the selection", 40, 40, {0, 0, 40, 40}, {20, 10, 40, 40}, false, PasteKind::kPaste,
       {25, 15, 35, 35}},
      {"wider than the image", 30, 12, {0, 0, 30, 12}, {}, false, PasteKind::kPaste, {10, 0, 20, 20}},
      {"past the bottom right", 40, 40, {30, 30, 40, 40}, {}, false, PasteKind::kPaste, {30, 20, 40, 40}},
      {"in place", 40, 40, {0, 0, 40, 40}, {}, true, PasteKind::kPaste, {0, 0, 10, 20}},
      {"into", 40, 40, {0, 0, 40, 40}, {0, 0, 10, 10}, false, PasteKind::kInto, {0, 0, 10, 20}},
      {"outside", 40, 40, {0, 0, 40, 40}, {0, 0, 10, 10}, false, PasteKind::kOutside, {0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    // A new target for each case, so no float or selection from the case before can affect
    // placing.
    TImageDocument* target = Document(c.height, c.width, true);
    if (!c.selection.IsEmpty()) Select(target, c.selection);
    visible = c.visible;
    // Set before the command is made and expected to be clear after Perform, so it serves one
    // paste only. In place uses the remembered copy rectangle, {0, 0, 10, 20}; centring would have
    // given {15, 10, 25, 30}.
    PasteInPlaceFlag() = c.inPlace;
    TView* view = ViewOf(target);
    TPasteCommand* paste = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { paste = NewPasteCommand(view, c.kind, kPasteCommand); }).raised) << c.what;
    // Taken after the command is made but before it runs, so undo is measured against the state
    // Perform starts from.
    const uint64_t before = Digest(target);
    ASSERT_EQ(Perform(paste), 1) << c.what;
    EXPECT_EQ(FloatRect(target), c.placed) << c.what;
    EXPECT_FALSE(PasteInPlaceFlag()) << c.what;
    const TFloatImage* floating = target->GetFloat();
    ASSERT_NE(floating, nullptr) << c.what;
    // Pasting into a selection shows the clip only inside it, so the mask is 255 at (5, 5), within
    // the 10 x 10 selection.
    if (c.kind == PasteKind::kInto) {
      ASSERT_TRUE(floating->LayerMaskPlane()) << c.what;
      EXPECT_EQ(floating->LayerMaskPlane()->GetPixel(5, 5), 255) << c.what;
      EXPECT_FALSE(floating->MaskInverted()) << c.what;
    } else if (c.kind == PasteKind::kOutside) {
      // The reverse of pasting into: (5, 5) lies in the selection and is hidden, while (5, 15)
      // lies beyond it but still under the pasted clip and shows. The inverted flag is set as
      // well.
      const PlaneRef& mask = floating->LayerMaskPlane();
      ASSERT_TRUE(mask) << c.what;
      EXPECT_EQ(mask->GetPixel(5, 5), 0) << c.what;
      EXPECT_EQ(mask->GetPixel(5, 15), 255) << c.what;
      EXPECT_TRUE(floating->MaskInverted()) << c.what;
    } else {
      EXPECT_FALSE(floating->LayerMaskPlane()) << c.what;
    }
    const uint64_t done = Digest(target);
    Undo(paste);
    EXPECT_EQ(Digest(target), before) << c.what << ": undo";
    // Redo must reproduce the first result exactly, not merely a float in the same place.
    Redo(paste);
    EXPECT_EQ(Digest(target), done) << c.what << ": redo";
    paste->Free();
  }
}

TEST_F(ClipboardExchangeTest, PasteAsLayerMakesALayerAboveAndNoClipNoPaste) {
  // The source is built here but made current only later, so the first half of the test runs with
  // no clip.
  TImageDocument* source = LayerOver({0, 0, 10, 20});
  TImageDocument* flat = Document(30, 30, false);
  TView* view = ViewOf(flat);
  // No clip: nothing to paste.
  TPasteCommand* nothing = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { nothing = NewPasteCommand(view, PasteKind::kInto, kPasteIntoCommand); }).raised);
  // Making the command succeeds without a clip; the lack of one comes out only here, as Perform's
  // result.
  EXPECT_EQ(Perform(nothing), kEmptyClipError);

  MakeCurrent(ViewOf(source));
  // As a guided activity does it: no dialog, the activity's layer name.
  ClipboardCommandServices& services = GetClipboardCommandServices();
  // These two services stand in for a running activity, so the layer name arrives without a dialog
  // that could not run in a test.
  services.guidedActivityRunning = [] { return true; };
  services.guidedLayerName = [] { return std::string("Pasted Photo"); };
  TPasteAsLayerCommand* paste = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { paste = NewPasteAsLayerCommand(view, true); }).raised);
  const uint64_t before = Digest(flat);
  ASSERT_EQ(Perform(paste), 1);
  TLayeredImage* image = flat->GetLayeredImage();
  ASSERT_EQ(image->CountLayers(), 2);
  // The new layer sits above the existing one and becomes current. The clip ends up as the layer
  // itself, so neither a float nor a selection may remain.
  EXPECT_EQ(image->GetCurrentLayerIndex(), 1);
  EXPECT_EQ(image->GetSheet(1)->options.name.ToString(), "Pasted Photo");
  EXPECT_FALSE(image->HasFloat());
  EXPECT_FALSE(flat->HasSelection());
  // The clip's pixels in the new layer, centred: (10, 5)-(20, 25).
  EXPECT_EQ(image->GetSheet(1)->GetTransparencyRef(kLivePlanes)->GetPixel(12, 7), 255);
  // (2, 2) is above and to the left of the pasted box, so the new layer must be clear there.
  EXPECT_EQ(image->GetSheet(1)->GetTransparencyRef(kLivePlanes)->GetPixel(2, 2), 0);
  Undo(paste);
  // Undo has to bring back the flat document exactly, with the added layer gone.
  EXPECT_EQ(Digest(flat), before);
  paste->Free();
}

}  // namespace
