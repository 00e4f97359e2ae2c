// Dialog controls: reading their template fields, values, tracking a
// windowless control, and the scroll-bar control that scrollers attach.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <vector>

#include "framework/controls/Control.h"
#include "framework/controls/ControlSignatures.h"
#include "framework/controls/ScrollBarControl.h"
#include "framework/views/Adorner.h"
#include "framework/views/Scroller.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "tests/framework/controls/ControlTreeFixture.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/support/FailureTesting.h"

namespace {

// A superview that records the events reaching it.
using TRecordingView = TEventRoot;

// Builds controls from template records under a recording root view. The root belongs to no
// window, so the controls get no native window, and the tests leave them for the root to free.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkClasses();
    root_ = new TRecordingView;
    root_->InitView(nullptr, nullptr, {}, {200, 200}, kSizeFixed, kSizeFixed);
  }
  void TearDown() override { root_->Free(); }

  // Builds the records into the root; answers the first built view.
  TView* Build(const ViewTemplateWriter& t) {
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    TView* result = nullptr;
    // A failure is caught here rather than passed on, so the stream and then the memory beneath it
    // are released on both paths.
    CaughtFailure failure = CatchAnyFailure([&] { builder_.BuildFromStream(nullptr, root_, stream, {}, &result); });
    stream->Free();
    DisposeMemoryHandle(handle);
    // Set on every build, so a test reads the outcome of its latest build: 0 after success,
    // otherwise the failure's code.
    error_ = failure.raised ? failure.error : 0;
    return failure.raised ? nullptr : result;
  }
  // Makes a one-record template with a fixed position and size. A failed build gives null, which
  // the cast passes through, so callers check the result before using it.
  TControl* BuildControl(const ViewTemplateWriter::Control& fields, const char* className = "TControl") {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("ctl "), .v = 10, .h = 20, .height = 30, .width = 40, .signature = FourCC("cntl"),
           .className = className})
        .ControlFields(fields);
    return dynamic_cast<TControl*>(Build(t));
  }

  TViewBuilder builder_;
  TRecordingView* root_ = nullptr;
  ErrorCode error_ = 0;
};

TEST_F(ControlTest, TemplateFieldsBecomeTheControlsState) {
  TControl* plain = BuildControl({.flags = 0, .size = 0, .font = "NoSuchFont"});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetClassID(), FourCC("cntl"));
  EXPECT_EQ(plain->TextStyle().size, 12);  // 0 reads as 12
  EXPECT_EQ(plain->TextStyle().fontNumber, 1);  // unknown font name
  EXPECT_EQ(plain->GetEventCode(), kControlHitEvent);
  EXPECT_FALSE(plain->IsDimmed());
  EXPECT_FALSE(plain->KeepsInset());
  EXPECT_EQ(plain->FindAdorner(kSidesAdornerKey), nullptr);

  // Sides and face each carry a bit above the low byte, and size 9 overrides the named font, so
  // this one record covers several of the reading rules at once.
  TControl* flagged = BuildControl({.sides = 0x10F, .flags = 0xF, .insetTop = 1, .insetLeft = 2, .insetBottom = 3,
                                    .insetRight = 4, .face = 0x102, .size = 9, .red = 7, .font = "NoSuchFont"});
  ASSERT_NE(flagged, nullptr);
  EXPECT_TRUE(flagged->KeepsInset());
  EXPECT_TRUE(flagged->IsDimmed());
  EXPECT_EQ(flagged->GetEventCode(), kDismissEvent);  // flag 3
  EXPECT_EQ(flagged->Inset(), (LongRect{1, 2, 3, 4}));
  // Only the low byte of 0x102 is kept, which leaves 2.
  EXPECT_EQ(flagged->TextStyle().face, 2);
  EXPECT_EQ(flagged->TextStyle().size, 9);
  EXPECT_EQ(flagged->TextStyle().fontNumber, 999);  // size 9 forces the small UI font
  EXPECT_EQ(flagged->TextStyle().colour.red, 7);
  EXPECT_EQ(flagged->UIFontKind(), 0);
  auto* sides = dynamic_cast<TSidesAdorner*>(flagged->FindAdorner(kSidesAdornerKey));
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(sides->Sides(), 0x0F);  // the low byte
}

TEST_F(ControlTest, FontNameLongerThanItsBufferFailsTheBuild) {
  // 32 characters are one too many and 31 just fit, so the two builds pin the limit from both
  // sides.
  EXPECT_EQ(BuildControl({.font = std::string(32, 'x')}), nullptr);
  EXPECT_EQ(error_, -50);
  EXPECT_EQ(root_->CountSubviews(), 0);  // the half-built control is gone
  ASSERT_NE(BuildControl({.font = std::string(31, 'x')}), nullptr);
  EXPECT_EQ(error_, 0);
}

