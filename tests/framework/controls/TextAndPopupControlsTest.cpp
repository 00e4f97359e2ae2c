// Static texts, edit fields, popups, the multi-line text view and the
// picture controls built from templates, and the line-end routines between
// the program's texts and the text windows.
#include "tests/framework/controls/ControlTreeFixture.h"

#include <map>
#include <memory>
#include <string>

#include "framework/controls/ControlServices.h"
#include "framework/controls/ControlText.h"
#include "framework/controls/EditText.h"
#include "framework/controls/PictureControls.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TextView.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Edit.h"
#include "platform/user/Menu.h"
#include "platform/user/Static.h"
#include "toolbox/FontServices.h"

namespace {

// Asks the window itself rather than the control, so a test sees what really arrived there. The
// zeroed buffer gives an empty string when nothing is copied; longer texts are cut at 511
// characters.
std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

// The tests compare these names letter by letter, so case counts: "static" and "edit", but
// "ComboBox".
std::string ClassOf(HWND window) {
  char name[32] = {};
  GetClassName(window, name, sizeof name);
  return name;
}

// Menus of the menu manager as the popups see them.
struct FakeMenu {
  int16_t id;
  HMENU menu;
  CountedString title;
};

// Puts functions over real menu handles in place of the menu manager's, so popups can be built and
// changed without one. A menu is made when its id is first asked for and stays in menus_ until
// TearDown, while disposed_ only lists the ids the popups gave up.
class TextControlsTest : public ControlTreeFixture {
 protected:
  void SetUp() override {
    ControlTreeFixture::SetUp();
    // Copied before the changes below, which go straight into the live table through a reference.
    savedServices_ = GetControlServices();
    ControlServices& c = GetControlServices();
    c.menuById = [this](int16_t id) -> PopupMenuRef {
      auto& slot = menus_[id];
      // The first request for an id fills its slot and later ones get the same menu, so check
      // marks last between calls and a test can look at the menu a popup uses.
      if (!slot) {
        HMENU menu = CreatePopupMenu();
        // The three items share the command id 100, so they can only be told apart by position;
        // that is why the functions below pass MF_BYPOSITION.
        for (const char* item : {"Small", "Medium", "Large"}) AppendMenu(menu, MF_STRING, 100, item);
        slot = std::make_unique<FakeMenu>(FakeMenu{id, menu, CountedString("&Size:")});
      }
      return slot.get();
    };
    c.menuHandle = [](PopupMenuRef m) { return static_cast<FakeMenu*>(m)->menu; };
    c.menuId = [](PopupMenuRef m) { return static_cast<FakeMenu*>(m)->id; };
    c.menuTitle = [](PopupMenuRef m, CountedString& out) { out = static_cast<FakeMenu*>(m)->title; };
    // Only noted, not destroyed: the handle stays valid for the test and is destroyed once, in
    // TearDown.
    c.disposeMenu = [this](PopupMenuRef m) { disposed_.push_back(static_cast<FakeMenu*>(m)->id); };
    c.fillComboFromMenu = [](HWND combo, HMENU menu) {
      SendMessage(combo, CB_RESETCONTENT, 0, 0);
      // The rows get no text; what matters is that row i stands for menu item i, so the checked
      // item's position can be selected directly.
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        SendMessage(combo, CB_ADDSTRING, 0, 0);
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) SendMessage(combo, CB_SETCURSEL, WPARAM(i), 0);
      }
    };
    c.findMenuItemWithState = [](HMENU menu, int start, UINT mask) {
      for (int i = start; i < GetMenuItemCount(menu); ++i)
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & mask) return i;
      // Position 0 is a real item, so no match has to be -1.
      return -1;
    };
    c.uncheckAllMenuItems = [](HMENU menu) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i) CheckMenuItem(menu, UINT(i), MF_BYPOSITION | MF_UNCHECKED);
    };
  }
  void TearDown() override {
    // The base frees the root and its controls first, while the replaced services and the menus
    // are still there for popups to call. Only then may the menus go and the table be put back.
    ControlTreeFixture::TearDown();
    for (auto& [id, menu] : menus_) DestroyMenu(menu->menu);
    GetControlServices() = savedServices_;
  }
  // A record of a class that reads the control's fields and then its own.
  static ViewTemplateWriter& Control(ViewTemplateWriter& t, FourCharCode id, FourCharCode signature,
                                     const char* className, int16_t height, int16_t width, const Fields& fields = {}) {
    // Returns the writer so that a caller can chain the class's own fields behind the common ones,
    // in the order the class reads them.
    return t.Add({.id = id, .v = 10, .h = 10, .height = height, .width = width, .signature = signature,
                  .className = className})
        .ControlFields(fields);
  }

  std::map<int16_t, std::unique_ptr<FakeMenu>> menus_;
  std::vector<int16_t> disposed_;
  ControlServices savedServices_;
};

