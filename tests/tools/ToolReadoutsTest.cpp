// The painting tools' readouts built from templates: the fade-out, what the
// tablet's pressure varies, and the blend mode with its strength and check
// boxes, each editing the tool it is attached to.
#include "tests/framework/controls/ControlTreeFixture.h"

#include <map>
#include <string>

#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/views/ClassRegistry.h"
#include "platform/user/Input.h"
#include "platform/wintab/Wintab.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/support/BuiltResources.h"
#include "editing/PaintTools.h"
#include "editing/TabletPressure.h"
#include "tools/ToolReadouts.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

// A popup menu of the test: item texts and enabled states.
struct FakeMenu {
  // Both vectors run in parallel. Menu items count from 1, so item n is at index n - 1 in each.
  std::vector<std::string> texts;
  std::vector<bool> enabled;
};

// Joins the control tree fixture to the document helpers, so a readout can be built from a
// template and tested against real documents. The services are global: SetUp replaces them and
// TearDown puts them back. Google Test makes a new fixture object for each test, so the brush and
// the stroke count start fresh.
class ReadoutTest : public ControlTreeFixtureOn<CommandTest> {
 protected:
  void SetUp() override {
    ControlTreeFixtureOn<CommandTest>::SetUp();
    // The templates name their classes as strings, so these registrations must come before a test
    // calls Build.
    RegisterToolReadouts();
    RegisterObjectClass<TMiniCheckBox>("TMiniCheckBox");
    RegisterObjectClass<TFixedPoint>("TFixedPoint");
    RegisterObjectClass<TSliderSet>("TSliderSet");
    InstallPressureSuite();
    ResetTabletState();
    // Must come before InstallFakeMenus, which overwrites entries in the same global record; a
    // later copy would save the fakes.
    savedControls_ = GetControlServices();
    InstallFakeMenus();
    // The callback captures this fixture, so TearDown has to clear the tool services before the
    // fixture is destroyed.
    GetToolServices().endActivePaintStroke = [this] { ++strokesEnded_; };
  }
  void TearDown() override {
    // The view stops being the active one before it is freed, so the global does not point at a
    // deleted view.
    SetActiveImageView(nullptr);
    if (view_ != nullptr) view_->Free();
    GetToolServices() = ToolServices{};
    GetControlServices() = savedControls_;
    ResetTabletState();
    SetWintabStandIn(nullptr);
    // Also lets go of the Alt key that the stylus test presses and does not release.
    ResetInputState();
    ControlTreeFixtureOn<CommandTest>::TearDown();
  }

  // Menu 801 as the program has it: the standard painting modes.
  void InstallFakeMenus() {
    ControlServices& c = GetControlServices();
    // The separators count as items, and the order has to match BlendModeListWithClear, since
    // ItemOn finds a mode's entry by its position in that list. Behind is item 3 and Multiply,
    // after the first separator, item 6.
    menu_.texts = {"Normal", "Dissolve", "Behind", "Clear", "-", "Multiply", "Screen", "Overlay", "Soft Light",
                   "Hard Light", "-", "Darken", "Lighten", "Difference", "-", "Hue", "Saturation", "Color",
                   "Luminosity"};
    menu_.enabled.assign(menu_.texts.size(), true);
    // Any other id gives null, so the fade popup, which asks for 700, works here without a menu.
    c.menuById = [this](int16_t id) -> PopupMenuRef { return id == 801 ? &menu_ : nullptr; };
    c.menuItemCount = [](PopupMenuRef m) { return int(static_cast<FakeMenu*>(m)->texts.size()); };
    c.menuItemText = [](PopupMenuRef m, int n, CountedString& out) {
      out = CountedString(static_cast<FakeMenu*>(m)->texts[size_t(n - 1)]);
    };
    c.enableMenuItem = [](PopupMenuRef m, int n, bool on) { static_cast<FakeMenu*>(m)->enabled[size_t(n - 1)] = on; };
    c.setMenuItemText = [](PopupMenuRef m, int n, const CountedString& text) {
      static_cast<FakeMenu*>(m)->texts[size_t(n - 1)] = std::string(text.View());
    };
  }
  bool ItemOn(BlendMode mode) const {
    // The position in the list counts from 1 like the menu's items, hence the - 1 for the vector.
    return menu_.enabled[size_t(IndexOfBlendModeInList(mode, BlendModeListWithClear) - 1)];
  }

