// A dialog built from a template holds the standard controls; clicks and
// keys on their windows reach the dialog as the framework's events, a
// dismissing button ends the modal loop, and popups follow their combo box.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "framework/controls/EditText.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/DialogView.h"
#include "platform/gdi/Bitmap.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Menu.h"
#include "platform/user/WindowPaint.h"
#include "appframe/DialogControlEvents.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "tests/support/GoldenImage.h"

namespace {

// The dialog's container view; logs the events that reach it.
struct TLoggingDialogView : TDialogView {
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override {
    // The target's changes as the focus moves are not the controls' own.
    if (code != kTargetGainedEvent && code != kTargetLostEvent) log.push_back(code);
    return TDialogView::DoEvent(code, source, data);
  }
  bool ValidateTree() override { return accepts; }
  static inline std::vector<EventCode> log;
  static inline bool accepts = true;
};

constexpr int16_t kUnitsMenu = 700;

class DialogControlsTest : public DocumentWindowFixture {
 protected:
  void SetUp() override {
    DocumentWindowFixture::SetUp();
    RegisterObjectClass<TLoggingDialogView>("TLoggingDialogView");
    TLoggingDialogView::log.clear();
    TLoggingDialogView::accepts = true;
    CountedString title("Units:");
    MenuRecord* menu = NewMenuRecord(kUnitsMenu, &title);
    for (const char* item : {"pixels", "inches", "-", "points", "picas"}) MenuAppendItem(menu, CountedString(item));
    MenuDisableItem(menu, 5);
  }
  void TearDown() override {
    DocumentWindowFixture::TearDown();
    DisposeAllMenus();
  }

  static ViewTemplateWriter& Item(ViewTemplateWriter& t, FourCharCode superview, FourCharCode id,
                                  FourCharCode signature, const char* className, int16_t v, int16_t h,
                                  int16_t height, int16_t width, const ViewTemplateWriter::Control& fields = {}) {
    return t.Add({.superview = superview, .id = id, .v = v, .h = h, .height = height, .width = width,
                  .signature = signature, .className = className})
        .ControlFields(fields);
  }
  static ViewTemplateWriter& Code(ViewTemplateWriter& t, FourCharCode code) {
    return t.Value(int16_t(code & 0xFFFF)).Value(int16_t(code >> 16));
  }

  // A dialog of every standard control.
  TWindow* OpenDialog() {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 100, .h = 150, .height = 210, .width = 300, .signature = FourCC("wind"),
           .className = "TWindow"})
        .WindowFields(0, 1 << (15 - 5), kNoFourCC, "Controls");  // owns its port
    t.Add({.superview = FourCC("wind"), .id = FourCC("dlog"), .height = 210, .width = 300,
           .signature = FourCC("dlog"), .className = "TLoggingDialogView"});
    Code(Code(t, FourCC("ok  ")), kNoFourCC);
    const FourCharCode dlog = FourCC("dlog");
    Item(t, dlog, FourCC("clus"), FourCC("clus"), "TCluster", 10, 10, 70, 130).Text("Resolution");
    Item(t, FourCC("clus"), FourCC("rad1"), FourCC("radb"), "TRadio", 20, 10, 16, 100).Value(0).Text("Pixels");
    Item(t, FourCC("clus"), FourCC("rad2"), FourCC("radb"), "TRadio", 42, 10, 16, 100).Value(0).Text("Inches");
    Item(t, dlog, FourCC("chk1"), FourCC("chkb"), "TCheckBox", 14, 160, 16, 120).Value(1).Text("Resample");
    Item(t, dlog, FourCC("txt1"), FourCC("stat"), "TStaticText", 92, 10, 16, 70).Value(0).Text("Width:");
    Item(t, dlog, FourCC("fld1"), FourCC("edit"), "TEditText", 88, 90, 22, 100)
        .Value(0)
        .Text("")
        .Value(8)
        .Value(0);
    Item(t, dlog, FourCC("pop1"), FourCC("popp"), "TPopup", 124, 10, 22, 190).Value(kUnitsMenu).Value(1).Value(80);
    Item(t, dlog, FourCC("ok  "), FourCC("butn"), "TButton", 170, 200, 24, 80).Text("OK");
    Item(t, dlog, FourCC("cncl"), FourCC("butn"), "TButton", 170, 110, 24, 80, {.flags = 8}).Text("Cancel");
    return OpenTemplateWindow(t);
  }

  HWND Own(FourCharCode id) const {
    TView* view = window_->FindSubView(id);
    return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  }
  void ClickOn(HWND control, int dx = -1, int dy = -1) {
    RECT r{};
    GetWindowRect(control, &r);
    AdvanceVirtualClock(1000);
    InjectClick(dx < 0 ? (r.left + r.right) / 2 : r.left + dx, dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy);
    PumpMessages();
  }
  TView* Dialog() const { return window_->FindSubView(FourCC("dlog")); }
  TPopup* Popup(FourCharCode id) const { return dynamic_cast<TPopup*>(window_->FindSubView(id)); }
  // The check marks of a popup's menu, by position.
  std::vector<int> Checked(FourCharCode id) const {
    HMENU menu = static_cast<MenuRecord*>(Popup(id)->GetMenu())->menu;
    std::vector<int> checked;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) checked.push_back(i);
    return checked;
  }
  // The pixels of a control's window on the screen.
  static std::vector<uint32_t> Pixels(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    std::vector<uint32_t> pixels;
    const Bitmap& screen = VirtualScreen::Surface();
    for (int y = r.top; y < r.bottom; ++y) pixels.insert(pixels.end(), screen.Row(y) + r.left, screen.Row(y) + r.right);
    return pixels;
  }
};

