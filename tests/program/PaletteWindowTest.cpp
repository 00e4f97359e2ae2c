// Floating palettes built from the program's palette template with panels
// from test templates: the front panel and its tab order, titles, zooming,
// showing and hiding, keeping on the screen and the saved state.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <vector>

#include "framework/objects/ObjectDeque.h"
#include "framework/streams/StreamHandle.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "appframe/ScreenAreas.h"
#include "platform/gdi/Png.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "tests/appframe/DialogClicks.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteDrag.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/palettes/PalettePopout.h"
#include "imageviews/palettes/PaletteTitle.h"

namespace {

// A panel whose compact height the test sets.
class TTestPanel : public TPalettePanel {
 public:
  int16_t GetCompactHeight() override { return compact; }
  void Draw(const LongRect& area) override {
    Rgb48Color saved;
    GetPortForeRGB(saved);
    SetPortForeRGB({0xF0F0, 0xF0F0, 0xE0E0});
    PaintRectWithForeColor(area.OffsetBackCopy(GetLongOffset()).ToShortRect());
    SetPortForeRGB(saved);
  }
  int16_t compact = 0;
};

class PaletteWindowTest : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallPaletteModule();
    RegisterObjectClass<TTestPanel>("TTestPanel");
    StartPaletteModule();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      for (TTestPanel* panel : panels_) panel->Free();
      const std::vector<TFloatPalette*> palettes = FloatingPalettes();
      for (TFloatPalette* palette : palettes) palette->Free();
      EXPECT_TRUE(FloatingPalettes().empty());
      EndPaletteModule();
    }
    ResourceDialogFixture::TearDown();
  }

  // A panel of the size, with title index 5 ("Layers") unless told otherwise.
  TTestPanel* MakePanel(FourCharCode id, int16_t height, int16_t width, int16_t titleIndex = 5,
                        bool resizable = false, int16_t popoutMenu = 0) {
    ViewTemplateWriter t;
    t.Add({.id = id, .height = height, .width = width, .signature = FourCC("panl"), .className = "TTestPanel"});
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    auto* panel = dynamic_cast<TTestPanel*>(builder_.BuildFromStream(nullptr, nullptr, stream, {}));
    stream->Free();
    DisposeMemoryHandle(handle);
    EXPECT_NE(panel, nullptr);
    panel->FinishBuildTree(nullptr);
    panel->SetTitleIndex(titleIndex);
    panel->SetResizable(resizable);
    panel->SetPopoutMenu(popoutMenu);
    panels_.push_back(panel);
    return panel;
  }

  static LongPoint Size(TView* view) { return view->GetSize(); }
  // A point of the strip (its local coordinates) on the screen.
  static POINT OnScreen(TFloatPalette* palette, int v, int h) {
    const LongPoint at = palette->GetLocation();
    return {int(at.h + h), int(at.v + v)};
  }
  // Presses at a screen point, moves along the path one step per poll of the
  // tracking loops and releases after the last step.
  static void DragFrom(POINT from, const std::vector<POINT>& path, int heldKey = 0) {
    AdvanceVirtualClock(1000);
    InjectMouseMove(from.x, from.y);
    if (heldKey != 0) InjectKey(heldKey, true);
    InjectMouseButton(VK_LBUTTON, true);
    size_t next = 0;
    SetPaletteDragStep([&] {
      if (next < path.size()) InjectMouseMove(path[next].x, path[next].y);
      if (next++ == path.size()) InjectMouseButton(VK_LBUTTON, false);
    });
    PumpMessages();
    SetPaletteDragStep(nullptr);
    if (next <= path.size()) InjectMouseButton(VK_LBUTTON, false);  // the loop ended early
    if (heldKey != 0) InjectKey(heldKey, false);
    PumpMessages();
  }
  // A palette of two panels, Layers in front of Swatches, shown.
  TFloatPalette* TwoPanelPalette() {
    TTestPanel* a = MakePanel(FourCC("aaaa"), 120, 200);
    TTestPanel* b = MakePanel(FourCC("bbbb"), 90, 200, 10);
    TFloatPalette* palette = a->GetOrCreatePalette();
    palette->AddPanel(b, false, false);
    palette->SetFrame(palette->GetFrame().OffsetCopy({100 - palette->GetFrame().top, 100 - palette->GetFrame().left}),
                      false);
    palette->OpenAndSelect();
    PumpMessages();
    return palette;
  }

  TViewBuilder builder_;
  std::vector<TTestPanel*> panels_;
};