  // Shows the document in an image view that targets the given channels.
  void ViewOf(TImageDocument* document, ChannelMaskBits target) {
    // The old view is deactivated and freed before its replacement is made. The new one gets its
    // document and target channels first, so it is complete when it becomes active.
    SetActiveImageView(nullptr);
    if (view_ != nullptr) view_->Free();
    view_ = new TRasterView;
    view_->SetDocument(document);
    view_->SetTargetChannels(target);
    SetActiveImageView(view_);
  }

  // Builds the readout with the subviews that the tests look up by id. The title starts empty, so
  // the text found there later comes from the readout.
  TBlendReadout* BuildBlendReadout() {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("blen"), .height = 80, .width = 260, .className = "TBlendReadout"});
    t.Add({.superview = FourCC("blen"), .id = FourCC("stit"), .height = 16, .width = 60, .signature = FourCC("stat"),
           .className = "TStaticText"})
        .ControlFields({})
        .Value(0)
        .Text("");
    t.Add({.superview = FourCC("blen"), .id = FourCC("perc"), .h = 70, .height = 20, .width = 50,
           .signature = FourCC("fixp"), .className = "TFixedPoint"})
        .ControlFields({})
        .Value(0)
        .Text("")
        .Value(3)
        .Value(0);
    t.Add({.superview = FourCC("blen"), .id = FourCC("slid"), .v = 20, .height = 12, .width = 110,
           .signature = FourCC("sldr"), .className = "TSliderSet"});
    t.Add({.superview = FourCC("blen"), .id = FourCC("bpop"), .h = 130, .height = 20, .width = 120,
           .signature = FourCC("popp"), .className = "TPopup"})
        .ControlFields({})
        .Value(801)
        .Value(1)
        .Value(0);
    for (auto [id, v, title] :
         {std::tuple{FourCC("clip"), 40, "Preserve Transparency"}, std::tuple{FourCC("wete"), 60, "Wet Edges"}})
      t.Add({.superview = FourCC("blen"), .id = id, .v = int16_t(v), .height = 16, .width = 180,
             .signature = FourCC("chkb"), .className = "TCheckBox"})
          .ControlFields({})
          .Value(0)
          .Text(title);
    // Null if the template yields another class, which is why the callers assert on the result
    // first.
    return dynamic_cast<TBlendReadout*>(Build(t));
  }
  // The array of 5 admits just four-character literals with their terminator, the length of an id.
  static TCheckBox* Box(TView* readout, const char (&id)[5]) {
    return dynamic_cast<TCheckBox*>(readout->FindSubView(FourCC(id)));
  }

  BuiltResources resources_;
  ControlServices savedControls_;
  FakeMenu menu_;
  TRasterView* view_ = nullptr;
  TBrushTool brush_{ToolDescription{}, 8};
  int strokesEnded_ = 0;
};

TEST_F(ReadoutTest, TheFadeoutGoesToTheTool) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("fade"), .height = 60, .width = 240, .className = "TFadeoutReadout"});
  t.Add({.superview = FourCC("fade"), .id = FourCC("fbox"), .height = 14, .width = 80, .signature = FourCC("mchk"),
         .className = "TMiniCheckBox"})
      .ControlFields({.size = 9})
      .Value(0)
      .Text("Fade");
  t.Add({.superview = FourCC("fade"), .id = FourCC("dist"), .h = 90, .height = 20, .width = 50,
         .signature = FourCC("fixp"), .className = "TFixedPoint"})
      .ControlFields({})
      .Value(0)
      .Text("")
      .Value(4)
      .Value(0);
  t.Add({.superview = FourCC("fade"), .id = FourCC("fpop"), .v = 30, .height = 20, .width = 150,
         .signature = FourCC("popp"), .className = "TPopup"})
      .ControlFields({})
      .Value(700)
      .Value(1)
      .Value(0);
  auto* readout = dynamic_cast<TFadeoutReadout*>(Build(t));
  ASSERT_NE(readout, nullptr);
  auto* distance = dynamic_cast<TFixedPoint*>(readout->FindSubView(FourCC("dist")));
  // Set before the tool is attached, so that its distance of 25 lies within the field's range.
  distance->SetRange(0, 9999);
  // The sign and the size of the steps go to different controls: for -25 the distance shows 25 and
  // the popup's second item stands for the minus. GetFade puts the two together again.
  brush_.SetFadeoutSteps(-25);
  readout->SetSettings(&brush_);
  auto* box = dynamic_cast<TMiniCheckBox*>(readout->FindSubView(FourCC("fbox")));
  auto* popup = dynamic_cast<TPopup*>(readout->FindSubView(FourCC("fpop")));
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(distance->GetValue(), 25);
  EXPECT_EQ(popup->GetCurrentItem(), 2);
  EXPECT_EQ(readout->GetFade(), -25);
  // Unticking the box turns the fade off in the tool and ends the stroke.
  box->SetState(false, false);
  // The box is changed without a click, so the test sends the event to the readout itself; the
  // readout then passes the new state to the tool.
  readout->HandleEvent(4, box, nullptr);
  EXPECT_EQ(brush_.GetFadeoutSteps(), 0);
  EXPECT_EQ(strokesEnded_, 1);
  readout->SetFade(0, false);
  EXPECT_FALSE(box->IsChecked());
  EXPECT_TRUE(popup->IsDimmed());
}

