// Triangle sliders and their sets, the edit slider's finer scales, colour
// ramps and the popup cluster that folds away.
#include "tests/framework/controls/ControlTreeFixture.h"

#include <vector>

#include "framework/controls/BandRamp.h"
#include "framework/controls/Button.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/views/ClassRegistry.h"

namespace {

// Makes slider sets and thumbs in code: MakeSet lays a track in the root or in another view, and
// AddSlider puts a thumb with its range and value on it. The tests then set a position and read
// the value, or the reverse, or ask the set which thumb a press takes.
class SlidersTest : public ControlTreeFixture {
 protected:
  // A horizontal set whose track is the given length.
  TSliderSet* MakeSet(int32_t track, TView* superview = nullptr) {
    auto* set = new TSliderSet;
    // The view is 10 longer than the track, so a track of 256 needs a width of 266.
    set->InitView(nullptr, superview != nullptr ? superview : root_, {0, 0}, {20, track + 10}, kSizeFixed,
                  kSizeFixed);
    return set;
  }
  TValueSlider* AddSlider(TSliderSet* set, int16_t kind, int32_t minimum, int32_t maximum, int32_t value) {
    auto* slider = new TValueSlider;
    set->AddSlider(slider);
    // The start value is turned into a position on the track, so the set must have its size by
    // now.
    slider->InitTriangleSlider(set, nullptr, kind, 1, 0, CountedString(), minimum, maximum, value);
    return slider;
  }
};

TEST_F(SlidersTest, PositionsMapToValuesThroughBreakpoints) {
  TSliderSet* set = MakeSet(256);
  EXPECT_EQ(set->TrackLength(), 256);
  TValueSlider* slider = AddSlider(set, 0, 0, 255, 0);
  // 256 positions for 256 values map one to one.
  slider->SetPosition(128, false);
  EXPECT_EQ(slider->GetValue(), 128);
  TSliderSet* shorter = MakeSet(246);
  TValueSlider* broken = AddSlider(shorter, 0, 0, 255, 0);
  // Positions 0 to 245 have to cover 256 values. The breakpoint pins position 128 to value 128:
  // below it the two stay equal, and above it 117 steps cover 127 values, ending at 245 for 255.
  broken->InsertBreakpoint(128, 128);
  struct Case {
    int32_t position, value;
  };
  for (const Case& c : {Case{64, 64}, Case{128, 128}, Case{245, 255}, Case{0, 0}}) {
    broken->SetPosition(c.position, false);
    EXPECT_EQ(broken->GetValue(), c.value) << c.position;
  }
  broken->SetValue(64, false, false);
  EXPECT_EQ(broken->Position(), 64);
  broken->SetValue(999, false, false);  // clamped to the last value
  EXPECT_EQ(broken->Position(), 245);
}

TEST_F(SlidersTest, APressTakesTheNearestThumbAndTiesFollowTheKinds) {
  TSliderSet* set = MakeSet(200);
  // With 200 positions for 0 to 199, value and position are equal: the thumbs stand at 90 and 110,
  // and a press at 100 is 10 from both.
  TValueSlider* left = AddSlider(set, 0, 0, 199, 90);
  TValueSlider* right = AddSlider(set, 0, 0, 199, 110);
  EXPECT_EQ(set->ChooseSlider(100), right);  // midway: the right one
  EXPECT_EQ(set->ChooseSlider(95), left);
  // On a tie a thumb of kind 2 left of the press takes over from the one found before it.
  TSliderSet* other = MakeSet(200);
  // The thumb at 110 is added first here, so the one at 90 can only win the tie by its kind and
  // not by its place in the order.
  AddSlider(other, 0, 0, 199, 110);
  TValueSlider* leftPointing = AddSlider(other, 2, 0, 199, 90);
  EXPECT_EQ(other->ChooseSlider(100), leftPointing);
  left->SetEnabled(false, false);
  right->SetEnabled(false, false);
  // Disabled thumbs are passed over, and with none left the answer is null, which a caller has to
  // expect.
  EXPECT_EQ(set->ChooseSlider(100), nullptr);
  // Thumbs are numbered from 1 in the order they were added; a number past the last gives null.
  EXPECT_EQ(set->GetSlider(3), nullptr);
  EXPECT_EQ(set->GetSlider(1), left);
}

TEST_F(SlidersTest, TheSecondEditSliderIsFinerAtTheLowEnd) {
  auto* edit = new TEditSlider2;
  edit->InitControl(root_, {0, 0}, {60, 260}, kSizeFixed, kSizeFixed);
  MakeSet(200, edit);
  auto* field = new TFixedPoint;
  field->InitControl(edit, {30, 0}, {20, 60}, kSizeFixed, kSizeFixed);
  // The track and the number field are already inside the edit slider when SetUp runs; afterwards
  // it has its thumb, and the field follows the value.
  edit->SetUp(1, 500, 0, true, 0);
  TValueSlider* slider = edit->Slider();
  ASSERT_NE(slider, nullptr);
  struct Case {
    int32_t position, value;
  };
  // The 200 positions run in three pieces. Up to 99 each step is one value, from 99 to 149 it is
  // two (100 to 200), and from 149 to 199 it is six (200 to 500).
  for (const Case& c : {Case{99, 100}, Case{149, 200}, Case{0, 1}, Case{199, 500}}) {
    edit->SetPosition(c.position, false);
    EXPECT_EQ(edit->GetValue(), c.value) << c.position;
  }
  // The field follows the slider.
  edit->SetValue(200, false);
  EXPECT_EQ(field->StoredText(), "200");
  EXPECT_EQ(slider->Position(), 149);
}

TEST(BandRampTest, RampsRunTheWholeRange) {
  std::vector<uint8_t> ramp = BuildRampTable(256, true);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp[size_t(i)], i);
  EXPECT_EQ(BuildRampTable(2, true), (std::vector<uint8_t>{0, 255}));
  // A falling ramp of three has its middle at 127.5, which rounds up to 128.
  EXPECT_EQ(BuildRampTable(3, false), (std::vector<uint8_t>{255, 128, 0}));
  TBandRamp band;
  band.SetBandAndMode(4, 5, false);  // CMYK has four components
  EXPECT_EQ(band.Band(), -7);
  band.SetBandAndMode(7, 1, false);
  EXPECT_EQ(band.Mode(), 1);
  EXPECT_EQ(band.Band(), -7);
  // Band 9 is not kept but falls back to 1, whereas 7 in the same mode gave -7.
  band.SetBandAndMode(9, 1, false);
  EXPECT_EQ(band.Band(), 1);
}

