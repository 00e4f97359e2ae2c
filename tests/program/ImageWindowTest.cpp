// Documents in their windows on the 32-bit virtual screen: the pixels shown,
// the grey surround and frame, zoom, incremental drawing at idle and the
// window geometry.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "framework/commands/EventRecord.h"
#include "framework/views/WindowServices.h"
#include "imagedata/ChannelPlanes.h"
#include "pixels/DisplaySuite.h"
#include "platform/user/Input.h"
#include "platform/user/WindowPaint.h"
#include "appframe/ProgramEntry.h"
#include "tests/program/ProgramScript.h"
#include "imageviews/ImageViewIdle.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/SizeBox.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

using namespace program_script;

// View pixels (rows x columns from the view's corner) that differ from what
// the function expects; those under a window above it (screen rectangle)
// are not looked at.
template <class Expected>
int WrongPixels(TRasterView* view, int32_t rows, int32_t columns, Expected expected, const RECT& above = {}) {
  // The view's corner is looked up once, so each comparison below is a plain offset from it. The
  // rows and columns must lie on the visible part of the view, because the pixels are read from
  // the screen and not from the document.
  const POINT at = ViewOnScreen(view);
  int wrong = 0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x) {
      const POINT p{at.x + x, at.y + y};
      // The default rectangle is all zeros, so no point can be both at or beyond its left edge and
      // before its right one, and nothing is skipped. With a real rectangle the right and bottom
      // edges are exclusive, as in Windows rectangles.
      if (p.x >= above.left && p.x < above.right && p.y >= above.top && p.y < above.bottom) continue;
      // The two calls take their coordinates in opposite orders: the screen is read by x then y,
      // while the expected function gets row then column.
      wrong += ScreenPixel(p.x, p.y) != expected(y, x);
    }
  return wrong;
}

// The step lambdas run inside RunScript and leave their findings in locals, which are checked once
// the script is over. The locals start at values that fail those checks, so a step that never ran
// cannot pass unnoticed.
TEST(ImageWindowTest, AnRgbDocumentShowsItsPixelsExactly) {
  AnswerNewImage(200, 300);
  int wrong = -1;
  uint32_t idleFrequency = 0;
  // The pattern is filled in a step of its own because FirstDocument() has to be evaluated when
  // the document exists, not while the list of steps is being built.
  EXPECT_EQ(RunScript("image-window", {NewDocument(), [] { FillPattern(FirstDocument()); },
                                       [&] {
                                         DrawAtIdle();
                                         SaveScreen("image-window-rgb");
                                         // A failed ASSERT returns from this lambda and not from
                                         // the test. The wrong count then stays at -1 and the
                                         // check after the script fails too.
                                         ASSERT_NE(FirstView(), nullptr);
                                         wrong = WrongPixels(FirstView(), 200, 300, PatternPixel);
                                         // Nothing is left to draw: no more idle time until something is.
                                         idleFrequency = gApplication->IdleFrequency();
                                       }}),
            0);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(idleFrequency, uint32_t(INT_MAX));
}

