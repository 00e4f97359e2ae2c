/*
 * Exercises views without drawing: small trees are built in memory, changed through one call and
 * read back. The cases go from coordinates and the subview tree through sizing, mouse hits, help
 * and adorners to windows and scrollers. Points and sizes are vertical first throughout. Each case
 * frees its topmost view at the end, which takes the views below it along. Cases that need an
 * application put a local one in gApplication and clear it before that object goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/objects/CollectionAdornerList.h"
#include "framework/views/Adorner.h"
#include "framework/views/Scroller.h"
#include "framework/views/SubviewIterator.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/WindowParts.h"

namespace {

// Makes a view of fixed size at a place relative to its superview, or a root when the superview is
// null. The identifier is set apart because InitView does not take one.
TView* NewView(TView* superview, LongPoint location, LongPoint size, FourCharCode id = kNoFourCC) {
  auto* v = new TView;
  v->InitView(nullptr, superview, location, size, kSizeFixed, kSizeFixed);
  v->SetIdentifier(id);
  return v;
}

TEST(ViewCoordinates, SmallOffsetsStayInThePortOrigin) {
  TView* root = NewView(nullptr, {0, 0}, {400, 500});
  TView* a = NewView(root, {10, 20}, {100, 200});
  TView* b = NewView(a, {5, 7}, {50, 60});
  // The port origin is minus the sum of the locations up to the root: -(10 + 5) and -(20 + 7).
  // Going from local to root adds the same 15 and 27, so {1, 1} becomes {16, 28}.
  EXPECT_EQ(b->GetPortOrigin(), (ShortPoint{-15, -27}));
  EXPECT_EQ(b->GetLongOffset(), (LongPoint{0, 0}));
  EXPECT_EQ(b->LocalToRootPoint({1, 1}), (LongPoint{16, 28}));
  EXPECT_EQ(b->RootToLocalPoint({16, 28}), (LongPoint{1, 1}));
  EXPECT_EQ(b->GetVisibleRectField(), (LongRect{0, 0, 50, 60}));
  // A view reaching past its superview is clipped.
  TView* c = NewView(a, {90, 190}, {50, 50});
  // `c` starts at 90,190 in a superview of 100 by 200, so 10 by 10 of its 50 by 50 remains
  // visible.
  EXPECT_EQ(c->GetVisibleRectField(), (LongRect{0, 0, 10, 10}));
  TView* outside = NewView(a, {300, 300}, {5, 5});
  EXPECT_TRUE(outside->GetVisibleRectField().IsEmpty());
  root->Free();
}

TEST(ViewCoordinates, LargeOffsetsSplitIntoPortOriginAndLongOffset) {
  TView* root = NewView(nullptr, {0, 0}, {400, 2000});
  TView* big = NewView(root, {0, 1500}, {100000, 100});
  // The offset of a view is its scroll offset less its location: 70000 - 0 down and 0 - 1500
  // across.
  big->SetScrollOffset({70000, 0}, false);  // extent reaches past 30000
  // total offset (70000, -1500)
  EXPECT_EQ(big->GetPortOrigin(), (ShortPoint{368, -476}));
  // The long offset takes the whole multiples of 1024 and the port origin the rest, with the sign
  // kept: 70000 = 68 x 1024 + 368, and -1500 = -1024 - 476. This keeps port coordinates within 16
  // bits.
  EXPECT_EQ(big->GetLongOffset(), (LongPoint{69632, -1024}));
  // Port coordinates are local minus the long offset.
  EXPECT_EQ(big->LocalToWindowPoint({70010, 5}), (ShortPoint{378, 1029}));
  EXPECT_EQ(big->WindowToLocalPoint(ShortPoint{378, 1029}.Packed()), (LongPoint{70010, 5}));
  // The root is 400 high, so it shows local rows 70000 to 70400; the full width of 100 fits.
  EXPECT_EQ(big->GetVisibleRectField(), (LongRect{70000, 0, 70400, 100}));
  // An extent touching +-30000 stays in 16 bits.
  TView* edge = NewView(root, {0, 0}, {30000, 10});
  EXPECT_EQ(edge->GetLongOffset(), (LongPoint{0, 0}));
  root->Free();
}

TEST(ViewTree, FindSubViewVisitsDepthFirstAndTakesTheLastMatch) {
  TView* root = NewView(nullptr, {0, 0}, {100, 100}, FourCC("root"));
  TView* a = NewView(root, {0, 0}, {10, 10}, FourCC("xxxx"));
  TView* inA = NewView(a, {0, 0}, {5, 5}, FourCC("yyyy"));
  TView* b = NewView(root, {0, 0}, {10, 10}, FourCC("bbbb"));
  TView* inB = NewView(b, {0, 0}, {5, 5}, FourCC("xxxx"));
  TView* inInB = NewView(inB, {0, 0}, {5, 5}, FourCC("xxxx"));
  EXPECT_EQ(root->FindSubView(FourCC("root")), root);
  // The search goes on after `a` matches, and the later match under `b` replaces it. It does not
  // go below a match, or it would end at inInB.
  EXPECT_EQ(root->FindSubView(FourCC("xxxx")), inB);  // not a, not below inB
  EXPECT_EQ(inB->FindSubView(FourCC("xxxx")), inB);   // the view itself first
  EXPECT_EQ(root->FindSubView(FourCC("yyyy")), inA);
  EXPECT_EQ(root->FindSubView(FourCC("none")), nullptr);
  (void)inInB;
  root->Free();
}

TEST(ViewTree, SubviewListComesAndGoesAndIteratesBothWays) {
  TView* root = NewView(nullptr, {0, 0}, {100, 100});
  // The list is made with the first subview and goes with the last, so a view without subviews
  // answers null here, not an empty list.
  EXPECT_EQ(root->GetSubviews(), nullptr);
  TView* a = NewView(root, {}, {1, 1}, FourCC("aaaa"));
  NewView(root, {}, {1, 1}, FourCC("bbbb"));
  TView* c = NewView(root, {}, {1, 1}, FourCC("cccc"));
  std::string order;
  TSubviewIterator back(root, false);
  // Passing false to the iterator walks from the last subview to the first.
  for (TView* v = back.FirstView(); back.More(); v = back.NextView()) order += FourCCText(v->Identifier())[0];
  EXPECT_EQ(order, "cba");
  EXPECT_EQ(a->GetNextHandler(), root);
  c->Free();
  // Positions count from 1 and close up after a removal: with `c` gone, the first call frees
  // 'aaaa' and the second frees 'bbbb', which has moved to position 1.
  root->SubviewAt(1)->Free();
  root->SubviewAt(1)->Free();
  EXPECT_EQ(root->GetSubviews(), nullptr);
  NewView(root, {}, {1, 1});
  EXPECT_EQ(root->CountSubviews(), 1);
  root->Free();
}

TEST(ViewFrames, SizingCodesFollowTheSuperview) {
  TView* root = NewView(nullptr, {0, 0}, {100, 200});
  auto* grows = new TView;
  grows->InitView(nullptr, root, {10, 10}, {50, 60}, kSizeGrowsWithSuperview, kSizeGrowsWithSuperview);
  auto* fills = new TView;
  // The sizing codes are horizontal first, unlike the sizes: here the width comes from the
  // superview and the height stays 1.
  fills->InitView(nullptr, root, {0, 0}, {1, 1}, kSizeFromSuperview, kSizeFixed);
  // InitView leaves the frame at the given 1 by 1 until the codes are applied. Later changes of
  // the superview's frame need no such call.
  fills->FitFrameToSizing();
  EXPECT_EQ(fills->GetSize(), (LongPoint{1, 200}));
  root->SetFrame({0, 0, 130, 220}, false);
  // The root grew by 30 down and 20 across, and the view grows by the same amounts: 50 + 30 and 60
  // + 20.
  EXPECT_EQ(grows->GetSize(), (LongPoint{80, 80}));
  EXPECT_EQ(fills->GetSize(), (LongPoint{1, 220}));
  root->Free();
}

TEST(ViewShowing, HiddenViewsAreNotHitAndDisabledViewsMakeNoCommand) {
  TApplication app;
  // The click below puts its command into the application's queue, so one has to be there.
  gApplication = &app;
  TView* root = NewView(nullptr, {0, 0}, {100, 100});
  TView* child = NewView(root, {10, 10}, {20, 20});
  // IsPointInside takes the child's own coordinates. The clicks below are in the root's: {15, 15}
  // there is {5, 5} in the child at {10, 10}.
  EXPECT_TRUE(child->IsPointInside({5, 5}));
  child->SetShown(false, false);
  EXPECT_FALSE(child->IsPointInside({5, 5}));
  child->SetShown(true, false);
  child->SetHandlerEnabled(false);
  // The disabled child still takes the click, so the answer is true, but no command is queued.
  EXPECT_TRUE(root->HandleMouseDown({15, 15}, nullptr, 0));
  EXPECT_TRUE(app.GetCommandQueue().IsEmpty());
  child->SetHandlerEnabled(true);
  EXPECT_TRUE(root->HandleMouseDown({15, 15}, nullptr, 0));
  ASSERT_EQ(app.GetCommandQueue().GetSize(), 1);
  // Positions in the queue count from 1.
  EXPECT_EQ(static_cast<TCommandBase*>(app.GetCommandQueue().At(1))->GetCommandNumber(), 400);
  root->Free();
  gApplication = nullptr;
}

TEST(ViewHelp, HelpContextComesFromTheNearestViewUp) {
  TView* root = NewView(nullptr, {0, 0}, {100, 100});
  TView* child = NewView(root, {}, {1, 1});
  // 0 stands for no help context: a view with 0 asks upwards, and the root has none yet either.
  EXPECT_EQ(child->GetHelpContext(), 0);
  root->SetHelpContext(77);
  EXPECT_EQ(child->GetHelpContext(), 77);
  child->SetHelpContext(5);
  EXPECT_EQ(child->GetHelpContext(), 5);
  root->Free();
}

TEST(ViewAdorners, ListHoldsDrawUntilTheLastSpecialAdornerGoes) {
  TView* view = NewView(nullptr, {0, 0}, {10, 10});
  EXPECT_EQ(view->AdornerListIfAny(), nullptr);
  view->AddAdorner(SharedAdorner(kSelectionAdornerKey), 10, false);
  ASSERT_NE(view->AdornerListIfAny(), nullptr);
  // Adding one adorner to a view without a list also enters the shared draw adorner, hence two.
  // The order 10 puts the selection adorner before it.
  EXPECT_EQ(view->AdornerListIfAny()->GetSize(), 2);
  EXPECT_EQ(view->AdornerListIfAny()->AdornerAt(1), SharedAdorner(kSelectionAdornerKey));
  EXPECT_EQ(view->FindAdorner(kDrawAdornerKey), SharedAdorner(kDrawAdornerKey));
  auto* sides = new TSidesAdorner;  // owned: freed when removed
  view->AddAdorner(sides, 70, false);
  view->RemoveAdorners(kSidesAdornerKey, false);
  EXPECT_EQ(view->FindAdorner(kSidesAdornerKey), nullptr);
  // With this one gone only the draw adorner would be left, and the list is dropped, so the view
  // is back to its initial state.
  view->RemoveAdorner(SharedAdorner(kSelectionAdornerKey), false);
  EXPECT_EQ(view->AdornerListIfAny(), nullptr);
  view->Free();
}

// Logs its name and each event code, then lets TView handle the event as usual. The log is held by
// reference and must outlive the view.
struct TargetRecorder : TView {
  explicit TargetRecorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override {
    log_.push_back(name_ + " " + std::to_string(code));
    return TView::DoEvent(code, source, data);
  }
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(WindowTarget, SetTargetViewSendsLostThenGained) {
  std::vector<std::string> log;
  auto* window = new TWindow;
  window->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  auto* a = new TargetRecorder(log, "a");
  a->InitView(nullptr, window, {}, {10, 10}, kSizeFixed, kSizeFixed);
  auto* b = new TargetRecorder(log, "b");
  b->InitView(nullptr, window, {}, {10, 10}, kSizeFixed, kSizeFixed);
  window->SetTargetView(a);
  // Drops what the first target change logged, so that only the change from `a` to `b` is
  // compared.
  log.clear();
  window->SetTargetView(b);
  // 25 tells a view that it lost the target and 24 that it gained it; the old target hears first.
  EXPECT_EQ(log, (std::vector<std::string>{"a 25", "b 24"}));
  log.clear();
  window->SetTargetView(b);  // already the target: nothing
  EXPECT_TRUE(log.empty());
  window->SetTargetView(nullptr);
  // Without a target view the window itself is the target. It is no recorder, so the log shows
  // only the loss of `b`.
  EXPECT_EQ(window->GetTargetView(), window);
  EXPECT_EQ(log, (std::vector<std::string>{"b 25"}));
  window->Free();
}

TEST(WindowTitle, PathAndDoubleAmpersand) {
  const CountedString full("C:\\Photos\\Tom && Jerry.jpg");
  // The shown title is the part after the last backslash, with the doubled ampersand made single;
  // the stored title keeps the full text.
  EXPECT_EQ(TitleShownFor(full).ToString(), "Tom & Jerry.jpg");
  auto* window = new TWindow;
  window->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  window->SetTitle(full);
  EXPECT_EQ(window->Title().ToString(), full.ToString());
  // Counted from 0 with the end left out: 3 to 9 is "Photos". Putting in "Pics" makes the range 3
  // to 7, so the next replacement hits just that name.
  window->SetTitleRange(3, 9);
  window->ReplaceTitleRange(CountedString("Pics"));
  EXPECT_EQ(window->Title().ToString(), "C:\\Pics\\Tom && Jerry.jpg");
  // The range follows the text put in: a longer, then a shorter name.
  window->ReplaceTitleRange(CountedString("Pictures"));
  EXPECT_EQ(window->Title().ToString(), "C:\\Pictures\\Tom && Jerry.jpg");
  window->ReplaceTitleRange(CountedString("P"));
  EXPECT_EQ(window->Title().ToString(), "C:\\P\\Tom && Jerry.jpg");
  window->Free();
}

TEST(WindowSizeLimits, MaximumWidthJustAboveTheMinimumBecomesTheMinimum) {
  auto* window = new TWindow;
  window->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  // A maximum width one above the minimum is pulled down to it, 51 to 50; a difference of two, as
  // in the next call, stays. Heights are not affected.
  window->SetSizeLimits({20, 50}, {300, 51});
  EXPECT_EQ(window->MaximumSize(), (ShortPoint{300, 50}));
  window->SetSizeLimits({20, 50}, {300, 52});
  EXPECT_EQ(window->MaximumSize(), (ShortPoint{300, 52}));
  // The desktop part zooms to the minimum size and the zoom-out part to the maximum.
  window->ZoomToLimit(kPartDesktop);
  EXPECT_EQ(window->GetSize(), (LongPoint{20, 50}));
  window->ZoomToLimit(kPartZoomOut);
  EXPECT_EQ(window->GetSize(), (LongPoint{300, 52}));
  window->Free();
}

TEST(WindowClose, KeepingWindowPassesCloseToTheCommandHandler) {
  TApplication app;
  gApplication = &app;
  auto* window = new TWindow;
  window->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  // With this set the window leaves the close command to others, so it still exists to be freed
  // below.
  window->SetKeepOnCloseCommand(true);
  EXPECT_EQ(window->DoMenuCommand(kCloseCommand), 0);  // on to the next handler (none)
  window->Free();
  gApplication = nullptr;
}

TEST(Scroller, RoundToScrollUnit) {
  struct Case {
    int32_t distance, unit, limit, expected;
  };
  // 7, 25 and 40 go to the next multiple of 16: 16, 32 and 48. The limit then caps the result,
  // even off a multiple: 48 becomes 20. A unit of 0 gives no movement.
  for (const Case& c : {Case{7, 16, 1000, 16}, Case{25, 16, 1000, 32}, Case{40, 16, 1000, 48},
                        Case{40, 16, 20, 20}, Case{5, 16, 3, 3}, Case{40, 0, 1000, 0}})
    EXPECT_EQ(RoundToScrollUnit(c.distance, c.unit, c.limit, 0), c.expected)
        << c.distance << " " << c.unit << " " << c.limit;
}

TEST(Scroller, ScrollingStopsAtTheLimitAndWithoutSubviewsThereIsNone) {
  TView* root = NewView(nullptr, {0, 0}, {300, 300});
  auto* scroller = new TScroller;
  scroller->InitScroller(root, {0, 0}, {100, 100}, kSizeFixed, kSizeFixed, {}, false, false);
  scroller->UpdateScrollBars(false);
  EXPECT_EQ(scroller->ContentSize(), (LongPoint{0, 0}));
  EXPECT_EQ(scroller->ScrollLimit(), (LongPoint{0, 0}));
  TView* content = NewView(scroller, {0, 0}, {250, 180});
  EXPECT_EQ(scroller->ContentSize(), (LongPoint{250, 180}));
  // Content less frame: 250 - 100 = 150 and 180 - 100 = 80.
  EXPECT_EQ(scroller->ScrollLimit(), (LongPoint{150, 80}));
  // The 500 is cut to the limit of 150, while 30 is within its limit of 80.
  scroller->ScrollBy({500, 30}, false);
  EXPECT_EQ(scroller->GetScrollOffset(), (LongPoint{150, 30}));
  EXPECT_EQ(content->GetPortOrigin(), (ShortPoint{150, 30}));
  LongPoint delta;
  // At offset {150, 30} the scroller shows 150 to 250 down and 30 to 130 across. 140 is 10 past
  // the right edge, which is rounded to one unit of 16.
  scroller->AutoScrollDelta({200, 140}, delta);  // right of the extent by 10
  EXPECT_EQ(delta, (LongPoint{0, 16}));
  scroller->AutoScrollDelta({149, 50}, delta);  // above the extent by 1: limited by the offset
  EXPECT_EQ(delta, (LongPoint{-16, 0}));
  scroller->RevealRect({0, 0, 10, 10}, {10, 10}, false);
  EXPECT_EQ(scroller->GetScrollOffset(), (LongPoint{0, 0}));
  // A smaller frame keeps the offset within the new limit.
  scroller->ScrollBy({150, 80}, false);
  // The limits become 250 - 200 = 50 and, as 180 is less than 200, 0. The offset {150, 80} is
  // pulled back to these.
  scroller->SetFrame({0, 0, 200, 200}, false);
  EXPECT_EQ(scroller->GetScrollOffset(), (LongPoint{50, 0}));
  root->Free();
}

}  // namespace
