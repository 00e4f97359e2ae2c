// Push buttons, check boxes, radio buttons and clusters built from templates
// on real "button" windows, with their events up the handler chain.
#include "tests/framework/controls/ControlTreeFixture.h"

#include "framework/controls/Button.h"
#include "framework/controls/Cluster.h"
#include "platform/user/ButtonClass.h"

namespace {

using ButtonTest = ControlTreeFixture;

TEST_F(ButtonTest, PushButtonFoldsItsInsetAndSmallButtonsDrawThemselves) {
  struct Case {
    int16_t height, width, size;
    int16_t inset;
    LongRect frame;
    DWORD type;
  };
  const Case cases[] = {
      {30, 60, 12, 2, {12, 22, 38, 78}, BS_PUSHBUTTON},  // inset folded in, no margin
      {30, 60, 9, 2, {10, 20, 40, 80}, BS_PUSHBUTTON},   // size 9: a margin of 2
      {13, 13, 12, 0, {10, 20, 23, 33}, BS_OWNERDRAW},
      {14, 13, 12, 0, {10, 20, 24, 33}, BS_PUSHBUTTON},
      {13, 14, 12, 0, {10, 20, 23, 34}, BS_PUSHBUTTON},
  };
  for (const Case& c : cases) {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("ok  "), .v = 10, .h = 20, .height = c.height, .width = c.width,
           .signature = FourCC("butn"), .className = "TButton"})
        .ControlFields({.insetTop = c.inset, .insetLeft = c.inset, .insetBottom = c.inset, .insetRight = c.inset,
                        .size = c.size})
        .Text("OK");
    auto* button = dynamic_cast<TButton*>(Build(t));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetFrame(), c.frame) << c.height << "x" << c.width << " size " << c.size;
    EXPECT_EQ(button->Inset(), LongRect{});
    ASSERT_NE(button->GetWindowHandle(), nullptr);
    EXPECT_EQ(Style(button) & BS_TYPEMASK, c.type) << c.height << "x" << c.width;
    EXPECT_EQ(Style(button) & (WS_GROUP | WS_TABSTOP), WS_GROUP | WS_TABSTOP);
    CountedString title;
    button->GetTitle(title);
    EXPECT_EQ(title, "OK");
    button->Free();
  }
}

TEST_F(ButtonTest, ButtonHitsReportTheirCodeAndTheDismissFlagReplacesIt) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("ok  "), .height = 20, .width = 60, .signature = FourCC("butn"), .className = "TButton"})
      .ControlFields({})
      .Text("OK");
  t.Add({.id = FourCC("cncl"), .v = 30, .height = 20, .width = 60, .signature = FourCC("butn"), .className = "TButton"})
      .ControlFields({.flags = 0x8 | 0x2})  // dismisses, dimmed
      .Text("Cancel");
  ASSERT_NE(Build(t), nullptr);
  auto* ok = dynamic_cast<TButton*>(root_->FindSubView(FourCC("ok  ")));
  auto* cancel = dynamic_cast<TButton*>(root_->FindSubView(FourCC("cncl")));
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(IsWindowEnabled(static_cast<HWND>(ok->GetWindowHandle())));
  EXPECT_FALSE(IsWindowEnabled(static_cast<HWND>(cancel->GetWindowHandle())));
  EXPECT_NE(Style(cancel) & WS_DISABLED, 0u);
  ok->DoChoice(nullptr);
  cancel->DoChoice(nullptr);
  ASSERT_EQ(root_->events.size(), 2u);
  EXPECT_EQ(root_->events[0].code, kButtonHitEvent);
  EXPECT_EQ(root_->events[0].source, ok);
  EXPECT_EQ(root_->events[1].code, kDismissEvent);
  // Redraw of kind 6 dims a control with a window; undimming enables it again.
  ok->Redraw(kRedrawFocusFrame);
  EXPECT_TRUE(ok->IsDimmed());
  EXPECT_FALSE(IsWindowEnabled(static_cast<HWND>(ok->GetWindowHandle())));
  ok->SetDimmed(false, false);
  EXPECT_TRUE(IsWindowEnabled(static_cast<HWND>(ok->GetWindowHandle())));
  // Without a port the window is parked in the holding window.
  HWND parking = CreateWindowEx(0, "ControlHolder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
  HWND previous = HoldingWindow();
  HoldingWindow() = parking;
  ok->AttachPort(nullptr);
  EXPECT_EQ(GetParent(static_cast<HWND>(ok->GetWindowHandle())), parking);
  HoldingWindow() = previous;
}