TEST(ControlTextTest, LoneCarriageReturnsGetLineFeedsAndLineFeedsGo) {
  struct Case {
    std::string text;
    int32_t count;
    int32_t lone;
    std::string expanded;
  };
  // A return at the very end of the counted part is counted as lone but gets no line feed, so the
  // count can be one more than the feeds added: "a\rb\r" counts 2 and gains 1.
  const Case cases[] = {
      {"a\rb\rc", 5, 2, "a\r\nb\r\nc"},
      {"a\r\nb", 4, 0, "a\r\nb"},
      {"a\rb\r", 4, 2, "a\r\nb\r"},  // the last character counted gets none
      {"a\rb\rc", 2, 1, "a\rb\rc"},  // only the first count characters
      {"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountLoneCarriageReturns(c.text, c.count), c.lone) << c.text;
    EXPECT_EQ(ExpandLoneCarriageReturns(c.text, c.count), c.expanded) << c.text;
  }
  // The count may be larger than the text: 7 for these 6 characters covers them all. With 2,
  // below, only "a\n" is looked at and the later line feed stays.
  EXPECT_EQ(RemoveLineFeeds("a\r\nb\nc", 7), "a\rbc");
  EXPECT_EQ(RemoveLineFeeds("a\nb\nc", 2), "ab\nc");
}

TEST_F(TextControlsTest, SmallStaticTextHasAWindowOnlyInADialogStyleWindow) {
  for (const bool dialogLook : {false, true}) {
    // The label looks at bit 0x20 of the style of the window it goes into. It is cleared and then
    // set as the pass needs, before Build, because that is when the label's window is made or left
    // out.
    SetWindowLongPtr(HoldingWindow(), GWL_STYLE,
                     (GetWindowLongPtr(HoldingWindow(), GWL_STYLE) & ~LONG_PTR(0x20)) | (dialogLook ? 0x20 : 0));
    ViewTemplateWriter t;
    // The -1 after the common fields is the alignment and turns up as SS_RIGHT below.
    Control(t, FourCC("txt1"), FourCC("stat"), "TStaticText", 20, 100, {.size = 9}).Value(-1).Text("Width:");
    auto* text = dynamic_cast<TStaticText*>(Build(t));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetEventCode(), kStaticTextHitEvent);
    CountedString shown;
    // The text must be readable in both passes, so the control cannot depend on having a window
    // for it.
    text->GetText(shown);
    EXPECT_EQ(shown, "Width:");
    if (!dialogLook) {
      EXPECT_EQ(Own(text), nullptr);
    } else {
      ASSERT_NE(Own(text), nullptr);
      EXPECT_EQ(ClassOf(Own(text)), "static");
      EXPECT_EQ(Style(text) & SS_TYPEMASK, SS_RIGHT);
      // Lone returns get line feeds in the window and lose them again on the way back.
      text->SetText(CountedString("one\rtwo"), false);
      EXPECT_EQ(WindowText(Own(text)), "one\r\ntwo");
      text->GetText(shown);
      EXPECT_EQ(shown, "one\rtwo");
      // The same text again changes nothing in the window.
      SetWindowText(Own(text), "changed behind its back");
      text->SetText(CountedString("one\rtwo"), false);
      // If SetText had written to the window, the text planted there would be gone.
      EXPECT_EQ(WindowText(Own(text)), "changed behind its back");
    }
    // Freed in each pass so that the next label with the same id is built into an empty root.
    text->Free();
  }
  // The guided interface's label never has a window.
  SetWindowLongPtr(HoldingWindow(), GWL_STYLE, GetWindowLongPtr(HoldingWindow(), GWL_STYLE) | 0x20);
  ViewTemplateWriter t;
  Control(t, FourCC("txt2"), FourCC("stat"), "TVXTransparentStaticText", 20, 100).Value(0).Text("Guide");
  TView* guided = Build(t);
  ASSERT_NE(guided, nullptr);
  EXPECT_EQ(Own(guided), nullptr);
}