TEST_F(ReadoutTest, StylusBoxesNeedATabletAndAltSetsAllFour) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("styl"), .height = 80, .width = 200, .className = "TStylusReadout"});
  t.Add({.superview = FourCC("styl"), .id = FourCC("slab"), .height = 14, .width = 80, .signature = FourCC("stat"),
         .className = "TStaticText"})
      .ControlFields({})
      .Value(0)
      .Text("Stylus:");
  int16_t v = 16;
  // The four boxes are stacked 16 apart, at 16, 32, 48 and 64, below the label.
  for (FourCharCode id : {FourCC("size"), FourCC("colr"), FourCC("opac"), FourCC("pres")}) {
    t.Add({.superview = FourCC("styl"), .id = id, .v = v, .height = 14, .width = 80, .signature = FourCC("chkb"),
           .className = "TCheckBox"})
        .ControlFields({})
        .Value(0)
        .Text(FourCCText(id));
    v = int16_t(v + 16);
  }
  auto* readout = dynamic_cast<TStylusReadout*>(Build(t));
  ASSERT_NE(readout, nullptr);
  // Set while there is no tablet: the box must stay unticked although the tool's option is on.
  brush_.SetStylusOption(0, true);
  readout->Attach(&brush_);
  for (FourCharCode id : {FourCC("size"), FourCC("colr"), FourCC("opac"), FourCC("pres")}) {
    auto* box = dynamic_cast<TCheckBox*>(readout->FindSubView(id));
    EXPECT_FALSE(box->IsChecked()) << FourCCText(id);
    EXPECT_TRUE(box->IsDimmed()) << FourCCText(id);
  }
  EXPECT_TRUE(dynamic_cast<TControl*>(readout->FindSubView(FourCC("slab")))->IsDimmed());

  WintabDeviceStandIn tablet;
  SetWintabStandIn(&tablet);
  ResetTabletState();
  readout->Update(false);
  // The option set on the tool earlier was kept while the box hid it, so it shows as soon as a
  // tablet is there.
  EXPECT_TRUE(Box(readout, "size")->IsChecked());
  EXPECT_FALSE(Box(readout, "size")->IsDimmed());
  // A plain click toggles its option; with Alt every option takes the box's state.
  TCheckBox* colour = Box(readout, "colr");
  colour->SetChecked(true, false);
  readout->HandleEvent(4, colour, nullptr);
  EXPECT_TRUE(brush_.GetStylusOptionB());
  EXPECT_FALSE(brush_.GetStylusOptionC());
  // Alt stays down for the rest of the test.
  InjectKey(VK_MENU, true);
  TCheckBox* opacity = Box(readout, "opac");
  opacity->SetChecked(true, false);
  readout->HandleEvent(4, opacity, nullptr);
  // Size and colour were already on; the Alt click on opacity adds itself and pressure.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(brush_.GetStylusOption(i)) << i;
  EXPECT_TRUE(Box(readout, "pres")->IsChecked());
  // One for each event handled, not one for each option: the Alt click set several options but
  // ended a single stroke.
  EXPECT_EQ(strokesEnded_, 2);
  readout->SetEnabled(false, false);
  EXPECT_TRUE(Box(readout, "size")->IsDimmed());
}