TEST_F(ControlTest, ValuesAreClampedAndSetMaximumFirst) {
  auto* control = new TScrollBarControl;  // a plain valued control
  control->InitControl(root_, {}, {10, 10}, kSizeFixed, kSizeFixed);
  struct Case {
    int32_t value, minimum, maximum, expected;
  };
  // The last case has its minimum above its maximum. Limiting 5 to at most 10 leaves 5, and
  // raising it to at least 20 gives 20; the opposite order would end at 10.
  for (const Case& c : {Case{5, 0, 10, 5}, Case{-3, 0, 10, 0}, Case{11, 0, 10, 10}, Case{5, 20, 10, 20}}) {
    control->SetValues(c.value, c.minimum, c.maximum, false);
    EXPECT_EQ(control->GetValue(), c.expected) << c.value << " in " << c.minimum << ".." << c.maximum;
  }
  // Without a window the title is the stored one; the title query then refuses.
  EXPECT_EQ(control->TitleQuery(), 0);
  control->SetTitle(CountedString("Fred"), false);
  CountedString title;
  control->GetTitle(title);
  EXPECT_EQ(title, "Fred");
  EXPECT_FAILURE(kUnimplemented, control->TitleQuery());
}

TEST_F(ControlTest, WindowlessControlReportsAReleaseInsideItself) {
  TControl* control = BuildControl({});
  ASSERT_NE(control, nullptr);
  control->SetShown(true, false);
  LongPoint anchor{5, 5}, previous{5, 5}, inside{5, 5}, outside{500, 500};
  control->TrackStep(kTrackBegin, anchor, previous, inside, false);
  // A release outside the control reports nothing. The later release at (5, 5) does, so the
  // position at the end of tracking decides.
  control->TrackStep(kTrackEnd, anchor, previous, outside, true);
  EXPECT_TRUE(root_->events.empty());
  control->TrackStep(kTrackEnd, anchor, previous, inside, true);
  ASSERT_EQ(root_->events.size(), 1u);
  EXPECT_EQ(root_->events[0].code, kControlHitEvent);
  EXPECT_EQ(root_->events[0].source, control);
  // The base TControl has no implementation to offer here, and the call fails instead of quietly
  // doing nothing.
  EXPECT_FAILURE(kUnimplemented, control->AbstractControlOperation());
}

TEST_F(ControlTest, ButtonOutsideAnyWindowHasNoWindowAndStillReportsHits) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("ok  "), .height = 20, .width = 60, .signature = FourCC("butn"), .className = "TButton"})
      .ControlFields({})
      .Text("OK");
  auto* button = dynamic_cast<TValueControl*>(Build(t));
  ASSERT_NE(button, nullptr);
  // The root has no window to supply a parent, so the button exists only as a view. Its title and
  // its hit event must work without a native window.
  EXPECT_EQ(button->GetWindowHandle(), nullptr);
  CountedString title;
  button->GetTitle(title);
  EXPECT_EQ(title, "OK");
  button->DoChoice(nullptr);
  ASSERT_EQ(root_->events.size(), 1u);
  EXPECT_EQ(root_->events[0].code, kButtonHitEvent);
}

TEST_F(ControlTest, ScrollersBuildTheirBarsAsScrollBarControls) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("scrl"), .height = 100, .width = 100, .signature = FourCC("scrl"), .className = "TScroller"})
      .ScrollerFields(true, true, 16, 16);
  // The content, 300 by 250, is larger than the 100 by 100 scroller in both directions.
  t.Add({.superview = FourCC("scrl"), .id = FourCC("body"), .height = 300, .width = 250});
  auto* scroller = dynamic_cast<TScroller*>(Build(t));
  ASSERT_NE(scroller, nullptr);
  for (int index : {0, 1}) {
    auto* bar = dynamic_cast<TScrollBarControl*>(scroller->ScrollBarView(index));
    ASSERT_NE(bar, nullptr) << index;
    EXPECT_EQ(bar->GetClassID(), FourCC("ssbr"));
    EXPECT_EQ(bar->Index(), index);
    EXPECT_EQ(bar->ScrollerCount(), 1);
    // Scrollers are numbered from 1 here, whereas ScrollBarView counts its bars from 0.
    EXPECT_EQ(bar->ScrollerAt(1), scroller);
  }
  // A bar serving a second scroller leaves both when it goes.
  auto* other = new TScroller;
  // Created without scroll bars of its own, so the bar found at index 0 afterwards can only be the
  // shared one.
  other->InitScroller(root_, {}, {50, 50}, kSizeFixed, kSizeFixed, {}, false, false);
  auto* bar = static_cast<TScrollBarControl*>(scroller->ScrollBarView(0));
  // Attaching links both sides: the bar counts a second scroller, and that scroller answers with
  // this bar.
  bar->AttachScroller(other);
  EXPECT_EQ(other->ScrollBarView(0), bar);
  EXPECT_EQ(bar->ScrollerCount(), 2);
  bar->Free();
  // Both scrollers must forget the freed bar, or they would keep a pointer to a dead view. The bar
  // at index 1 is separate and stays.
  EXPECT_EQ(scroller->ScrollBarView(0), nullptr);
  EXPECT_EQ(other->ScrollBarView(0), nullptr);
  EXPECT_NE(scroller->ScrollBarView(1), nullptr);
}

}  // namespace