TEST_F(PaletteWindowTest, PaletteFromTheTemplateFindsItsStripAndButtonAndJoinsTheList) {
  TFloatPalette* palette = NewPanelPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->GetClassID(), FourCC("flot"));
  ASSERT_NE(palette->TitleView(), nullptr);
  ASSERT_NE(palette->PopoutView(), nullptr);
  EXPECT_EQ(palette->PanelOrigin(), (ShortPoint{16, 0}));
  EXPECT_EQ(palette->BaseSize(), (ShortPoint{16, 200}));
  EXPECT_EQ(FloatingPalettes().size(), 1u);
  int16_t front = -1;
  EXPECT_EQ(palette->GetPanelList(front), nullptr);
  EXPECT_EQ(front, 0);
  EXPECT_EQ(palette->GetPanel(1), nullptr);
  ShortPoint full;
  palette->GetFullContentSize(full);
  EXPECT_EQ(full, palette->BaseSize());
  EXPECT_TRUE(palette->CanAcceptPanel());
  EXPECT_FALSE(palette->IsShown());
}

TEST_F(PaletteWindowTest, TitlesComeFromTheListWithoutMenuMarksAndFollowSetTitle) {
  TTestPanel* panel = MakePanel(FourCC("lyrs"), 100, 150);
  CountedString title;
  panel->GetTitle(title);
  EXPECT_EQ(title, "Layers");
  TFloatPalette* palette = panel->GetOrCreatePalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->Title(), "Layers");
  panel->SetTitle(CountedString("&Channels..."), true);
  panel->GetTitle(title);
  EXPECT_EQ(title, "Channels");
  EXPECT_EQ(palette->Title(), "Channels");
  // The same title again leaves the window's title alone.
  palette->TWindow::SetTitle(CountedString("elsewhere"));
  panel->SetTitle(CountedString("Channels"), true);
  EXPECT_EQ(palette->Title(), "elsewhere");
  panel->SetTitle(CountedString(), true);
  panel->GetTitle(title);
  EXPECT_EQ(title, "Layers");
  // A long title is cut to 63 characters.
  panel->SetTitle(CountedString(std::string(80, 'x')), false);
  panel->GetTitle(title);
  EXPECT_EQ(title.Length(), 63);
  EXPECT_EQ(FindPanelById(FourCC("lyrs")), panel);
  EXPECT_EQ(FindPanelById(FourCC("none")), nullptr);
}

TEST_F(PaletteWindowTest, FrontPanelIsTheOnlySubviewAndSizesThePalette) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 100, 150);
  TTestPanel* b = MakePanel(FourCC("bbbb"), 60, 220, 10);
  TFloatPalette* palette = a->GetOrCreatePalette();
  palette->AddPanel(b, false, false);
  EXPECT_EQ(palette->GetFrontPanel(), a);
  EXPECT_EQ(palette->IndexOfPanel(b), 2);
  EXPECT_EQ(b->GetPalette(), palette);
  EXPECT_EQ(a->GetSuperview(), palette);
  EXPECT_EQ(b->GetSuperview(), nullptr);
  EXPECT_EQ(Size(palette), (LongPoint{116, 150}));
  palette->SelectPanelAt(2, false);
  EXPECT_EQ(palette->GetFrontPanel(), b);
  EXPECT_EQ(a->GetSuperview(), nullptr);
  EXPECT_FALSE(a->IsShown());
  EXPECT_EQ(b->GetSuperview(), palette);
  EXPECT_TRUE(b->IsShown());
  EXPECT_EQ(b->GetLocation(), (LongPoint{16, 0}));
  EXPECT_EQ(Size(palette), (LongPoint{76, 220}));
  EXPECT_EQ(palette->Title(), "Swatches");
  // The popout button is on only for a panel with a popout menu.
  EXPECT_FALSE(palette->PopoutView()->IsEnabled());
  b->SetPopoutMenu(44);
  palette->SelectPanelAt(1, false);
  palette->SelectPanelAt(2, false);
  EXPECT_TRUE(palette->PopoutView()->IsEnabled());
}

TEST_F(PaletteWindowTest, RemovingPanelsKeepsTheFrontIndexOnTheRightPanel) {
  struct Case {
    int16_t count, front, removed;
    int16_t frontAfter;  // index after removal, 0 none
    int frontPanelAfter;  // 0-based panel index of the front panel after, -1 none
  };
  const Case cases[] = {
      {3, 2, 2, 2, 2},   // the front panel: the tab to its right comes forward
      {3, 3, 3, 2, 1},   // the last tab while in front: the tab to its left
      {3, 3, 1, 2, 2},   // left of the front: only the index moves
      {3, 1, 3, 1, 0},   // right of the front: nothing moves
      {1, 1, 1, 0, -1},  // the only panel: the palette stays, without a front panel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " panels, front " << c.front << ", removing " << c.removed);
    std::vector<TTestPanel*> made;
    for (int16_t i = 0; i < c.count; ++i) made.push_back(MakePanel(FourCC("pnl0") + uint32_t(i), 50, 100));
    TFloatPalette* palette = NewPanelPalette();
    for (TTestPanel* p : made) palette->AddPanel(p, false, false);
    palette->SelectPanelAt(c.front, false);
    palette->RemovePanel(made[size_t(c.removed - 1)], false);
    int16_t front = -1;
    palette->GetPanelList(front);
    EXPECT_EQ(front, c.frontAfter);
    EXPECT_EQ(palette->GetFrontPanel(), c.frontPanelAfter < 0 ? nullptr : made[size_t(c.frontPanelAfter)]);
    EXPECT_EQ(made[size_t(c.removed - 1)]->GetPalette(), nullptr);
    EXPECT_EQ(palette->PanelCount(), c.count - 1);
    palette->Free();
    for (TTestPanel* p : made) EXPECT_EQ(p->GetPalette(), nullptr);
  }
}