TEST_F(ButtonTest, CheckBoxGrowsToItsBoxAndStartsInTheTemplatesState) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("chk1"), .v = 20, .height = 8, .width = 80, .signature = FourCC("chkb"),
         .className = "TCheckBox"})
      .ControlFields({})
      .Value(0x101)  // the low byte counts
      .Text("Keep");
  auto* box = dynamic_cast<TCheckBox*>(Build(t));
  ASSERT_NE(box, nullptr);
  // A box is 13 high: d = (13 - 8) / 2 = 2; the top moves up 2, the bottom down 3.
  EXPECT_EQ(box->GetFrame(), (LongRect{18, 0, 31, 80}));
  EXPECT_EQ(Style(box) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  HWND w = static_cast<HWND>(box->GetWindowHandle());
  EXPECT_EQ(SendMessage(w, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_TRUE(box->IsChecked());
  box->Toggle();
  EXPECT_EQ(SendMessage(w, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  // The window's own state wins: a click checked it behind the control's back.
  SendMessage(w, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(box->IsChecked());
}

TEST_F(ButtonTest, ClusterKeepsOneRadioButtonOn) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("clus"), .height = 120, .width = 200, .signature = FourCC("clus"), .className = "TCluster"})
      .ControlFields({})
      .Text("Units");
  for (int i = 0; i < 3; ++i) {
    const FourCharCode id = FourCC("rad0") + FourCharCode(i);
    t.Add({.superview = FourCC("clus"), .id = id, .v = int16_t(20 + 25 * i), .h = 10, .height = 20, .width = 100,
           .signature = FourCC("radb"), .className = "TRadio"})
        .ControlFields({})
        .Value(0)
        .Text("Choice");
  }
  t.Add({.superview = FourCC("clus"), .id = FourCC("othr"), .v = 95, .h = 10, .height = 10, .width = 10});
  MemoryHandle handle = nullptr;
  // Two buttons on at the end of building: the first announces itself and
  // turns the other off before its turn comes.
  TStreamBase* stream = t.Stream(handle);
  TView* built = nullptr;
  builder_.BuildFromStream(nullptr, root_, stream, {}, &built);
  stream->Free();
  DisposeMemoryHandle(handle);
  auto* cluster = dynamic_cast<TCluster*>(built);
  ASSERT_NE(cluster, nullptr);
  TRadio* radios[3];
  for (int i = 0; i < 3; ++i) {
    radios[i] = dynamic_cast<TRadio*>(cluster->FindSubView(FourCC("rad0") + FourCharCode(i)));
    ASSERT_NE(radios[i], nullptr);
  }
  EXPECT_NE(Style(radios[0]) & WS_GROUP, 0u);  // the first subview starts the group
  EXPECT_EQ(Style(radios[1]) & WS_GROUP, 0u);
  EXPECT_EQ(Style(radios[1]) & BS_TYPEMASK, BS_RADIOBUTTON);
  radios[0]->SetOn(true, false);
  radios[2]->SetOn(true, false);
  root_->FinishBuildTree(nullptr);
  EXPECT_TRUE(radios[0]->IsOn());
  EXPECT_FALSE(radios[1]->IsOn());
  EXPECT_FALSE(radios[2]->IsOn());
  EXPECT_EQ(cluster->GetSelection(), FourCC("rad0"));

  // A hit on a button turns the others off; the other view passes its 32 on.
  root_->events.clear();
  radios[1]->HandleEvent(kRadioHitEvent, radios[1], nullptr);
  EXPECT_TRUE(radios[1]->IsOn());
  EXPECT_FALSE(radios[0]->IsOn());
  EXPECT_EQ(cluster->GetSelection(), FourCC("rad1"));
  ASSERT_EQ(root_->events.size(), 2u);
  EXPECT_EQ(root_->events[0].code, kRadioTurnOffEvent);  // from the plain view
  EXPECT_EQ(root_->events[1].code, kRadioHitEvent);
  EXPECT_EQ(root_->events[1].source, radios[1]);

  cluster->Select(FourCC("rad0"));
  EXPECT_TRUE(radios[0]->IsOn());
  EXPECT_FALSE(radios[1]->IsOn());
  EXPECT_EQ(cluster->GetSelection(), FourCC("rad0"));

  CountedString title;
  cluster->GetTitle(title);
  EXPECT_EQ(title, "Units");
  cluster->SetTitle(CountedString(), false);
  cluster->GetTitle(title);
  EXPECT_TRUE(title.IsEmpty());
}

}  // namespace