// A later start hands over a photo while one is worked on: the alert that
// one photo is open at a time comes up, and the open photo's window, drawn
// anew behind it (the frame is restored and brought to the front), shows
// its pixels while the alert is up, as behind any other dialog.
TEST(ImageWindowTest, ThePhotoStaysDrawnBehindTheOnePhotoAlertOfAHandOver) {
  AnswerNewImage(200, 300);
  int wrongBehind = -1, wrongAfter = -1;
  std::string alert;
  EXPECT_EQ(RunScript("hand-over-alert",
                      {NewDocument(), [] { FillPattern(FirstDocument()); }, [] { DrawAtIdle(); },
                       [] {
                         // The frame and the document window are both marked for redrawing before
                         // the alert comes up. Without this the photo's old pixels could simply
                         // have stayed on the screen, and the comparison would say nothing about
                         // drawing behind an alert.
                         InvalidateRect(GetFrameWindow(), nullptr, TRUE);
                         // The flags leave out RDW_UPDATENOW, so this call marks the window and
                         // its children but does not paint them. The painting is left for later,
                         // when the alert is up.
                         RedrawWindow(FirstView()->ImageWindow()->PortWindow(), nullptr, nullptr,
                                      RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                         HandCommandLineToInstance(GetFrameWindow(), "Z:\\tmp\\another photo.jpg");
                       },
                       [] {}, [] { DrawAtIdle(); },
                       [&] {
                         SaveScreen("hand-over-alert");
                         RECT alertRect{};
                         GetWindowRect(GetActiveWindow(), &alertRect);
                         // This guards the comparison that follows. If the active window were the
                         // large frame instead of the alert, its rectangle would exclude the
                         // photo's pixels and the count would be 0 without having compared them.
                         EXPECT_LT(alertRect.right - alertRect.left, 400) << "the alert is the active window";
                         wrongBehind = WrongPixels(FirstView(), 200, 300, PatternPixel, alertRect);
                         // The alert is answered last, since the same call that presses Return
                         // also gives back its text. The pixels have to be counted while the alert
                         // is still up.
                         alert = AnswerAlert(VK_RETURN);
                       },
                       [&] {
                         DrawAtIdle();
                         // No rectangle is left out this time, so the part the alert covered must
                         // have its pixels back as well.
                         wrongAfter = WrongPixels(FirstView(), 200, 300, PatternPixel);
                       }}),
            0);
  EXPECT_NE(alert.find("one file at a time"), std::string::npos) << alert;
  EXPECT_EQ(wrongBehind, 0);
  EXPECT_EQ(wrongAfter, 0);
}

// The points are sampled relative to the view's corner: inside it, one pixel outside it for the
// frame and six pixels outside it for the surround, each to the left and above. A 10 by 10 image
// in a 79 by 79 window leaves 69 pixels to spare each way, so the surround has room to show.
TEST(ImageWindowTest, ASmallImageSitsInAGreySurroundWithAOnePixelFrame) {
  AnswerNewImage(10, 10);
  LongPoint size;
  uint32_t inside = 0, frame = 0, frameAbove = 0, surround = 0, surroundAbove = 0;
  EXPECT_EQ(RunScript("image-window-small", {NewDocument(), [] { FillPattern(FirstDocument()); },
                                             [&] {
                                               DrawAtIdle();
                                               SaveScreen("image-window-small");
                                               TRasterView* view = FirstView();
                                               ASSERT_NE(view, nullptr);
                                               size = view->ImageWindow()->GetFrame().Size();
                                               const POINT at = ViewOnScreen(view);
                                               inside = ScreenPixel(at.x + 4, at.y + 5);
                                               frame = ScreenPixel(at.x - 1, at.y + 5);
                                               frameAbove = ScreenPixel(at.x + 4, at.y - 1);
                                               surround = ScreenPixel(at.x - 6, at.y + 5);
                                               surroundAbove = ScreenPixel(at.x + 4, at.y - 6);
                                             }}),
            0);
  EXPECT_EQ(size, (LongPoint{79, 79}));
  // The screen was read at x + 4, y + 5, which is row 5, column 4 of the pattern.
  EXPECT_EQ(inside, PatternPixel(5, 4));
  EXPECT_EQ(frame, 0u);
  EXPECT_EQ(frameAbove, 0u);
  EXPECT_EQ(surround, 0x808080u);
  EXPECT_EQ(surroundAbove, 0x808080u);
}

// The screen mode chosen for the front window goes to the frame, and the
// window follows it once: its surround turns black without the menu bar and
// grey again in the standard mode.
TEST(ImageWindowTest, TheSurroundFollowsTheScreenMode) {
  AnswerNewImage(10, 10);
  std::vector<int32_t> modes;
  std::vector<uint32_t> surrounds;
  // The same lambda serves as two steps of the script, and each run appends one mode and one
  // colour. If a run stops at its ASSERT it appends nothing, and the comparison of the whole
  // vectors fails.
  auto look = [&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    ASSERT_NE(view, nullptr);
    modes.push_back(view->ImageWindow()->ScreenMode());
    const POINT at = ViewOnScreen(view);
    surrounds.push_back(ScreenPixel(at.x - 6, at.y + 5));
  };
  // Setting the mode and looking at the result are separate steps, because the window gets the
  // mode by way of the frame and not directly from this call.
  EXPECT_EQ(RunScript("image-window-screen-mode", {NewDocument(), [] { FirstView()->SetScreenMode(2); }, look,
                                                   [] { SaveScreen("image-window-screen-mode-2"); },
                                                   [] { FirstView()->SetScreenMode(0); }, look}),
            0);
  EXPECT_EQ(modes, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(surrounds, (std::vector<uint32_t>{0u, 0x808080u}));
}

// A negative zoom reduces and a positive one enlarges. At -2 the 40 by 60 image takes 20 by 30
// view pixels, and view pixel (3, 5) shows image pixel (6, 10). At 4 it takes 160 by 240, and view
// pixel (9, 14) shows image pixel (2, 3).
TEST(ImageWindowTest, ZoomedOutEverySecondSampleZoomedInBlocksOfFour) {
  AnswerNewImage(40, 60);
  int reduced = -1, enlarged = -1;
  EXPECT_EQ(RunScript("image-window-zoom",
                      {NewDocument(), [] { FillPattern(FirstDocument()); },
                       [&] {
                         DrawAtIdle();
                         FirstView()->SetZoom(-2, true);
                         // Changing the zoom does not by itself put the new pixels on the screen
                         // for this test; the idle drawing has to run before they are read.
                         DrawAtIdle();
                         SaveScreen("image-window-zoom-half");
                         reduced = WrongPixels(FirstView(), 20, 30,
                                               [](int32_t y, int32_t x) { return PatternPixel(2 * y, 2 * x); });
                         FirstView()->SetZoom(4, true);
                         DrawAtIdle();
                         SaveScreen("image-window-zoom-four");
                         enlarged = WrongPixels(FirstView(), 160, 240,
                                                [](int32_t y, int32_t x) { return PatternPixel(y / 4, x / 4); });
                       }}),
            0);
  EXPECT_EQ(reduced, 0);
  EXPECT_EQ(enlarged, 0);
}

// A picture of several tiles: every view pixel at every zoom is the image
// pixel its factor names (the top-left one of its block at reductions, the
// one it enlarges otherwise), where the tiles meet too. Each image pixel has
// colours of its own, so a sample taken from the wrong column, row or tile
// shows.
TEST(ImageWindowTest, EveryZoomShowsTheSampleItsFactorNamesWhereTilesMeet) {
  constexpr int32_t kHeight = 700, kWidth = 1000;
  // Red and green hold the low bytes of the column and the row, and blue holds their high parts in
  // its two halves. Row 300, column 600 gives red 88, green 44 and blue 2 + 16 = 18. Rows stay
  // below 700 and columns below 1000, so the high parts fit their halves and no two pixels share a
  // colour.
  auto colour = [](int32_t v, int32_t h) {
    return Rgb(uint8_t(h), uint8_t(v), uint8_t((h >> 8) | ((v >> 8) << 4)));
  };
  AnswerNewImage(kHeight, kWidth);
  std::vector<std::string> failures;
  int16_t tileWidth = 0, tileHeight = 0;
  EXPECT_EQ(
      RunScript(
          "image-window-every-zoom",
          {NewDocument(),
           [&] {
             TImageDocument* document = FirstDocument();
             std::vector<uint8_t> rows(size_t(kWidth) * kHeight);
             ChannelPlanes planes;
             document->GetTargetChannelRefs(planes);
             // One buffer serves the three channels in turn, so each plane must be copied in
             // before the next channel overwrites it. The shift picks the channel's byte from the
             // packed colour: 16 for channel 0, 8 for channel 1 and 0 for channel 2.
             for (int16_t c = 0; c < 3; ++c) {
               for (int32_t v = 0; v < kHeight; ++v)
                 for (int32_t h = 0; h < kWidth; ++h) rows[size_t(v) * kWidth + size_t(h)] = uint8_t(colour(v, h) >> (16 - 8 * c));
               CopyPlaneRowsIn(*planes[c], document->BoundsRef(), rows.data(), kWidth);
             }
             tileWidth = planes[0]->TileWidth();
             tileHeight = planes[0]->TileHeight();
             TImageWindow* window = FirstView()->ImageWindow();
             const LongPoint at = window->GetLocation();
             // The window keeps its place but is made smaller than the 700 by 1000 image, so that
             // at the larger zooms the meeting point of the tiles has to be scrolled into view.
             window->SetFrame({at.v, at.h, at.v + 400, at.h + 500}, true);
           },
           [&] {
             TRasterView* view = FirstView();
             for (int16_t zoom : {-16, -8, -4, -3, -2, 1, 2, 3, 4, 8, 16}) {
               view->SetZoom(zoom, true);
               // The corner where four tiles meet, near the middle of the window.
               const LongPoint corner = ImageToViewPointAt({tileHeight, tileWidth}, zoom);
               // The corner is placed 150 pixels down and 200 across. At strong reductions it lies
               // closer to the image's origin than that, and the offset is held at 0 instead of
               // going negative.
               view->ImageWindow()->ImageScroller()->ScrollToPoint(
                   {std::max(0, corner.v - 150), std::max(0, corner.h - 200)}, true);
               // The whole image is marked again, so the pixels compared come from drawing at this
               // zoom and not from what scrolling may have moved along.
               view->InvalidateImage();
               DrawAtIdle();
               const LongPoint extent = view->GetImageExtent();
               // The visible part can reach beyond a reduced image into the surround. Cutting it
               // to the image's extent keeps the loops on pixels for which the colour function has
               // an answer.
               const LongRect shown = view->GetVisibleRect().Intersect({0, 0, extent.v, extent.h});
               const POINT at = ViewOnScreen(view);
               int wrong = 0;
               for (int32_t y = shown.top; y < shown.bottom; ++y)
                 for (int32_t x = shown.left; x < shown.right; ++x) {
                   // At zoom -3 view pixel (5, 7) stands for image pixel (15, 21). At zoom 3 the
                   // integer division gives (1, 2).
                   const LongPoint image = zoom < 0 ? LongPoint{y * -zoom, x * -zoom} : LongPoint{y / zoom, x / zoom};
                   wrong += ScreenPixel(at.x + x, at.y + y) != colour(image.v, image.h);
                 }
               // An empty visible part counts as a failure, because no pixel would have been
               // compared and the count of wrong ones would be 0. The loop then goes on, so one
               // run reports every zoom that fails.
               if (wrong != 0 || shown.IsEmpty()) {
                 failures.push_back("zoom " + std::to_string(zoom) + ": " + std::to_string(wrong) + " wrong");
                 SaveScreen("image-window-every-zoom-" + std::to_string(zoom));
               }
             }
           }}),
      0);
  EXPECT_GT(tileWidth, 0);
  // The image must be larger than one tile in both directions, or there would be no point where
  // four tiles meet. If the tile size ever grows past these bounds, the image has to grow with it.
  EXPECT_LT(tileWidth, kWidth);
  EXPECT_LT(tileHeight, kHeight);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// A 16-bit document shows the high-order byte of each sample (the first of
// its two bytes); the low-order byte differs, so reading it or stepping by
// bytes instead of samples shows other colours.
TEST(ImageWindowTest, SixteenBitDocumentsShowTheHighByteOfEachSample) {
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels;
  };
  for (const Case& c : {Case{"rgb", kModeRGB, 3}, Case{"grey", kModeGrayscale, 1}}) {
    SCOPED_TRACE(c.name);
    GetImageViewServices().runNewImageDialog = [&](TImageDocument* document) -> int16_t {
      // The size is given height first, 40 rows of 60 samples, and 16 is the depth that the
      // filling step checks before it writes two bytes for each sample.
      document->SetImageAttributes({40, 60}, c.mode, 16, c.channels, -108);
      return 1;
    };
    // A grey document has one plane, so its sample is expected in red, green and blue alike. In
    // the RGB case each channel has its own pattern.
    auto expected = [&](int32_t v, int32_t h) {
      return c.channels == 3 ? PatternPixel(v, h)
                             : Rgb(PatternSample(0, v, h), PatternSample(0, v, h), PatternSample(0, v, h));
    };
    int atOne = -1, atHalf = -1;
    EXPECT_EQ(RunScript("image-window-16-bit",
                        {NewDocument(),
                         [&] {
                           TImageDocument* document = FirstDocument();
                           ASSERT_EQ(document->Depth(), 16);
                           const LongRect bounds = document->BoundsRef();
                           // A row is 60 samples of two bytes, 120 bytes, and 40 rows make 4800.
                           // The same 120 is the row stride given to CopyPlaneRowsIn, which is
                           // therefore counted in bytes and not in samples.
                           std::vector<uint8_t> rows(size_t(60) * 2 * 40);
                           ChannelPlanes planes;
                           document->GetTargetChannelRefs(planes);
                           for (int16_t ch = 0; ch < c.channels; ++ch) {
                             for (int32_t v = 0; v < 40; ++v)
                               for (int32_t h = 0; h < 60; ++h) {
                                 const uint8_t high = PatternSample(ch, v, h);
                                 rows[size_t(v * 120 + 2 * h)] = high;
                                 // The low byte is the complement of the high one, so the two
                                 // differ for every value: 0x35 is followed by 0xCA. The sample at
                                 // row 2, column 3 lies at bytes 246 and 247.
                                 rows[size_t(v * 120 + 2 * h + 1)] = uint8_t(~high);
                               }
                             CopyPlaneRowsIn(*planes[ch], bounds, rows.data(), 120);
                           }
                           document->InvalidateAllChannels(false);
                         },
                         [&] {
                           DrawAtIdle();
                           SaveScreen(std::string("image-window-16-bit-") + c.name);
                           atOne = WrongPixels(FirstView(), 40, 60, expected);
                           // At half size neighbouring view pixels lie two samples, or four bytes,
                           // apart. View column 1 must show image column 2. A step of two bytes
                           // would also land on a high byte, but on that of column 1, which this
                           // comparison catches and the one at full size does not.
                           FirstView()->SetZoom(-2, true);
                           DrawAtIdle();
                           atHalf = WrongPixels(FirstView(), 20, 30,
                                                [&](int32_t y, int32_t x) { return expected(2 * y, 2 * x); });
                         }}),
              0);
    EXPECT_EQ(atOne, 0);
    EXPECT_EQ(atHalf, 0);
  }
}

// The replacement routine has a fixed signature with no room for the test's own data, so the count
// and the routine it passes on to are kept in globals. The real routine must be stored before the
// replacement is installed.
int gTransfers = 0;
disp::TransferPixels::Routine gRealTransfer = nullptr;
// Every transfer takes one tick of the virtual clock.
int16_t SlowTransfer(PortPixelRecord* s, PortPixelRecord* d, const ShortRect* sr, const ShortRect* dr, int16_t mode,
                     const PortRegion* mask) {
  ++gTransfers;
  AdvanceVirtualClock(16);
  // The real transfer is still made, so the drawing passes do their full work and only the clock
  // and the count are added.
  return gRealTransfer(s, d, sr, dr, mode, mask);
}

TEST(ImageWindowTest, IdleDrawingRedrawsOnlyTheInvalidatedAreaAndStopsAfterTenTicks) {
  AnswerNewImage(400, 600);
  int wrong = -1, firstPass = 0, secondPass = 0;
  bool dirtyAfterFirst = false, dirtyAfterSecond = true;
  const LongRect changed{10, 20, 30, 50};
  EXPECT_EQ(
      RunScript("image-window-idle",
                {NewDocument(), [] { FillPattern(FirstDocument()); },
                 [&] {
                   // The first drawing has to be finished before the red plane is changed. An area
                   // still waiting would be drawn later with red 0 although it lies outside the
                   // invalidated rectangle.
                   DrawAtIdle(200);
                   // Red becomes 0 everywhere, but only one rectangle is invalidated.
                   ChannelPlanes planes;
                   FirstDocument()->GetTargetChannelRefs(planes);
                   // This changes the samples without a call to invalidate them. Outside the
                   // rectangle the screen must therefore keep the old red, which is how drawing
                   // too much would show.
                   planes[0]->FillAll(0);
                   FirstDocument()->InvalidateChannelsInRect(ChannelMask(0), changed);
                   DrawAtIdle();
                   const LongRect shown = FirstView()->GetVisibleRect();
                   wrong = WrongPixels(FirstView(), shown.bottom, shown.right, [&](int32_t y, int32_t x) {
                     // The rectangle covers rows 10 to 29 and columns 20 to 49. Pixel (10, 20)
                     // must have lost its red, and pixel (30, 20) must still have it.
                     const bool in = y >= changed.top && y < changed.bottom && x >= changed.left && x < changed.right;
                     return in ? PatternPixel(y, x) & 0xFFFF : PatternPixel(y, x);
                   });
                   // The whole image again, drawn by passes of ten ticks.
                   gRealTransfer = disp::TransferPixels::Current();
                   // The slow routine is installed after the pixel check and taken out again
                   // before the step ends, since it replaces the transfer for the whole program
                   // and would slow down other drawing too.
                   disp::TransferPixels::Install(&SlowTransfer);
                   FirstView()->InvalidateImage();
                   gTransfers = 0;
                   // The redraw is called directly instead of through DrawAtIdle, so the count of
                   // transfers belongs to a single pass.
                   RunIncrementalRedraw();
                   firstPass = gTransfers;
                   dirtyAfterFirst = ImageDrawingPending();
                   gTransfers = 0;
                   RunIncrementalRedraw();
                   secondPass = gTransfers;
                   dirtyAfterSecond = ImageDrawingPending();
                   disp::TransferPixels::Install(gRealTransfer);
                 }}),
      0);
  EXPECT_EQ(wrong, 0);
  // A pass ends with the piece during which ten ticks passed (a piece is a
  // tile, drawn in at most five bands here).
  EXPECT_GE(firstPass, 10);
  // If the tenth transfer is the first band of a piece, up to four more bands finish that piece.
  // That makes 14 transfers at most.
  EXPECT_LT(firstPass, 15);
  EXPECT_TRUE(dirtyAfterFirst);
  // The next pass goes on where it stopped and finishes the image.
  EXPECT_GT(secondPass, 0);
  // The flag starts as true, as the one for the first pass starts as false, so both must have been
  // set by the step.
  EXPECT_FALSE(dirtyAfterSecond);
}

TEST(ImageWindowTest, WindowsAreStaggeredAndHideTheirSizeBoxWhenNarrow) {
  AnswerNewImage(10, 10);
  std::vector<Step> steps;
  for (int i = 0; i < 10; ++i) steps.push_back(NewDocument());
  LongPoint offset;
  bool narrowShows = true, wideShows = false;
  steps.push_back([&] {
    std::vector<TImageWindow*> windows;
    const TObjectList& open = gApplication->Documents();
    // The document list counts from 1, while the vector of windows counts from 0: the first
    // document's window is windows[0].
    for (int32_t i = 1; i <= open.GetSize(); ++i)
      static_cast<TImageDocument*>(open.At(i))->EachView([&](TView* view) {
        if (IsRasterView(view)) windows.push_back(static_cast<TRasterView*>(view)->ImageWindow());
      });
    ASSERT_EQ(windows.size(), 10u);
    // The tenth window is compared with the first, so the offset spans nine steps. The 72 pixels
    // expected each way come to 8 pixels for a step.
    offset = windows[9]->GetLocation().Subtract(windows[0]->GetLocation());
    TImageWindow* window = windows[0];
    const LongPoint at = window->GetLocation();
    // The two frames differ by a single pixel of width, 192 and 193, on either side of the limit
    // at which the box appears. The results start out as the opposite of what is expected.
    window->SetFrame({at.v, at.h, at.v + 150, at.h + 192}, true);
    narrowShows = window->SizeBox()->IsShown();
    window->SetFrame({at.v, at.h, at.v + 150, at.h + 193}, true);
    wideShows = window->SizeBox()->IsShown();
  });
  EXPECT_EQ(RunScript("image-window-stagger", steps), 0);
  EXPECT_EQ(offset, (LongPoint{72, 72}));
  EXPECT_FALSE(narrowShows);
  EXPECT_TRUE(wideShows);
}

// The size box shows at the bottom left of a window 193 pixels wide or more,
// whether the photo fits or scrolls: the window takes the presses there (not
// the horizontal scroll bar, which starts after the box) and shows the
// box's readout.
TEST(ImageWindowTest, TheSizeBoxShowsBesideTheHorizontalBarWithOrWithoutScrolling) {
  AnswerNewImage(200, 300);
  struct Seen {
    bool shown = false;
    HWND under = nullptr;
    int ink = 0;
    LONG barLeft = -1, boxRight = 0;
  } fits, scrolls;
  HWND port = nullptr;
  // The step looks at the box as the user would meet it: what is drawn there, which window lies
  // under its centre and where the horizontal bar begins. It is run once for each layout and fills
  // that layout's record.
  auto look = [&](Seen& seen, const char* name) {
    DrawAtIdle();
    SaveScreen(name);
    TImageWindow* window = FirstView()->ImageWindow();
    TSizeBox* box = window->SizeBox();
    port = window->PortWindow();
    seen.shown = box->IsShown();
    const LongPoint corner = box->LocalToRootPoint({0, 0});
    POINT topLeft{corner.h, corner.v};
    // The box's corner is first expressed in the window's coordinates and only here in screen
    // coordinates, which WindowFromPoint, ScreenPixel and GetWindowRect all use.
    ClientToScreen(port, &topLeft);
    const LongPoint size = box->GetSize();
    seen.under = WindowFromPoint({topLeft.x + size.h / 2, topLeft.y + size.v / 2});
    // The readout's dark letters.
    for (int y = topLeft.y; y < topLeft.y + size.v; ++y)
      for (int x = topLeft.x; x < topLeft.x + size.h; ++x) seen.ink += ScreenPixel(x, y) == 0;
    seen.boxRight = topLeft.x + size.h;
    HWND bar = GetWindowServices().peerScrollBar(window->Peer(), 1);
    RECT r{};
    // A bar that is missing or hidden leaves barLeft at -1, and the comparison with the box's
    // right edge then fails. The bar must be visible in both layouts, not merely clear of the box.
    if (IsWindowVisible(bar) && GetWindowRect(bar, &r)) seen.barLeft = r.left;
  };
  EXPECT_EQ(RunScript("image-window-size-box", {NewDocument(),
                                                [&] { look(fits, "image-window-size-box"); },
                                                [&] {
                                                  FirstView()->SetZoom(4, false);
                                                  look(scrolls, "image-window-size-box-zoomed");
                                                }}),
            0);
  for (const Seen* seen : {&fits, &scrolls}) {
    SCOPED_TRACE(seen == &fits ? "the photo fits" : "the photo scrolls");
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->under, port) << "a press on the box goes elsewhere";
    EXPECT_GT(seen->ink, 20) << "the box shows no readout";
    EXPECT_GE(seen->barLeft, seen->boxRight) << "the scroll bar covers the box";
  }
}

TEST(ImageWindowTest, ShiftPageDownScrollsTenImagePixelsAtOneToOneAndTwentyScreenPixelsAtTwo) {
  AnswerNewImage(400, 300);
  int32_t atOne = -1, atTwo = -1;
  auto pageDown = [] {
    EventRecord event;
    event.kind = kKeyDownEvent;
    event.keyData = 12;
    event.modifiers = kShiftModifier;
    TImageScroller* scroller = FirstView()->ImageWindow()->ImageScroller();
    // Scrolling back to the origin first makes the offset returned equal to the distance of one
    // key press, whatever the previous call left behind.
    scroller->ScrollToPoint({0, 0}, true);
    scroller->HandleEvent(kKeyDownEventCode, nullptr, &event);
    return scroller->GetScrollOffset().v;
  };
  EXPECT_EQ(RunScript("image-window-keys", {NewDocument(), [&] {
                                              TImageWindow* window = FirstView()->ImageWindow();
                                              const LongPoint at = window->GetLocation();
                                              // The window is made much smaller than the 400 by
                                              // 300 image, because an image that fits has nowhere
                                              // to scroll and both offsets would be 0.
                                              window->SetFrame({at.v, at.h, at.v + 120, at.h + 150}, true);
                                              atOne = pageDown();
                                              FirstView()->SetZoom(2, false);
                                              atTwo = pageDown();
                                            }}),
            0);
  EXPECT_EQ(atOne, 10);
  // At zoom 2 an image pixel takes two screen pixels, so 20 on the screen is the same 10 image
  // pixels as before.
  EXPECT_EQ(atTwo, 20);
}

TEST(ImageWindowTest, AnImageZoomedPastItsWindowGetsScrollBarsInsideTheWindow) {
  AnswerNewImage(100, 100);
  bool hiddenAtFirst = false, shownAfter = false, inside = false;
  EXPECT_EQ(RunScript("image-window-bars",
                      {NewDocument(), [&] {
                         DrawAtIdle();
                         TImageWindow* window = FirstView()->ImageWindow();
                         const WindowServices& services = GetWindowServices();
                         HWND bars[2] = {services.peerScrollBar(window->Peer(), 0),
                                         services.peerScrollBar(window->Peer(), 1)};
                         hiddenAtFirst = !IsWindowVisible(bars[0]) && !IsWindowVisible(bars[1]);
                         // Four times 100 pixels gives a 400 by 400 view, too large for the window
                         // as it was opened, so both bars are needed.
                         FirstView()->SetZoom(4, false);
                         DrawAtIdle();
                         SaveScreen("image-window-bars");
                         shownAfter = IsWindowVisible(bars[0]) && IsWindowVisible(bars[1]);
                         RECT child{};
                         // The bars are measured against the parent of the drawing window, the
                         // document's MDI child. Both rectangles are in screen coordinates, so
                         // they can be compared directly.
                         GetWindowRect(GetParent(window->PortWindow()), &child);
                         inside = true;
                         for (HWND bar : bars) {
                           RECT r{};
                           GetWindowRect(bar, &r);
                           inside = inside && r.left >= child.left && r.right <= child.right && r.top >= child.top &&
                                    r.bottom <= child.bottom;
                         }
                       }}),
            0);
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(shownAfter);
  EXPECT_TRUE(inside);
}

// A newer document window comes in front of the one it overlaps, on the
// screen as in the window order; a click on the older one's visible part
// brings that one forward again, and a click on the newer one back.
TEST(ImageWindowTest, ANewDocumentWindowIsDrawnInFrontOfAnOlderOne) {
  AnswerNewImage(200, 300);
  HWND older = nullptr, newer = nullptr;
  HWND frontAfterNew = nullptr, frontAfterOlderClick = nullptr, frontAfterNewerClick = nullptr;
  int olderPixelsInNewer = -1, newerPixelsInOlder = -1, olderPixelsAfterClick = -1;
  RECT newerRect{}, olderRect{};
  // GW_CHILD gives the child at the top of the Z order, so the first child of the MDI client is
  // the document window in front.
  auto frontChild = [] { return GetWindow(GetMdiClientWindow(), GW_CHILD); };
  auto documentWindow = [](int32_t i) {
    auto* document = static_cast<TImageDocument*>(gApplication->Documents().At(i));
    HWND found = nullptr;
    document->EachView([&](TView* view) {
      if (found == nullptr && IsRasterView(view))
        found = GetParent(static_cast<TRasterView*>(view)->ImageWindow()->PortWindow());
    });
    return found;
  };
  // Pattern pixels of the older document inside a screen rectangle (the
  // newer document is white).
  auto patternPixels = [](const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t p = ScreenPixel(x, y);
        // Pixels of five plain colours are left out. A pattern pixel that happens to have one of
        // them is missed, so the count is a lower bound, and the test asks for either none or more
        // than a generous minimum.
        n += p != 0xFFFFFF && p != 0x808080 && p != 0 && p != 0xC0C0C0 && p != 0xFF;
      }
    return n;
  };
  EXPECT_EQ(RunScript("image-window-front",
                      {NewDocument(), [] { FillPattern(FirstDocument()); },
                       [] {
                         DrawAtIdle();
                         // The answer for the second document is set before the command is posted,
                         // and not earlier, because the first New had to be answered with the
                         // smaller size. The next step then finds both documents.
                         AnswerNewImage(300, 400);
                         PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
                       },
                       [&] {
                         DrawAtIdle();
                         SaveScreen("image-window-front");
                         older = documentWindow(1);
                         newer = documentWindow(2);
                         frontAfterNew = frontChild();
                         GetWindowRect(newer, &newerRect);
                         GetWindowRect(older, &olderRect);
                         // The newer window's inside, below its caption.
                         RECT inside = newerRect;
                         // The margins keep the newer window's caption and borders out of the
                         // count, since their colours could be taken for the pattern.
                         inside.left += 8, inside.top += 30, inside.right -= 8, inside.bottom -= 8;
                         olderPixelsInNewer = patternPixels(inside);
                         // Click on the older window's visible left edge.
                         InjectClick(olderRect.left + 4, olderRect.top + 100);
                       },
                       [&] {
                         DrawAtIdle();
                         SaveScreen("image-window-front-older-clicked");
                         frontAfterOlderClick = frontChild();
                         // The newer window stands lower and to the right, so the overlap runs
                         // from its top left corner to the older window's bottom right one. The
                         // rectangles from the earlier step still hold, as the clicks change the
                         // order of the windows and not their places.
                         RECT overlap{newerRect.left + 8, newerRect.top + 30, olderRect.right - 8,
                                      olderRect.bottom - 8};
                         olderPixelsAfterClick = patternPixels(overlap);
                         // This point near the newer window's bottom right corner lies beyond the
                         // older, smaller window, so the click reaches the newer one although the
                         // older is now in front.
                         InjectClick(newerRect.right - 20, newerRect.bottom - 40);
                       },
                       [&] {
                         DrawAtIdle();
                         frontAfterNewerClick = frontChild();
                         RECT overlap{newerRect.left + 8, newerRect.top + 30, olderRect.right - 8,
                                      olderRect.bottom - 8};
                         newerPixelsInOlder = patternPixels(overlap);
                       }}),
            0);
  // Without this check, steps that never ran would leave both the window and the recorded front
  // child null, and the comparisons would find them equal.
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(frontAfterNew, newer);
  EXPECT_EQ(olderPixelsInNewer, 0) << "the older window is drawn over the newer one";
  EXPECT_EQ(frontAfterOlderClick, older);
  EXPECT_GT(olderPixelsAfterClick, 10000);
  EXPECT_EQ(frontAfterNewerClick, newer);
  // Despite the variable's name this is again a count of the older document's pattern in the
  // overlap. None may be left once the newer window is back in front.
  EXPECT_EQ(newerPixelsInOlder, 0);
}