TEST_F(PaletteWindowTest, FreeingAPanelTakesItOutOfItsPaletteAndTheList) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 50, 100);
  TTestPanel* b = MakePanel(FourCC("bbbb"), 50, 100);
  TFloatPalette* palette = a->GetOrCreatePalette();
  palette->AddPanel(b, true, false);
  EXPECT_EQ(AllPanels()->GetSize(), 2);
  panels_.erase(panels_.begin() + 1);
  b->Free();
  EXPECT_EQ(palette->PanelCount(), 1);
  EXPECT_EQ(palette->GetFrontPanel(), a);
  EXPECT_EQ(AllPanels()->GetSize(), 1);
}

TEST_F(PaletteWindowTest, AcceptsPanelsOnlyWithAStripAndUpToTwenty) {
  TFloatPalette* palette = NewPanelPalette();
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(palette->CanAcceptPanel());
    palette->AddPanel(MakePanel(FourCC("pn00") + uint32_t(i), 30, 60), false, false);
  }
  EXPECT_FALSE(palette->CanAcceptPanel());
}

TEST_F(PaletteWindowTest, BringToFrontTogglesTheFrontPanelsPaletteAndRaisesOthers) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 80, 150);
  TTestPanel* b = MakePanel(FourCC("bbbb"), 80, 150);
  a->BringToFront();  // no palette yet: one is made and shown
  TFloatPalette* palette = a->GetPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(palette->IsShown());
  EXPECT_TRUE(palette->IsMeantShown());
  palette->AddPanel(b, false, false);
  a->BringToFront();  // the front panel of a shown palette: hidden
  EXPECT_FALSE(palette->IsShown());
  EXPECT_FALSE(palette->IsMeantShown());
  b->BringToFront();  // behind: comes forward and the palette shows
  EXPECT_TRUE(palette->IsShown());
  EXPECT_EQ(palette->GetFrontPanel(), b);
  a->BringToFront();
  EXPECT_TRUE(palette->IsShown());
  EXPECT_EQ(palette->GetFrontPanel(), a);
}

TEST_F(PaletteWindowTest, ZoomBoxCyclesFullCompactAndCollapsed) {
  TTestPanel* panel = MakePanel(FourCC("aaaa"), 120, 180, 5, true);
  panel->compact = 30;
  TFloatPalette* palette = panel->GetOrCreatePalette();
  palette->OpenAndSelect();
  EXPECT_EQ(palette->GetZoomState(), kZoomFull);
  EXPECT_TRUE(palette->HasSizeBox());
  palette->ZoomBoxClicked();
  EXPECT_EQ(Size(palette).v, 15 + 30 + 1);
  EXPECT_EQ(palette->GetZoomState(), kZoomCompact);
  EXPECT_FALSE(palette->HasSizeBox());
  palette->ZoomBoxClicked();
  EXPECT_EQ(palette->GetZoomState(), kZoomFull);
  EXPECT_EQ(Size(palette), (LongPoint{136, 180}));
  // A double click on the strip collapses, another brings the size back.
  palette->HandleEvent(kCollapsePaletteEvent, palette->TitleView(), nullptr);
  EXPECT_EQ(Size(palette).v, 15);
  EXPECT_TRUE(palette->IsCollapsed());
  palette->HandleEvent(kCollapsePaletteEvent, palette->TitleView(), nullptr);
  EXPECT_EQ(Size(palette), (LongPoint{136, 180}));
  // Without a compact form the first click collapses.
  panel->compact = 0;
  palette->ZoomBoxClicked();
  EXPECT_EQ(Size(palette).v, 15);
  palette->ZoomBoxClicked();
  EXPECT_EQ(Size(palette).v, 136);
  // A user size comes back from collapsed; Ctrl gives the base size.
  palette->ResizeWindow({96, 200});
  EXPECT_EQ(panel->UserSize(), (ShortPoint{80, 200}));
  palette->Zoom(kZoomCollapsed, true);
  EXPECT_EQ(Size(palette).v, 15);
  palette->Zoom(kZoomCollapsed, true);
  EXPECT_EQ(Size(palette), (LongPoint{96, 200}));
  palette->Resize(kZoomBaseSize);
  EXPECT_EQ(Size(palette), (LongPoint{136, 180}));
}