TEST_F(ReadoutTest, BlendItemsFollowTheImageModeAndTransparency) {
  ASSERT_TRUE(resources_.Loaded());
  TBlendReadout* readout = BuildBlendReadout();
  ASSERT_NE(readout, nullptr);
  // Without a document: RGB, transparency targeted, no clear or behind.
  readout->SetOptions(&brush_);
  EXPECT_TRUE(ItemOn(kBlendMultiply));
  EXPECT_FALSE(ItemOn(kBlendClear));
  EXPECT_FALSE(ItemOn(kBlendBehind));
  EXPECT_EQ(menu_.texts[0], "Normal");
  EXPECT_EQ(dynamic_cast<TStaticText*>(readout->FindSubView(FourCC("stit")))->StoredText().View(), "Opacity:");

  // A layer with transparency: clear and behind become usable.
  TImageDocument* layered = Document(20, 30, true);
  // The three colour channels and the transparency. The document alone is not enough to describe
  // the target, so the mask names it.
  ViewOf(layered, ChannelMask(0) | ChannelMask(1) | ChannelMask(2) | ChannelMask(kTransparencySlot));
  readout->Reset();
  EXPECT_TRUE(ItemOn(kBlendClear));
  EXPECT_TRUE(ItemOn(kBlendBehind));
  // The mode is set on the tool directly, so the readout needs Update before its popup shows item
  // 3, Behind.
  brush_.SetMode(kBlendBehind);
  readout->Update();
  EXPECT_EQ(dynamic_cast<TPopup*>(readout->FindSubView(FourCC("bpop")))->GetCurrentItem(), 3);

  // An indexed image: normal is called threshold, and a mode it cannot use
  // falls back to the list's first.
  TImageDocument* indexed = Document(20, 30, false, kModeIndexed);
  ViewOf(indexed, ChannelMask(0));
  // Reset does more than redraw the menu: the brush still has Behind from the layered document,
  // and as that item is now off, the tool itself is set to Normal.
  readout->Reset();
  EXPECT_EQ(menu_.texts[0], "Threshold");
  EXPECT_TRUE(ItemOn(kBlendDissolve));
  EXPECT_FALSE(ItemOn(kBlendMultiply));
  EXPECT_FALSE(ItemOn(kBlendBehind));
  EXPECT_EQ(brush_.GetMode(), kBlendNormal);
  // Wet edges need blending arithmetic, which indexed images lack.
  EXPECT_TRUE(Box(readout, "wete")->IsDimmed());
  // Painting the composite of an indexed image works only by dissolving.
  EXPECT_FALSE(brush_.IsAvailable());
  // Availability follows the tool's current mode, so no call to the readout is needed in between.
  brush_.SetMode(kBlendDissolve);
  EXPECT_TRUE(brush_.IsAvailable());
}

TEST_F(ReadoutTest, BlendCheckBoxesAndTheSliderEditTheTool) {
  ASSERT_TRUE(resources_.Loaded());
  TBlendReadout* readout = BuildBlendReadout();
  ASSERT_NE(readout, nullptr);
  TImageDocument* layered = Document(20, 30, true);
  ViewOf(layered, ChannelMask(0) | ChannelMask(1) | ChannelMask(2) | ChannelMask(kTransparencySlot));
  // Set before the tool is attached; the slider and the percent field below must take 60 from it.
  brush_.SetOpacity(60, false);
  readout->SetOptions(&brush_);
  TCheckBox* clip = Box(readout, "clip");
  TCheckBox* wet = Box(readout, "wete");
  // The transparency box shows the first flag inverted.
  EXPECT_FALSE(clip->IsDimmed());
  // Ticked stands for flag 0, so unticking the box must give the tool 1. The wet edges box is not
  // inverted: ticking it gives 1.
  EXPECT_TRUE(clip->IsChecked());
  clip->SetChecked(false, false);
  readout->HandleEvent(4, clip, nullptr);
  EXPECT_EQ(brush_.OptionFlagA(), 1);
  EXPECT_FALSE(wet->IsDimmed());
  wet->SetChecked(true, false);
  readout->HandleEvent(4, wet, nullptr);
  EXPECT_EQ(brush_.OptionFlagB(), 1);
  // Behind protects nothing: the transparency box is dimmed for it.
  brush_.SetMode(kBlendBehind);
  // Update is needed because the mode was changed on the tool, behind the readout's back.
  readout->Update();
  EXPECT_TRUE(clip->IsDimmed());

  TLabelValueSlider* slider = readout->Slider();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetValue(), 60);
  EXPECT_EQ(dynamic_cast<TFixedPoint*>(readout->FindSubView(FourCC("perc")))->StoredText().View(), "60%");
  // Unlike the check boxes, the slider reports its own change, so the brush gets 35 without a
  // HandleEvent call here.
  slider->SetValue(35, false, true);  // event 2001
  EXPECT_EQ(brush_.GetOpacity(), 35);

  // A tool without a strength: no title, slider off, both boxes dimmed and clear.
  TPaintModeTool plain(ToolDescription{});
  plain.SetStrengthLabel(0);
  // Attaching another tool must replace what the brush left: its wet edges box was ticked and now
  // has to be clear.
  readout->SetOptions(&plain);
  EXPECT_FALSE(slider->IsEnabled());
  EXPECT_TRUE(clip->IsDimmed());
  EXPECT_FALSE(wet->IsChecked());
}

}  // namespace