// The Control-key shortcut of View > Zoom In, in its three forms (Ctrl and
// the "+" with Shift, Ctrl+= and Ctrl with the keypad's +), zooms the
// active window in through the frame's accelerator table.
TEST(ImageWindowTest, ControlPlusZoomsTheActiveWindowIn) {
  AnswerNewImage(60, 80);
  std::vector<int16_t> zooms;
  auto press = [&](int key, std::initializer_list<int> modifiers) {
    // The copied initializer_list refers to its elements and does not own them. They last until
    // the end of the full expression that contains the RunScript call, so press() has to be called
    // inside that argument list and not stored beforehand.
    return [&zooms, key, modifiers] {
      // The zoom is read before the key goes in, so each step records the effect of the previous
      // press. Three presses need a fourth, final reading, which gives 1, 2, 3, 4.
      zooms.push_back(FirstView()->Zoom());
      InjectKeyStroke(key, modifiers);
    };
  };
  EXPECT_EQ(RunScript("image-window-zoom-keys", {NewDocument(), press(VK_OEM_PLUS, {VK_CONTROL, VK_SHIFT}),
                                                 press(VK_OEM_PLUS, {VK_CONTROL}), press(VK_ADD, {VK_CONTROL}),
                                                 [&] { zooms.push_back(FirstView()->Zoom()); }}),
            0);
  EXPECT_EQ(zooms, (std::vector<int16_t>{1, 2, 3, 4}));
}

}  // namespace
