// The engine's pictures that report a click at once, the picture button, the
// size cluster's title and the volume button's second event.
#include "tests/framework/controls/ControlTreeFixture.h"

#include "framework/controls/EnginePictures.h"
#include "framework/controls/SizeCluster.h"
#include "framework/controls/VolumePopup.h"
#include "framework/views/TrackingCommand.h"
#include "toolbox/SizeText.h"

namespace {

// Makes controls in code instead of from templates, drives them directly with a click, tracking
// steps or an event, and reads back the codes the root recorded. The root keeps the codes in order
// from SetUp on, so comparing the whole list also shows that nothing else arrived.
class EngineControlsTest : public ControlTreeFixture {
 protected:
  // Controls made in one test lie on top of each other at {10, 10}; that does no harm, as the
  // tests call them directly and no mouse position has to find them.
  template <class T>
  T* Make(LongPoint size = {32, 32}) {
    auto* control = new T;
    control->InitControl(root_, {10, 10}, size, kSizeFixed, kSizeFixed);
    return control;
  }
  std::vector<EventCode> Codes() const {
    std::vector<EventCode> codes;
    for (const Event& e : root_->events) codes.push_back(e.code);
    return codes;
  }
};

TEST_F(EngineControlsTest, PicturesReportAClickAtOnceAndShowTheirAlternate) {
  auto* plain = Make<TNonTrackingPicture>();
  plain->MakeMouseCommand({4, 4}, nullptr, 0);
  EXPECT_EQ(Codes(), std::vector<EventCode>{kPictureHitEvent}) << "no tracking command in between";

  // The alternate is the picture after the template's.
  auto* automatic = Make<TAutoPicture>();
  automatic->SetPicture(1300, false);
  automatic->FinishBuild(nullptr);
  automatic->Draw(automatic->GetExtent());
  EXPECT_EQ(automatic->PictureId(), 1300);
  automatic->SetAlternate(true, false);
  // The id is read after a Draw each time, so what is checked is the picture in use: 1300 + 1.
  automatic->Draw(automatic->GetExtent());
  EXPECT_EQ(automatic->PictureId(), 1301);
  auto* binary = Make<TBinaryPicture>();
  binary->SetPicture(1400, false);
  binary->FinishBuild(nullptr);
  binary->SetAlternate(true, false);
  binary->Draw(binary->GetExtent());
  EXPECT_EQ(binary->PictureId(), 1401);
  // Switching back has to land on 1400 itself; the step to the alternate must not add up.
  binary->SetAlternate(false, false);
  binary->Draw(binary->GetExtent());
  EXPECT_EQ(binary->PictureId(), 1400);
}

TEST_F(EngineControlsTest, APictureButtonIsPressedWhileTheMouseIsInsideAndReportsARelease) {
  auto* button = Make<TPictureButton>();
  LongPoint anchor{4, 4}, previous{4, 4}, inside{4, 4}, outside{100, 100};
  button->TrackStep(kTrackBegin, anchor, previous, inside, false);
  EXPECT_TRUE(button->Pressed());
  button->TrackStep(kTrackContinue, anchor, previous, outside, true);
  EXPECT_FALSE(button->Pressed());
  button->TrackStep(kTrackContinue, anchor, previous, inside, true);
  EXPECT_TRUE(button->Pressed());
  button->TrackStep(kTrackEnd, anchor, previous, inside, false);
  EXPECT_FALSE(button->Pressed());
  // Only the release reports: leaving and coming back add no event, so four steps give one code.
  EXPECT_EQ(Codes(), std::vector<EventCode>{kButtonHitEvent});
}

TEST_F(EngineControlsTest, SizeClusterTitleEndsWithItsSize) {
  auto* cluster = Make<TSizeCluster>({60, 200});
  cluster->SetTitle(CountedString("Scratch: "), false);
  cluster->SetValue(1536 * 1024, false);
  CountedString title;
  cluster->GetTitle(title);
  // The expected size comes from the same formatter, so the test does not depend on how sizes are
  // written.
  EXPECT_EQ(title.ToString(), "Scratch: " + FormatByteSize(1536 * 1024).ToString());
  cluster->ClearValue(false);
  // -1 stands for no value, which leaves 0 free as a size.
  EXPECT_EQ(cluster->Value(), -1);
}

TEST_F(EngineControlsTest, TheVolumeButtonFollowsItsClickWithEvent1004) {
  auto* button = Make<TVolumePopup>({20, 80});
  button->HandleEvent(kButtonHitEvent, button, nullptr);
  EXPECT_EQ(Codes(), (std::vector<EventCode>{kButtonHitEvent, kVolumeChosenEvent}));
}

}  // namespace