TEST_F(PaletteWindowTest, AShownPaletteOffTheScreenComesBackOneThatShowsAPixelStays) {
  TTestPanel* panel = MakePanel(FourCC("aaaa"), 50, 100);
  TFloatPalette* palette = panel->GetOrCreatePalette();
  palette->SetFrame({-300, 100, -234, 200}, false);
  palette->ToggleShown();
  const LongRect back = palette->GetFrame();
  EXPECT_GE(back.bottom, 0);
  EXPECT_EQ(back.left, 100);
  palette->ToggleShown();
  EXPECT_FALSE(palette->IsShown());
  // The area is the screen inset by 2 and by the frame: a palette whose
  // content reaches one pixel into it stays.
  const ShortPoint inset = palette->ClientInset();
  const int32_t top = 2 + inset.v;
  palette->SetFrame({top - 66 + 1, 100, top + 1, 200}, false);
  palette->ToggleShown();
  EXPECT_EQ(palette->GetFrame().top, top - 65);
}

TEST_F(PaletteWindowTest, SavedStateCarriesThePaletteOnlyForTheFrontPanel) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 50, 100);
  TTestPanel* b = MakePanel(FourCC("bbbb"), 50, 100);
  TFloatPalette* palette = a->GetOrCreatePalette();
  palette->AddPanel(b, false, false);
  auto write = [](TPalettePanel* panel) {
    MemoryHandle handle = NewMemoryHandle(0);
    auto* stream = new THandleStreamObject;
    stream->OpenOn(handle, 0);
    std::vector<uint8_t> bytes;
    {
      TStreamWriter writer;  // takes the stream
      writer.Attach(stream);
      writer.SetByteOrder(kBigEndian);
      panel->WriteState(&writer);
      writer.Flush();
      bytes.assign(HandleData(handle), HandleData(handle) + stream->GetSize());
    }
    DisposeMemoryHandle(handle);
    return bytes;
  };
  const std::vector<uint8_t> behind = write(b);
  EXPECT_EQ(behind.size(), 1u + 8 + 4);
  EXPECT_EQ(behind[0], 0);
  // Never placed: the palette's frame is all zeros.
  const std::vector<uint8_t> front = write(a);
  ASSERT_EQ(front.size(), 1u + 8 + 4 + 4 + 2 + 2 * 4 + 1 + 8);
  EXPECT_EQ(front[0], 1);
  const std::vector<uint8_t> ids(front.begin() + 13, front.begin() + 13 + 14);
  EXPECT_EQ(ids, (std::vector<uint8_t>{'a', 'a', 'a', 'a', 0, 2, 'a', 'a', 'a', 'a', 'b', 'b', 'b', 'b'}));
  EXPECT_EQ(front[27], 0);  // not shown
  EXPECT_EQ(std::vector<uint8_t>(front.end() - 8, front.end()), std::vector<uint8_t>(8, 0));
  palette->OpenAndSelect();
  const std::vector<uint8_t> shown = write(a);
  EXPECT_EQ(shown[27], 1);
  const LongRect f = palette->GetFrame();
  EXPECT_EQ(int16_t(shown[28] << 8 | shown[29]), f.top);
  EXPECT_EQ(int16_t(shown[30] << 8 | shown[31]), f.left);
  // Reading the state back changes neither grouping nor place.
  MemoryHandle handle = NewMemoryHandle(int32_t(shown.size()));
  std::copy(shown.begin(), shown.end(), HandleData(handle));
  auto* stream = new THandleStreamObject;
  stream->OpenOn(handle, 0);
  {
    TStreamReader reader;
    reader.Attach(stream);
    reader.SetByteOrder(kBigEndian);
    b->ReadState(&reader);
    EXPECT_EQ(reader.GetPosition(), int32_t(shown.size()));
  }
  DisposeMemoryHandle(handle);
  EXPECT_EQ(palette->GetFrame(), f);
  EXPECT_EQ(palette->GetFrontPanel(), a);
  EXPECT_EQ(FloatingPalettes().size(), 1u);
}

TEST_F(PaletteWindowTest, TabsStartAtFourAndPullTogetherWhenTheStripIsNarrow) {
  TFloatPalette* palette = TwoPanelPalette();
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  ASSERT_NE(strip, nullptr);
  strip->LayoutTabs(true);
  const int16_t w1 = strip->TabWidth(1), w2 = strip->TabWidth(2);
  EXPECT_GT(w1, 20);
  EXPECT_EQ(strip->TabLeft(1), 4);
  EXPECT_EQ(strip->TabLeft(2), 4 + w1 + 14);
  const int32_t needed = strip->TabLeft(2) + w2 + 22;
  const LongRect f = strip->GetFrame();
  strip->SetFrame({f.top, f.left, f.bottom, f.left + needed - 5}, false);
  strip->LayoutTabs(true);
  EXPECT_EQ(strip->TabLeft(1), 4);
  EXPECT_EQ(strip->TabLeft(2), 4 + w1 + 14 - 5);
}