TEST_F(TextControlsTest, SmallEditFieldsTallEnoughForTwoLinesTakeSeveral) {
  HDC screen = GetDC(nullptr);
  // The limit depends on the height of the interface font, so it is measured here rather than
  // written as a number of pixels. The old font goes back into the device context before that is
  // released.
  HGDIOBJ old = SelectObject(screen, GetUIFont(0));
  TEXTMETRIC tm{};
  GetTextMetrics(screen, &tm);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  const int16_t twoLines = int16_t(2 * tm.tmHeight);
  struct Case {
    int16_t size, height, maximum;
    bool multiline;
    int32_t grown;
    LRESULT limit;
  };
  // One pixel more than two lines is enough for several lines; exactly two lines is not. Size 9
  // fields grow by 4 with several lines and by 2 with one, while size 12 keeps its 60. A maximum
  // of 40 is taken as given; 0 and -3 both end as 255.
  const Case cases[] = {
      {9, int16_t(twoLines + 1), 40, true, 4, 40},
      {9, twoLines, 0, false, 2, 255},  // not more than twice the font's height
      {12, 60, -3, false, 0, 255},      // other sizes keep their frame and one line
  };
  for (const Case& c : cases) {
    ViewTemplateWriter t;
    Control(t, FourCC("fld1"), FourCC("edit"), "TEditText", c.height, 120, {.size = c.size})
        .Value(0)
        .Text("not shown")
        .Value(c.maximum)
        .Value(0);
    auto* field = dynamic_cast<TEditText*>(Build(t));
    ASSERT_NE(field, nullptr) << c.height;
    ASSERT_NE(Own(field), nullptr);
    EXPECT_EQ(ClassOf(Own(field)), "edit");
    EXPECT_EQ((Style(field) & ES_MULTILINE) != 0, c.multiline) << c.height;
    // The two styles exclude each other: an edit window that scrolls sideways would not wrap its
    // lines.
    EXPECT_EQ((Style(field) & ES_AUTOHSCROLL) != 0, !c.multiline);
    EXPECT_EQ(field->GetFrame().bottom - field->GetFrame().top, c.height + c.grown) << c.height;
    EXPECT_EQ(SendMessage(Own(field), EM_GETLIMITTEXT, 0, 0), c.limit);
    EXPECT_EQ(WindowText(Own(field)), "");  // the template's text is only kept
    field->SetTextAndSelect(CountedString("typed"));
    EXPECT_EQ(GetFocus(), Own(field));
    DWORD from = 0, to = 0;
    // The message writes both ends of the selection through the pointers; a distance of 5 means
    // the whole of "typed" is selected.
    SendMessage(Own(field), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(to - from, 5u);
    field->Free();
  }
}

TEST_F(TextControlsTest, PopupsMakeALabelAndAComboBoxOverTheirMenu) {
  ViewTemplateWriter t;
  // The fields are the menu id, the current item and the label's width. 700 with item 2 gets a
  // label 60 wide; the second popup has width 0 and so no label.
  Control(t, FourCC("pop1"), FourCC("popp"), "TPopup", 20, 200).Value(700).Value(2).Value(60);
  // 2240 is the font menu, the one expected to be missing from the disposed ids at the end.
  Control(t, FourCC("pop2"), FourCC("popp"), "TPopup", 20, 200).Value(2240).Value(1).Value(0);
  ASSERT_NE(Build(t), nullptr);
  // Build returns a single view, so both popups are looked up by id under the root.
  auto* labelled = dynamic_cast<TPopup*>(root_->FindSubView(FourCC("pop1")));
  auto* bare = dynamic_cast<TPopup*>(root_->FindSubView(FourCC("pop2")));
  ASSERT_NE(labelled, nullptr);
  ASSERT_NE(bare, nullptr);
  HWND label = static_cast<HWND>(labelled->LabelWindow());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(WindowText(label), "&Size:");
  EXPECT_EQ(GetDlgCtrlID(Own(labelled)), 700);  // the combo box carries the menu id
  EXPECT_EQ(ClassOf(Own(labelled)), "ComboBox");
  RECT combo{}, labelRect{};
  GetWindowRect(Own(labelled), &combo);
  GetWindowRect(label, &labelRect);
  // The label's width moves the combo box 60 to the right, but the label window itself stops 8
  // short, at 52, to leave a gap.
  EXPECT_EQ(combo.left - labelRect.left, 60);
  EXPECT_EQ(labelRect.right - labelRect.left, 60 - 8);
  // Without a label the combo box starts at the frame's left edge.
  EXPECT_EQ(bare->LabelWindow(), nullptr);
  RECT bareRect{};
  GetWindowRect(Own(bare), &bareRect);
  // Both popups are placed at the same h, so the left edge of the first one's label is the frame
  // edge for both.
  EXPECT_EQ(bareRect.left, labelRect.left);
  // The current item follows the menu's check mark both ways.
  EXPECT_EQ(SendMessage(Own(labelled), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(labelled->GetCurrentItem(), 2);
  labelled->SetCurrentItem(3, false);
  HMENU menu = menus_[700]->menu;
  // Setting item 3 has to take the check mark off position 1 as well as put it on position 2, or
  // two items would be checked.
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
  // The mark is moved here without telling the popup. The answer below is then 1, so the popup
  // reads the menu and does not trust a number of its own.
  CheckMenuItem(menu, 2, MF_BYPOSITION | MF_UNCHECKED);
  CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED);
  EXPECT_EQ(labelled->GetCurrentItem(), 1);
  EXPECT_EQ(labelled->CountItems(), 0);  // the menu's own item count comes from the menu manager
  // The font menu is never disposed with its popup; other menus are.
  labelled->Free();
  bare->Free();
  EXPECT_EQ(disposed_, (std::vector<int16_t>{700}));
}

TEST_F(TextControlsTest, TextViewKeepsLoneReturnsAndLimitsItsText) {
  for (const int16_t maximum : {int16_t(0), int16_t(300)}) {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("tev1"), .height = 80, .width = 150, .signature = FourCC("tevw"), .className = "TTEView"});
    // The values must follow the order in which the class reads them; one too many or too few
    // would shift those after it. The sixth is the text limit, the one that changes between
    // passes.
    for (int i = 0; i < 3; ++i) t.Value(0);
    t.Value(1).Value(0).Value(maximum);
    for (int i = 0; i < 6; ++i) t.Value(0);
    t.Value(12);
    for (int i = 0; i < 3; ++i) t.Value(0);
    t.Text("");
    auto* view = dynamic_cast<TTEView*>(Build(t));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Own(view), nullptr);
    EXPECT_EQ(view->GetFrame().right, 150 + 16);  // room for the window's own bar
    EXPECT_EQ(Style(view) & (ES_MULTILINE | WS_VSCROLL), ES_MULTILINE | WS_VSCROLL);
    // A limit of 0 does not mean unlimited here: it becomes 2048.
    EXPECT_EQ(SendMessage(Own(view), EM_GETLIMITTEXT, 0, 0), maximum == 0 ? 2048 : 300);
    const std::string text = "first\rsecond\rthird";
    MemoryHandle block = NewMemoryHandle(int32_t(text.size()));
    // No zero byte is stored, so the handle's size alone tells where the text ends, both here and
    // when it is read back.
    std::memcpy(HandleData(block), text.data(), text.size());
    view->SetText(block);
    // Three lines show that the lone returns became full line ends in the window; the text read
    // back below must have them as lone returns again.
    EXPECT_EQ(SendMessage(Own(view), EM_GETLINECOUNT, 0, 0), 3);
    MemoryHandle back = view->GetText();
    EXPECT_EQ(std::string(HandleData<char>(back), size_t(GetHandleLogicalSize(back))), text);
    view->Free();
  }
}