TEST_F(DialogControlsTest, TheDialogLooksAsDrawnAndItsControlsReportTheirEvents) {
  ASSERT_NE(OpenDialog(), nullptr);
  for (const char* id : {"rad1", "rad2", "chk1", "txt1", "fld1", "pop1", "ok  ", "cncl"})
    ASSERT_NE(Own(FourCharCode(uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | uint32_t(id[3]))),
              nullptr)
        << id;
  // The default item is the dialog's Enter button.
  EXPECT_EQ(GetDlgCtrlID(Own(FourCC("ok  "))), 1);
  EXPECT_EQ(GetWindowLongPtr(Own(FourCC("ok  ")), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  PaintAllWindows();
  RECT r{};
  GetWindowRect(GetParent(window_->PortWindow()), &r);
  Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
  const Bitmap& screen = VirtualScreen::Surface();
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
  ExpectBitmapMatchesGolden(picture, "tests/appframe/golden/dialog_controls.png", "dialog_controls.png");

  auto& log = TLoggingDialogView::log;
  ClickOn(Own(FourCC("chk1")), 6);
  EXPECT_EQ(log, (std::vector<EventCode>{4}));
  EXPECT_EQ(SendMessage(Own(FourCC("chk1")), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  log.clear();
  ClickOn(Own(FourCC("rad2")), 6);
  EXPECT_EQ(log, (std::vector<EventCode>{12}));
  auto* second = dynamic_cast<TRadio*>(window_->FindSubView(FourCC("rad2")));
  auto* first = dynamic_cast<TRadio*>(window_->FindSubView(FourCC("rad1")));
  EXPECT_TRUE(second->IsOn());
  EXPECT_FALSE(first->IsOn());
  // Typing into the field: the focus arrives without an event, each change is 999.
  log.clear();
  ClickOn(Own(FourCC("fld1")));
  EXPECT_EQ(GetFocus(), Own(FourCC("fld1")));
  InjectKeyStroke('7');
  InjectKeyStroke('2');
  PumpMessages();
  EXPECT_EQ(log, (std::vector<EventCode>{999, 999}));
  CountedString typed;
  dynamic_cast<TEditText*>(window_->FindSubView(FourCC("fld1")))->GetText(typed);
  EXPECT_EQ(typed, "72");
  // A choice in the popup's list: 11, and the menu's check follows it.
  log.clear();
  HWND combo = Own(FourCC("pop1"));
  ClickOn(combo);
  RECT comboRect{};
  GetWindowRect(combo, &comboRect);
  const int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  AdvanceVirtualClock(1000);
  InjectClick(comboRect.left + 20, comboRect.bottom + itemHeight / 2 + itemHeight);  // the second item
  PumpMessages();
  EXPECT_EQ(log, (std::vector<EventCode>{11}));
  auto* popup = dynamic_cast<TPopup*>(window_->FindSubView(FourCC("pop1")));
  EXPECT_EQ(popup->GetCurrentItem(), 2);
  log.clear();
  ClickOn(Own(FourCC("ok  ")));
  EXPECT_EQ(log, (std::vector<EventCode>{3}));
}

TEST_F(DialogControlsTest, ADismissingButtonEndsTheModalLoopWhenTheDialogAgrees) {
  ASSERT_NE(OpenDialog(), nullptr);
  HWND cancel = Own(FourCC("cncl"));
  ASSERT_NE(cancel, nullptr);
  // The dismiss code ends the loop with the button's identifier; 'cncl'
  // needs no agreement, any other identifier needs the dialog's.
  const TView* cancelView = window_->FindSubView(FourCC("cncl"));
  EXPECT_EQ(dynamic_cast<const TControl*>(cancelView)->GetEventCode(), kDismissEvent);
  int step = 0;
  SetMessageWaitHook([&] {
    if (step++ == 0) {
      RECT r{};
      GetWindowRect(cancel, &r);
      AdvanceVirtualClock(1000);
      InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    } else if (step > 20) {
      EndModalLoop(-1);  // the click did not end it
    }
    return true;
  });
  TLoggingDialogView::accepts = false;
  EXPECT_EQ(window_->RunModalDialog(), int32_t(FourCC("cncl")));
  SetMessageWaitHook(nullptr);
  EXPECT_EQ(ControlNotificationToEvent(Dialog(), cancel, MAKEWPARAM(GetDlgCtrlID(cancel), BN_CLICKED)), 3);
}

TEST_F(DialogControlsTest, APopupsListLeavesOutSeparatorsAndItsChoiceSkipsGreyedItems) {
  ASSERT_NE(OpenDialog(), nullptr);
  HWND combo = Own(FourCC("pop1"));
  HMENU menu = static_cast<MenuRecord*>(dynamic_cast<TPopup*>(window_->FindSubView(FourCC("pop1")))->GetMenu())->menu;
  // Items: 0 pixels, 1 inches, 2 separator, 3 points, 4 picas (greyed); the
  // list's entries: pixels, inches, points, picas.
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 4);
  struct Case {
    int old, entry;
    bool taken;
    int checked, shown;  // the menu item checked, the entry shown
  };
  const Case cases[] = {
      {0, 1, true, 1, 1},   // a plain item is taken
      {1, 2, true, 3, 2},   // the entry after the separator is the item after it
      {3, 1, true, 1, 1},
      {3, 3, false, 3, 2},  // one step onto a greyed item that ends the menu goes back
      {1, 3, false, 1, 1},  // so does a jump onto it
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) CheckMenuItem(menu, UINT(i), MF_BYPOSITION | MF_UNCHECKED);
    CheckMenuItem(menu, UINT(c.old), MF_BYPOSITION | MF_CHECKED);
    SendMessage(combo, CB_SETCURSEL, WPARAM(c.entry), 0);
    EXPECT_EQ(SyncPopupMenuWithCombo(Dialog(), combo), c.taken) << c.old << " -> " << c.entry;
    int checked = -1;
    for (int i = 0; i < 5; ++i)
      if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) checked = i;
    EXPECT_EQ(checked, c.checked) << c.old << " -> " << c.entry;
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.shown) << c.old << " -> " << c.entry;
  }
}