// Sixteen tabs of long and one-letter titles in a strip far too narrow for
// them: whichever tab is in front, a sweep along the top row and along a row
// near the bottom (through the slants) finds every tab with a slice of its
// own, so each can be seen and clicked.
TEST_F(PaletteWindowTest, ACrowdedStripLeavesEveryTabInSightAndClickable) {
  const char* titles[16] = {"Welcome",       "Picture", "Choose a Card", "4", "Get Photo", "Ready",
                            "Front of Card", "Text",    "Inside Left",   "5", "Back",      "Inside Right",
                            "Decorate",      "Print It", "Y",            "End"};
  TTestPanel* first = MakePanel(FourCC("t000"), 120, 200);
  first->SetTitle(CountedString(titles[0]), false);
  TFloatPalette* palette = first->GetOrCreatePalette();
  for (int i = 1; i < 16; ++i) {
    TTestPanel* panel = MakePanel(FourCC("t000") + uint32_t(i), 120, 200);
    panel->SetTitle(CountedString(titles[i]), false);
    palette->AddPanel(panel, false, false);
  }
  ASSERT_EQ(palette->PanelCount(), 16);
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  ASSERT_NE(strip, nullptr);
  for (const int32_t width : {520, 420, 360}) {
    for (int16_t front = 1; front <= 16; ++front) {
      // A new front panel sets the palette's size: the strip's width after it.
      palette->SelectPanelAt(front, false);
      const LongRect f = strip->GetFrame();
      strip->SetFrame({f.top, f.left, f.bottom, f.left + width}, false);
      strip->LayoutTabs(true);
      const int16_t height = int16_t(strip->GetSize().v);
      for (const int16_t row : {int16_t(2), int16_t(height - 3)}) {
        std::vector<int> pixels(17, 0);
        for (int16_t h = 0; h < width; ++h) {
          ShortRect rect;
          ++pixels[size_t(strip->GetTabRect({row, h}, front, 16, rect))];
        }
        for (int16_t tab = 1; tab <= 16; ++tab)
          EXPECT_GE(pixels[size_t(tab)], 8) << "strip " << width << ", front " << front << ", row " << row
                                            << ": tab " << tab << " (" << titles[tab - 1] << ")";
      }
    }
  }
}

TEST_F(PaletteWindowTest, ClickingATabBringsItsPanelForward) {
  TFloatPalette* palette = TwoPanelPalette();
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  strip->LayoutTabs(true);
  palette->UpdateNow();
  WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/palette-two-tabs.png");
  const POINT second = OnScreen(palette, 8, strip->TabLeft(2) + 10);
  AdvanceVirtualClock(1000);
  InjectClick(second.x, second.y);
  PumpMessages();
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(2));
  EXPECT_EQ(strip->PressedTab(), 0);
  EXPECT_EQ(palette->Title(), "Swatches");
  palette->UpdateNow();
  WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/palette-second-tab.png");
  // A click where the front tab's slant covers the next tab keeps the front tab.
  strip->LayoutTabs(true);
  const POINT first = OnScreen(palette, 8, strip->TabLeft(1) + 4);
  AdvanceVirtualClock(1000);
  InjectClick(first.x, first.y);
  PumpMessages();
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(1));
  strip->LayoutTabs(true);
  const ShortRect front = strip->GetTabBounds(1);
  const POINT slant = OnScreen(palette, front.top + 12, front.right + 8);
  ASSERT_GE(slant.x - palette->GetLocation().h, strip->TabLeft(2));
  AdvanceVirtualClock(1000);
  InjectClick(slant.x, slant.y);
  PumpMessages();
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(1));
}

TEST_F(PaletteWindowTest, RectanglesSnapBesideOrAboveWithinSixteenPixels) {
  const ShortRect fixed{100, 100, 200, 200};
  struct Case {
    ShortRect moving;
    ShortPoint offset;
  };
  const Case cases[] = {
      {{105, 211, 155, 261}, {-5, -10}},  // right of it: one pixel beyond, tops aligned
      {{150, 30, 195, 95}, {5, 4}},       // left of it: bottoms aligned
      {{150, 30, 250, 95}, {0, 4}},       // neither edge near: no vertical change
      {{210, 120, 260, 190}, {-9, 10}},   // below it: one pixel beyond, right edges aligned
      {{20, 103, 90, 300}, {9, -3}},      // above it: left edges aligned
      {{400, 400, 450, 450}, kNoOffset},  // far away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moving.top << "," << c.moving.left);
    EXPECT_EQ(SnapRectToRect(c.moving, fixed), c.offset);
  }
}