TEST_F(SlidersTest, UncheckingAPopupClustersBoxFoldsIt) {
  ViewTemplateWriter t;
  // The cluster's record comes first and the other three name it as their superview. Inside its
  // height of 80 the check box takes 0 to 16, the text 30 to 46 and the popup 54 to 74.
  t.Add({.id = FourCC("pclu"), .v = 10, .h = 10, .height = 80, .width = 200, .signature = FourCC("clus"),
         .className = "TPopupCluster"})
      .ControlFields({})
      .Text("");
  t.Add({.superview = FourCC("pclu"), .id = FourCC("chk1"), .v = 0, .h = 8, .height = 16, .width = 100,
         .signature = FourCC("chkb"), .className = "TCheckBox"})
      .ControlFields({})
      .Value(0)
      .Text("Fade");
  t.Add({.superview = FourCC("pclu"), .id = FourCC("txt1"), .v = 30, .h = 8, .height = 16, .width = 100,
         .signature = FourCC("stat"), .className = "TStaticText"})
      .ControlFields({})
      .Value(0)
      .Text("Steps");
  t.Add({.superview = FourCC("pclu"), .id = FourCC("pop1"), .v = 54, .h = 8, .height = 20, .width = 150,
         .signature = FourCC("popp"), .className = "TPopup"})
      .ControlFields({})
      .Value(700)
      .Value(1)
      .Value(0);
  // The template names its classes by text, so the name has to be registered before Build.
  RegisterObjectClass<TPopupCluster>("TPopupCluster");
  auto* cluster = dynamic_cast<TPopupCluster*>(Build(t));
  ASSERT_NE(cluster, nullptr);
  auto* box = dynamic_cast<TCheckBox*>(cluster->FindSubView(FourCC("chk1")));
  TView* text = cluster->FindSubView(FourCC("txt1"));
  TView* popup = cluster->FindSubView(FourCC("pop1"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsChecked());  // turned on after building
  box->SetChecked(false, false);
  // SetChecked only changes the box; the hit event, sent here by hand as a click would send it, is
  // what makes the cluster fold.
  box->HandleEvent(kCheckBoxHitEvent, box, nullptr);
  EXPECT_TRUE(cluster->IsFolded());
  EXPECT_FALSE(popup->IsShown());
  EXPECT_FALSE(text->IsShown());
  EXPECT_FALSE(popup->IsEnabled());
  EXPECT_EQ(cluster->GetFrame().bottom - cluster->GetFrame().top, 16);  // down to the check box
  box->SetChecked(true, false);
  box->HandleEvent(kCheckBoxHitEvent, box, nullptr);
  EXPECT_FALSE(cluster->IsFolded());
  EXPECT_TRUE(popup->IsShown());
  // The full height has to survive the folding, as the folded frame of 16 no longer tells it.
  EXPECT_EQ(cluster->GetFrame().bottom - cluster->GetFrame().top, 80);
}

}  // namespace