TEST_F(DialogControlsTest, PopupsOnOneMenuKeepTheirOwnChoice) {
  // Width and height units, both on one menu.
  ViewTemplateWriter t;
  t.Add({.id = FourCC("wind"), .v = 100, .h = 150, .height = 120, .width = 300, .signature = FourCC("wind"),
         .className = "TWindow"})
      .WindowFields(0, 1 << (15 - 5), kNoFourCC, "Size");
  t.Add({.superview = FourCC("wind"), .id = FourCC("dlog"), .height = 120, .width = 300,
         .signature = FourCC("dlog"), .className = "TLoggingDialogView"});
  Code(Code(t, FourCC("ok  ")), kNoFourCC);
  Item(t, FourCC("dlog"), FourCC("pop1"), FourCC("popp"), "TPopup", 10, 10, 22, 190).Value(kUnitsMenu).Value(1).Value(80);
  Item(t, FourCC("dlog"), FourCC("pop2"), FourCC("popp"), "TPopup", 44, 10, 22, 190).Value(kUnitsMenu).Value(2).Value(80);
  Item(t, FourCC("dlog"), FourCC("ok  "), FourCC("butn"), "TButton", 84, 200, 24, 80).Text("OK");
  const size_t menusBefore = MenuList().size();
  ASSERT_NE(OpenTemplateWindow(t), nullptr);
  EXPECT_EQ(Checked(FourCC("pop1")), std::vector<int>{0});
  EXPECT_EQ(Checked(FourCC("pop2")), std::vector<int>{1});
  PaintAllWindows();
  HWND height = Own(FourCC("pop2"));
  const std::vector<uint32_t> heightShown = Pixels(height);

  // "points" in the first popup's list.
  HWND width = Own(FourCC("pop1"));
  ClickOn(width);
  RECT r{};
  GetWindowRect(width, &r);
  const int itemHeight = int(SendMessage(width, CB_GETITEMHEIGHT, 0, 0));
  AdvanceVirtualClock(1000);
  InjectClick(r.left + 20, r.bottom + itemHeight / 2 + 2 * itemHeight);
  PumpMessages();
  EXPECT_EQ(TLoggingDialogView::log, (std::vector<EventCode>{11}));
  PaintAllWindows();

  EXPECT_EQ(Popup(FourCC("pop1"))->GetCurrentItem(), 4);
  EXPECT_EQ(Checked(FourCC("pop1")), std::vector<int>{3});
  EXPECT_EQ(Popup(FourCC("pop2"))->GetCurrentItem(), 2);
  EXPECT_EQ(Checked(FourCC("pop2")), std::vector<int>{1});
  EXPECT_EQ(SendMessage(height, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Pixels(height), heightShown) << "the height's popup still shows inches";
  // Either popup set from the program leaves the other alone too.
  Popup(FourCC("pop2"))->SetCurrentItem(1, true);
  EXPECT_EQ(Popup(FourCC("pop1"))->GetCurrentItem(), 4);
  EXPECT_EQ(SendMessage(width, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Popup(FourCC("pop2"))->GetCommand(), CommandOfMenuItem(kUnitsMenu, 1));

  // The popups' menus go with the dialog, and with the last of them the menu they came from.
  window_->Free();
  window_ = nullptr;
  EXPECT_EQ(MenuList().size(), menusBefore - 1);
}

}  // namespace