TEST_F(PaletteWindowTest, ShiftPushesToTheNearestClientAreaEdgeAndEdgesSnapWithinSixteen) {
  TFloatPalette* palette = NewPanelPalette();
  ShortRect area;
  GetMdiClientScreenRect(area);
  InsetShortRect(area, 2, 2);
  const ShortRect candidate{int16_t(area.top + 100), int16_t(area.left + 300), int16_t(area.top + 150),
                            int16_t(area.left + 400)};
  // The pointer right of the centre, mostly sideways: flush against the right edge.
  SnapResult r = ComputeSnap(palette, {int16_t((area.top + area.bottom) / 2), int16_t(area.right - 20)}, candidate,
                             false, true);
  EXPECT_EQ(r.offset, (ShortPoint{0, int16_t(area.right - candidate.right)}));
  // Above the centre, mostly upward: the top edge.
  r = ComputeSnap(palette, {int16_t(area.top + 5), int16_t((area.left + area.right) / 2)}, candidate, false, true);
  EXPECT_EQ(r.offset, (ShortPoint{int16_t(area.top - candidate.top), 0}));
  // Without Shift, 12 pixels from the left edge: snapped there, an edge snap.
  const ShortRect nearLeft{int16_t(area.top + 100), int16_t(area.left + 12), int16_t(area.top + 150),
                           int16_t(area.left + 112)};
  r = ComputeSnap(palette, {0, 0}, nearLeft, false, false);
  EXPECT_EQ(r.kind, kEdgeSnap);
  EXPECT_EQ(r.offset, (ShortPoint{0, -12}));
  const ShortRect away{int16_t(area.top + 100), int16_t(area.left + 40), int16_t(area.top + 150),
                       int16_t(area.left + 140)};
  EXPECT_EQ(ComputeSnap(palette, {0, 0}, away, false, false).offset, kNoOffset);
}

TEST_F(PaletteWindowTest, TheLargerOverlapWinsAndOnEqualOverlapsTheFrontPalette) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 100, 100);
  TTestPanel* b = MakePanel(FourCC("bbbb"), 100, 100);
  TFloatPalette* left = a->GetOrCreatePalette();
  TFloatPalette* right = b->GetOrCreatePalette();
  left->SetFrame({100, 100, 216, 200}, false);
  right->SetFrame({100, 300, 216, 400}, false);
  left->OpenAndSelect();
  right->OpenAndSelect();
  const LongRect l = left->OuterFrame(), r = right->OuterFrame();
  auto rect = [&](int32_t leftEdge, int32_t rightEdge) {
    return LongRect{l.top + 10, leftEdge, l.top + 70, rightEdge}.ToShortRect();
  };
  // Between them, nearer the left one: beside it, tops aligned.
  EXPECT_EQ(SnapToPalettes(nullptr, rect(l.right + 3, r.left - 8), false), (ShortPoint{-10, -2}));
  // Exactly as near to both: the front palette (the right one, shown last) wins.
  EXPECT_EQ(SnapToPalettes(nullptr, rect(l.right + 5, r.left - 5), false), (ShortPoint{-10, 4}));
  // A palette does not snap to itself unless it counts.
  EXPECT_EQ(SnapToPalettes(right, rect(l.right + 5, r.left - 5), false), (ShortPoint{-10, -4}));
}

TEST_F(PaletteWindowTest, DraggingTheCaptionSnapsBesideAnotherPaletteAndMovesOnRelease) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 100, 100);
  TTestPanel* b = MakePanel(FourCC("bbbb"), 100, 100);
  TFloatPalette* fixed = a->GetOrCreatePalette();
  TFloatPalette* moving = b->GetOrCreatePalette();
  fixed->SetFrame({100, 100, 216, 200}, false);
  moving->SetFrame({300, 400, 416, 500}, false);
  fixed->OpenAndSelect();
  moving->OpenAndSelect();
  PumpMessages();
  const LongRect before = moving->GetFrame();
  const POINT grip{int(before.left + 40), int(before.top - 6)};  // in the caption
  // Towards the fixed palette's right side, ending 9 pixels right of it and
  // 5 lower: the outline snaps one pixel beyond its side, tops aligned.
  const int dh = (200 + 9) - before.left, dv = (100 + 5) - before.top;
  DragFrom(grip, {{grip.x + dh / 2, grip.y + dv / 2}, {grip.x + dh, grip.y + dv}});
  EXPECT_EQ(moving->OuterFrame().left, fixed->OuterFrame().right + 1);
  EXPECT_EQ(moving->GetFrame().top, fixed->GetFrame().top);
  EXPECT_EQ(Size(moving), (LongPoint{116, 100}));
}


TEST_F(PaletteWindowTest, ACaptionDragReleasedOffTheDesktopOrWithAltMovesNothing) {
  TTestPanel* a = MakePanel(FourCC("aaaa"), 100, 100);
  TFloatPalette* palette = a->GetOrCreatePalette();
  palette->SetFrame({200, 200, 316, 300}, false);
  palette->OpenAndSelect();
  PumpMessages();
  const LongRect before = palette->GetFrame();
  const POINT grip{int(before.left + 40), int(before.top - 6)};
  // Released 2 pixels from the screen's edge: outside the limit, a cancel.
  DragFrom(grip, {{300, 300}, {2, 300}});
  EXPECT_EQ(palette->GetFrame(), before);
  DragFrom(grip, {{grip.x + 60, grip.y + 30}}, VK_MENU);
  EXPECT_EQ(palette->GetFrame(), before);
  // The same drag without Alt moves it.
  DragFrom(grip, {{grip.x + 30, grip.y + 15}, {grip.x + 60, grip.y + 30}});
  EXPECT_EQ(palette->GetFrame(), before.OffsetCopy({30, 60}));
}