TEST_F(TextControlsTest, PicturesBecomeBitmapButtonsOnlyForTheirTwoIds) {
  ViewTemplateWriter t;
  Control(t, FourCC("pic1"), FourCC("pict"), "TPicture", 20, 20).Value(-1);
  auto* picture = dynamic_cast<TPicture*>(Build(t));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetEventCode(), kPictureHitEvent);
  // One below an accepted id is already refused, and with a failure rather than a silent return.
  EXPECT_FAILURE(kUnimplemented, picture->CreatePeerWindow(1759));
  // Without the bitmap-button class no window is made, but the id and code change.
  picture->CreatePeerWindow(1760);
  EXPECT_EQ(picture->PictureId(), 1760);
  EXPECT_EQ(picture->GetEventCode(), kButtonHitEvent);
  // An icon of an unknown kind fails its template; the system icons are shown.
  ViewTemplateWriter bad;
  Control(bad, FourCC("ico1"), FourCC("icon"), "TIcon", 32, 32).Value(0).Value(3);
  // Build catches the failure, returns null and leaves its code in error_, so both are checked.
  // The icon's kind is the second value: 3 is unknown, while 2 below is the exclamation mark.
  EXPECT_EQ(Build(bad), nullptr);
  EXPECT_EQ(error_, kUnimplemented);
  ViewTemplateWriter good;
  Control(good, FourCC("ico2"), FourCC("icon"), "TIcon", 32, 32).Value(0).Value(2);
  TView* icon = Build(good);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Style(icon) & SS_TYPEMASK, SS_ICON);
  // Compared by handle, so the window has to hold the system's own icon and not a copy.
  EXPECT_EQ(SendMessage(Own(icon), STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(LoadSystemIcon(IDI_EXCLAMATION)));
}

}  // namespace