TEST_F(PaletteWindowTest, ATabDraggedOntoEmptySpaceTearsItsPanelOffIntoAPaletteOfItsOwn) {
  TFloatPalette* palette = TwoPanelPalette();
  TPalettePanel* swatches = palette->GetPanel(2);
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  strip->LayoutTabs(true);
  const POINT tab = OnScreen(palette, 8, strip->TabLeft(2) + 10);
  DragFrom(tab, {{tab.x + 100, tab.y + 100}, {tab.x + 250, tab.y + 200}});
  ASSERT_EQ(FloatingPalettes().size(), 2u);
  TFloatPalette* torn = swatches->GetPalette();
  ASSERT_NE(torn, nullptr);
  EXPECT_NE(torn, palette);
  EXPECT_TRUE(torn->IsShown());
  EXPECT_EQ(torn->GetFrontPanel(), swatches);
  EXPECT_EQ(torn->GetLocation(), palette->GetLocation().Add({200, 250}));
  EXPECT_EQ(palette->PanelCount(), 1);
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(1));
  EXPECT_FALSE(torn->CentresHorizontally());
  palette->UpdateNow();
  torn->UpdateNow();
  WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/palette-torn-off.png");
  // Its only tab dragged onto the first palette docks it there; the emptied
  // palette goes.
  strip = dynamic_cast<TPaletteTitle*>(torn->TitleView());
  strip->LayoutTabs(true);
  const POINT only = OnScreen(torn, 8, strip->TabLeft(1) + 10);
  const POINT onto = OnScreen(palette, 60, 60);
  DragFrom(only, {{only.x - 50, only.y - 50}, onto});
  EXPECT_EQ(FloatingPalettes().size(), 1u);
  EXPECT_EQ(swatches->GetPalette(), palette);
  EXPECT_EQ(palette->GetFrontPanel(), swatches);
  EXPECT_EQ(palette->IndexOfPanel(swatches), 2);
}

TEST_F(PaletteWindowTest, WithAltAPanelDockedJoinsBehindTheFrontPanel) {
  TFloatPalette* palette = TwoPanelPalette();
  TTestPanel* info = MakePanel(FourCC("info"), 60, 120, 4);
  TFloatPalette* other = info->GetOrCreatePalette();
  other->SetFrame({300, 400, 376, 520}, false);
  other->OpenAndSelect();
  PumpMessages();
  auto* strip = dynamic_cast<TPaletteTitle*>(other->TitleView());
  strip->LayoutTabs(true);
  const POINT tab = OnScreen(other, 8, strip->TabLeft(1) + 10);
  const POINT onto = OnScreen(palette, 60, 60);
  DragFrom(tab, {{tab.x - 40, tab.y - 40}, onto}, VK_MENU);
  EXPECT_EQ(info->GetPalette(), palette);
  EXPECT_EQ(palette->IndexOfPanel(info), 3);
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(1));
  EXPECT_EQ(FloatingPalettes().size(), 1u);
}

TEST_F(PaletteWindowTest, APaletteOfTwentyPanelsTakesNoMoreAndTheTabTearsOffInstead) {
  TFloatPalette* full = NewPanelPalette();
  for (int i = 0; i < 20; ++i) full->AddPanel(MakePanel(FourCC("pn00") + uint32_t(i), 80, 200), i == 0, false);
  full->SetFrame({300, 380, 396, 580}, false);
  full->OpenAndSelect();
  TFloatPalette* palette = TwoPanelPalette();
  TPalettePanel* swatches = palette->GetPanel(2);
  PumpMessages();
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  strip->LayoutTabs(true);
  const POINT tab = OnScreen(palette, 8, strip->TabLeft(2) + 10);
  const POINT onto = OnScreen(full, 50, 100);
  DragFrom(tab, {{tab.x + 50, tab.y + 50}, onto});
  EXPECT_EQ(full->PanelCount(), 20);
  ASSERT_NE(swatches->GetPalette(), nullptr);
  EXPECT_NE(swatches->GetPalette(), full);
  EXPECT_NE(swatches->GetPalette(), palette);
  EXPECT_EQ(FloatingPalettes().size(), 3u);
}


TEST_F(PaletteWindowTest, ADoubleClickOnTheFrontTabCollapsesThePaletteAndAnotherBringsItBack) {
  TFloatPalette* palette = TwoPanelPalette();
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  strip->LayoutTabs(true);
  const LongPoint full = Size(palette);
  const POINT tab = OnScreen(palette, 8, strip->TabLeft(1) + 10);
  auto doubleClick = [&] {
    AdvanceVirtualClock(1000);
    InjectClick(tab.x, tab.y);
    AdvanceVirtualClock(50);
    InjectClick(tab.x, tab.y);
    PumpMessages();
  };
  doubleClick();
  EXPECT_EQ(Size(palette).v, 15);
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(1));
  doubleClick();
  EXPECT_EQ(Size(palette), full);
}


TEST_F(PaletteWindowTest, TheStripAndTheButtonStayLiveAndTheButtonNamesTheFrontPanelsMenu) {
  TFloatPalette* palette = TwoPanelPalette();
  TPalettePanel* swatches = palette->GetPanel(2);
  swatches->SetPopoutMenu(44);
  palette->SelectPanelAt(2, true);
  auto* button = dynamic_cast<TPalettePopout*>(palette->PopoutView());
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_TRUE(button->IsShown());
  EXPECT_EQ(button->GetPopoutMenuId(), 44);
  // The strip gives the button its place and takes it back.
  EXPECT_EQ(palette->TitleView()->GetFrame().right, button->GetFrame().left);
  EXPECT_TRUE(palette->IsLivePoint({4, button->GetFrame().left + 4}));
  EXPECT_TRUE(palette->IsLivePoint({4, 10}));
  EXPECT_FALSE(palette->IsLivePoint({40, 10}));  // the panel: not live unless it says so
  palette->UpdateNow();
  WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/palette-popout.png");
  palette->SelectPanelAt(1, true);
  EXPECT_EQ(button->GetPopoutMenuId(), 0);
  EXPECT_FALSE(button->IsShown());
  EXPECT_EQ(palette->TitleView()->GetFrame().right, button->GetFrame().right);
  // The button keeps its distance from the right edge as the palette widens.
  const int32_t fromRight = palette->GetSize().h - button->GetFrame().left;
  palette->ResizeWindow({palette->GetSize().v, palette->GetSize().h + 40});
  EXPECT_EQ(palette->GetSize().h - button->GetFrame().left, fromRight);
}


TEST_F(PaletteWindowTest, HoldingTheFrontTabStillStartsADragAfterFifteenTicks) {
  TFloatPalette* palette = TwoPanelPalette();
  auto* strip = dynamic_cast<TPaletteTitle*>(palette->TitleView());
  strip->LayoutTabs(true);
  const POINT tab = OnScreen(palette, 8, strip->TabLeft(1) + 10);
  AdvanceVirtualClock(1000);
  InjectMouseMove(tab.x, tab.y);
  InjectMouseButton(VK_LBUTTON, true);
  std::vector<int16_t> pressed;
  int step = 0;
  SetPaletteDragStep([&] {
    pressed.push_back(strip->PressedTab());
    if (step == 0 || step == 1) AdvanceVirtualClock(8 * 16);  // 8 ticks, then 16 in all
    if (step == 3) InjectMouseButton(VK_LBUTTON, false);
    ++step;
  });
  PumpMessages();
  SetPaletteDragStep(nullptr);
  // Not pressed while only a click is tracked; drawn pressed once the drag runs.
  ASSERT_GE(pressed.size(), 3u);
  EXPECT_EQ(pressed[0], 0);
  EXPECT_EQ(pressed[1], 0);
  EXPECT_EQ(pressed.back(), 1);
  EXPECT_EQ(strip->PressedTab(), 0);
  EXPECT_EQ(palette->GetFrontPanel(), palette->GetPanel(1));
}


TEST_F(PaletteWindowTest, APersonSizesAPaletteByItsFrameOnlyWhileItsFrontPanelIsResizable) {
  TTestPanel* layers = MakePanel(FourCC("aaaa"), 120, 200, 5, true);
  TTestPanel* info = MakePanel(FourCC("bbbb"), 90, 200, 4);
  TFloatPalette* palette = layers->GetOrCreatePalette();
  palette->AddPanel(info, false, false);
  palette->SetFrame({100, 100, 236, 300}, false);
  palette->OpenAndSelect();
  PumpMessages();
  auto dragCorner = [&] {
    const LongRect outer = palette->OuterFrame();
    AdvanceVirtualClock(1000);
    InjectMouseMove(outer.right - 1, outer.bottom - 1);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(outer.right + 29, outer.bottom + 19);
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
  };
  dragCorner();
  EXPECT_EQ(Size(palette), (LongPoint{136 + 20, 200 + 30}));
  EXPECT_EQ(layers->UserSize(), (ShortPoint{120 + 20, 200 + 30}));
  palette->SelectPanelAt(2, true);
  const LongPoint fixed = Size(palette);
  EXPECT_FALSE(palette->HasSizeBox());
  dragCorner();
  EXPECT_EQ(Size(palette), fixed);
}

}  // namespace
