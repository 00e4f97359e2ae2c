// The tools palette as a person uses it: its sixteen buttons, the paint
// colours and the mode buttons on the screen; a click chooses a tool (the
// button shows pressed and the Options panel shows that tool's options),
// Alt and a click changes the marquee's shape, a disabled button does
// nothing; the options views edit their tools; the bucket fills
// around the click; the Selection Tools items choose the marquee and the
// lasso; every options view shows its texts whole, its separating lines
// between its rows of controls and its labels in black on its white.
#include <algorithm>
#include <string>
#include <vector>

#include "color/PaintColors.h"
#include "framework/controls/Control.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/ControlFont.h"
#include "platform/user/Input.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "tests/program/ProgramScript.h"
#include "toolbox/TextDrawing.h"
#include "tools/MarqueeTracker.h"
#include "tools/OptionsPanel.h"
#include "editing/PaintTools.h"
#include "tools/SelectionToolMenus.h"
#include "tools/SelectionToolOptions.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "tools/ToolSlots.h"
#include "tools/ToolsPalette.h"
#include "tools/WandTool.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

using namespace program_script;

// A point of a view on the virtual screen.
POINT OnScreen(TView* view, int32_t v, int32_t h) {
  const LongPoint at = view->LocalToRootPoint({v, h});
  POINT p{at.h, at.v};
  DrawingPort* port = view->GetDrawingPort();
  if (port != nullptr && port->pixels != nullptr) ClientToScreen(port->pixels->window, &p);
  return p;
}

TView* Part(FourCharCode id) { return GetToolsPalette()->FindSubView(id); }
TView* Part(const char (&id)[5]) { return Part(FourCC(id)); }

// The middle of a view on the screen.
POINT Middle(TView* view) {
  const LongPoint size = view->GetSize();
  return OnScreen(view, size.v / 2, size.h / 2);
}

bool Dark(uint32_t pixel) { return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x40; }
// A button's face just inside its bevel: dark while pressed.
bool LooksPressed(TView* slot) {
  const POINT p = OnScreen(slot, 2, 2);
  return Dark(ScreenPixel(p.x, p.y));
}
// Pixels of the icon inside the button: those that are not the face's grey.
int InkPixels(TView* slot) {
  constexpr uint32_t kFace = 0xD9D9D9;
  int ink = 0;
  for (int v = 5; v < 21; ++v)
    for (int h = 5; h < 21; ++h) {
      const POINT p = OnScreen(slot, v, h);
      ink += ScreenPixel(p.x, p.y) != kFace ? 1 : 0;
    }
  return ink;
}

std::string PanelTitle() {
  CountedString title;
  GetOptionsPanel()->GetTitle(title);
  return title.ToString();
}

void AltClick(POINT p) {
  InjectKey(VK_MENU, true);
  InjectClick(p.x, p.y);
  // Another key between keeps Alt's release from opening the menu bar.
  InjectKey(VK_SHIFT, true);
  InjectKey(VK_SHIFT, false);
  InjectKey(VK_MENU, false);
}

const FourCharCode kSlots[] = {FourCC("marq"), FourCC("lass"), FourCC("wand"), FourCC("move"),
                               FourCC("hand"), FourCC("zoom"), FourCC("crop"), FourCC("type"),
                               FourCC("pbkt"), FourCC("blnd"), FourCC("line"), FourCC("eyed"),
                               FourCC("pncl"), FourCC("brsh"), FourCC("eras"), FourCC("smdg")};

TEST(ToolsPaletteTest, TheButtonsChooseToolsAndTheOptionsPanelFollows) {
  AnswerNewImage(120, 160);
  const ToolShortcuts& t = GetToolShortcuts();
  std::vector<std::string> inkless;
  bool shown = false, anyPressed = true, selePressed = false, fgShown = false, bgLight = false;
  std::vector<Step> steps{NewDocument(), [&] {
                            DrawAtIdle();
                            // The tool restored as selected at start may have a button.
                            SelectTool(GetToolShortcuts().pointer);
                            ShowToolsPalette();
                            DrawAtIdle();
                          }};
  steps.push_back([&] {
    SaveScreen("tools-palette");
    shown = GetToolsPalette() != nullptr && GetToolsPalette()->IsShown() && !GetToolsPaletteFrame().IsEmpty();
    anyPressed = false;
    for (const FourCharCode id : kSlots) {
      auto* slot = dynamic_cast<TToolSlot*>(Part(id));
      ASSERT_NE(slot, nullptr) << FourCCText(id);
      anyPressed = anyPressed || LooksPressed(slot);
      if (InkPixels(slot) < 8) inkless.push_back(FourCCText(id));
    }
    TView* colours = Part("frbk");
    const POINT fg = OnScreen(colours, 6, 6);
    const LongPoint size = colours->GetSize();
    const POINT bg = OnScreen(colours, size.v - 6, size.h - 6);
    // The two paint colours differ at the start.
    fgShown = ScreenPixel(fg.x, fg.y) != ScreenPixel(bg.x, bg.y);
    bgLight = !Dark(ScreenPixel(bg.x, bg.y));  // on white
    TView* sele = Part("msk!")->FindSubView(FourCC("sele"));
    const POINT s = OnScreen(sele, 3, 3);
    selePressed = Dark(ScreenPixel(s.x, s.y));  // the document is in selection mode
    // A click on the lasso's button: the lasso is the tool; twice, its options.
    const POINT lasso = Middle(Part("lass"));
    InjectClick(lasso.x, lasso.y);
    InjectClick(lasso.x, lasso.y);
  });
  steps.push_back([&] {
    DrawAtIdle();
    SaveScreen("tools-palette-lasso");
    EXPECT_EQ(SelectedTool(), t.lasso);
    EXPECT_TRUE(LooksPressed(Part("lass")));
    EXPECT_FALSE(LooksPressed(Part("marq")));
    EXPECT_NE(dynamic_cast<TLassoOptions*>(ShownOptions()), nullptr);
    EXPECT_EQ(PanelTitle(), "Lasso Options");
    ASSERT_NE(GetOptionsPanel()->GetPalette(), nullptr);
    EXPECT_TRUE(GetOptionsPanel()->GetPalette()->IsShown());
    // Alt and a click on the marquee's button: the marquee, as an ellipse.
    AltClick(Middle(Part("marq")));
  });
  steps.push_back([&] {
    DrawAtIdle();
    EXPECT_EQ(SelectedTool(), t.marquee);
    EXPECT_EQ(GetMarqueeTool()->shape, TMarqueeTool::kEllipse);
    EXPECT_EQ(t.marquee->IconId(), 1);
    EXPECT_EQ(PanelTitle(), "Marquee Options");
    EXPECT_NE(dynamic_cast<TMarqueeOptions*>(ShownOptions()), nullptr);
    EXPECT_TRUE(LooksPressed(Part("marq")));
    AltClick(Middle(Part("marq")));
  });
  steps.push_back([&] {
    DrawAtIdle();
    EXPECT_EQ(GetMarqueeTool()->shape, TMarqueeTool::kRectangle);
    // A disabled button does nothing.
    t.wand->SetEnabled(false);
    const POINT wand = Middle(Part("wand"));
    InjectClick(wand.x, wand.y);
  });
  steps.push_back([&] {
    DrawAtIdle();
    EXPECT_EQ(SelectedTool(), t.marquee);
    t.wand->SetEnabled(true);
    // The hand has options but no Reset Tool.
    const POINT hand = Middle(Part("hand"));
    InjectClick(hand.x, hand.y);
  });
  steps.push_back([&] {
    DrawAtIdle();
    EXPECT_EQ(SelectedTool(), t.hand);
    EXPECT_EQ(PanelTitle(), "Hand Tool Options");
    GetOptionsPanel()->SetupPaletteMenus(false);
    EXPECT_FALSE(IsCommandEnabled(kResetToolCommand));
    EXPECT_TRUE(IsCommandEnabled(kResetAllToolsCommand));
    SelectTool(t.wand);
    GetOptionsPanel()->SetupPaletteMenus(false);
    EXPECT_TRUE(IsCommandEnabled(kResetToolCommand));
    EXPECT_EQ(PanelTitle(), "Magic Wand Options");
    // A tool without options of its own shows the default view.
    SelectTool(t.move);
    EXPECT_EQ(ShownOptions(), DefaultOptions());
    EXPECT_EQ(PanelTitle(), "Options");
    SelectTool(t.marquee);
  });
  steps.push_back([] {
    SelectTool(nullptr);
    GetMarqueeTool()->Reset(false);  // the tool outlives the run
  });
  EXPECT_EQ(RunScript("tools-palette", steps), 0);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(anyPressed) << "the pointer tool has no button";
  EXPECT_TRUE(inkless.empty()) << "buttons without their picture: " << inkless.size() << ", first "
                               << (inkless.empty() ? "" : inkless[0]);
  EXPECT_TRUE(fgShown);
  EXPECT_TRUE(bgLight);
  EXPECT_TRUE(selePressed);
}

TEST(ToolsPaletteTest, TheMarqueeOptionsFollowTheShapeAndKeepTheStoredStyle) {
  AnswerNewImage(60, 80);
  struct Seen {
    bool styleDimmed, widthBlank, antiDimmed, antiChecked;
    int16_t styleShown;
  };
  std::vector<Seen> seen;
  int32_t keptStyle = 0;
  std::vector<Step> steps{NewDocument(), [&] {
                            DrawAtIdle();
                            TMarqueeTool* marquee = GetMarqueeTool();
                            marquee->settings.style = kMarqueeFixedSize;
                            marquee->settings.fixedSize = {40, 50};
                            marquee->antiAlias = 1;
                            // The tool restored as selected at start may be the marquee.
                            SelectTool(nullptr);
                            SelectTool(GetToolShortcuts().marquee);
                            auto* options = dynamic_cast<TMarqueeOptions*>(ShownOptions());
                            ASSERT_NE(options, nullptr);
                            auto* shape = dynamic_cast<TPopup*>(options->FindSubView(FourCC("shap")));
                            auto* style = dynamic_cast<TPopup*>(options->FindSubView(FourCC("styl")));
                            auto* width = dynamic_cast<TFixedPoint*>(options->FindSubView(FourCC("wid ")));
                            auto* anti = dynamic_cast<TControl*>(options->FindSubView(FourCC("anti")));
                            ASSERT_TRUE(shape && style && width && anti);
                            auto look = [&] {
                              seen.push_back({style->IsDimmed(), width->IsBlank(), anti->IsDimmed(),
                                              dynamic_cast<TMiniCheckBox*>(anti)->IsChecked(),
                                              style->GetCurrentItem()});
                            };
                            look();  // a rectangle of fixed size
                            for (int16_t item : {3, 2, 1}) {  // single row, ellipse, rectangle
                              shape->SetCurrentItem(item, false);
                              shape->HandleEvent(kPopupChosenEvent, shape, nullptr);
                              look();
                            }
                            keptStyle = marquee->settings.style;
                            SelectTool(nullptr);
                            marquee->Reset(false);  // the tool outlives the run
                          }};
  EXPECT_EQ(RunScript("marquee-options", steps), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].styleDimmed);
  EXPECT_FALSE(seen[0].widthBlank);
  EXPECT_EQ(seen[0].styleShown, kMarqueeFixedSize);
  EXPECT_TRUE(seen[0].antiDimmed);  // rectangles are not smoothed
  EXPECT_FALSE(seen[0].antiChecked);
  EXPECT_TRUE(seen[1].styleDimmed);  // a single row takes no style
  EXPECT_TRUE(seen[1].widthBlank);
  EXPECT_EQ(seen[1].styleShown, kMarqueeNormal);
  EXPECT_FALSE(seen[2].antiDimmed);  // the ellipse is smoothed as stored
  EXPECT_TRUE(seen[2].antiChecked);
  EXPECT_FALSE(seen[2].styleDimmed);
  EXPECT_EQ(seen[2].styleShown, kMarqueeFixedSize);
  EXPECT_TRUE(seen[3].antiDimmed);
  EXPECT_EQ(keptStyle, kMarqueeFixedSize);
}

TEST(ToolsPaletteTest, TheBucketFillsAndTheQuickMaskButtonEntersTheQuickMask) {
  AnswerNewImage(60, 80);
  uint8_t filledRed = 255;
  bool quickMaskOn = false;
  bool maskPressed = false;
  std::vector<Step> steps{NewDocument(), [&] {
                            DrawAtIdle();
                            SelectTool(GetToolShortcuts().bucket);
                            const POINT at = ViewOnScreen(FirstView());
                            InjectClick(at.x + 20, at.y + 20);
                          },
                          [&] {
                            // The bucket fills the white around the click with the foreground.
                            DrawAtIdle();
                            filledRed = FirstView()->Document()->GetChannelRef(0)->GetPixel(20, 20);
                          },
                          [&] {
                            // The quick-mask button enters the quick mask of the active view.
                            ShowToolsPalette();
                            DrawAtIdle();
                            const POINT mask = Middle(Part("msk!")->FindSubView(FourCC("mask")));
                            InjectClick(mask.x, mask.y);
                          },
                          [&] {
                            DrawAtIdle();
                            quickMaskOn = FirstDocument()->QuickMaskOn();
                            auto* mask = dynamic_cast<TModeButton*>(Part("msk!")->FindSubView(FourCC("mask")));
                            maskPressed = mask != nullptr && mask->IsPressed() && GetMaskModeCluster()->Mode() == 1;
                            SelectTool(nullptr);
                          }};
  EXPECT_EQ(RunScript("bucket-and-quick-mask", steps), 0);
  EXPECT_EQ(filledRed, GetPaintColor(true).GetRGB8().r);
  EXPECT_TRUE(quickMaskOn);
  EXPECT_TRUE(maskPressed) << "the button shows the quick mask";
}

TEST(ToolsPaletteTest, TheSelectionToolsItemsChooseTheMarqueeAndTheLasso) {
  AnswerNewImage(60, 80);
  struct Case {
    int32_t command;
    TTool* (*tool)();
    int16_t shape;
    uint8_t square, polygon;
  };
  const Case cases[] = {
      {kOvalToolCommand, [] { return static_cast<TTool*>(GetMarqueeTool()); }, TMarqueeTool::kEllipse, 0, 0},
      {kSquareToolCommand, [] { return static_cast<TTool*>(GetMarqueeTool()); }, TMarqueeTool::kRectangle, 1, 0},
      {kCircleToolCommand, [] { return static_cast<TTool*>(GetMarqueeTool()); }, TMarqueeTool::kEllipse, 1, 0},
      {kRectangleToolCommand, [] { return static_cast<TTool*>(GetMarqueeTool()); }, TMarqueeTool::kRectangle, 0, 0},
      {kPolygonToolCommand, [] { return GetLassoTool(false); }, TMarqueeTool::kRectangle, 0, 1},
      {kTraceToolCommand, [] { return GetLassoTool(false); }, TMarqueeTool::kRectangle, 0, 0},
  };
  std::vector<std::string> wrong;
  std::vector<Step> steps{NewDocument(), [] { DrawAtIdle(); }};
  for (const Case& c : cases) {
    steps.push_back([&c] {
      gApplication->SetupMenus();
      PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(c.command), 0);
    });
    steps.push_back([&c, &wrong] {
      gApplication->SetupMenus();
      const bool right = SelectedTool() == c.tool() && GetMarqueeTool()->shape == c.shape &&
                         GuidedSquareMarquee() == c.square && GuidedPolygonLasso() == c.polygon &&
                         CurrentSelectionToolCommand() == c.command;
      if (!right) wrong.push_back(std::to_string(c.command));
    });
  }
  steps.push_back([] {
    SelectTool(nullptr);
    SetGuidedSquareMarquee(0);
    SetGuidedPolygonLasso(0);
  });
  EXPECT_EQ(RunScript("selection-tool-items", steps), 0);
  EXPECT_TRUE(wrong.empty()) << "first wrong item: " << (wrong.empty() ? "" : wrong[0]);
}

// The width of the text in the control window's font.
int WindowTextWidth(HWND window, const std::string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old =
      SelectObject(dc, ControlFont(reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0))));
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

int ClientWidth(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r.right - r.left;
}

// The texts of the view's controls that do not fit where the control draws
// them, each with the width it needs and the room it has: check boxes and
// small static texts draw in the control's font on its port, labels, buttons
// and popups (every item of the menu) in their window's font.
void CollectCutTexts(TView* view, std::vector<std::string>& cut) {
  auto check = [&](const std::string& text, int width, int room) {
    if (width > room) cut.push_back('"' + text + "\" needs " + std::to_string(width) + ", has " + std::to_string(room));
  };
  auto drawn = [&](TControl* control, const CountedString& text, int room) {
    if (!control->FocusDrawing()) return;
    check(text.ToString(), MeasureTextRun(reinterpret_cast<const uint8_t*>(text.Text()), 0, text.Length()), room);
  };
  const int32_t width = view->GetSize().h;
  HWND own = static_cast<HWND>(view->GetWindowHandle());
  if (auto* popup = dynamic_cast<TPopup*>(view)) {
    if (HWND label = static_cast<HWND>(popup->LabelWindow())) {
      CountedString text;
      popup->GetLabel(text);
      check(text.ToString(), WindowTextWidth(label, text.ToString()), ClientWidth(label));
    }
    // The item is drawn between the sunken edge and the arrow button, a
    // margin and a pixel in.
    if (own != nullptr)
      for (int16_t item = 1; item <= popup->CountItems(); ++item) {
        CountedString text;
        popup->GetItemText(item, text);
        check(text.ToString(), WindowTextWidth(own, text.ToString()),
              ClientWidth(own) - GetSystemMetrics(SM_CXVSCROLL) - 7);
      }
  } else if (auto* box = dynamic_cast<TMiniCheckBox*>(view)) {
    drawn(box, box->StoredText(), width - 13);  // after the box
  } else if (auto* text = dynamic_cast<TStaticText*>(view)) {
    if (own != nullptr)
      check(text->StoredText().ToString(), WindowTextWidth(own, text->StoredText().ToString()), ClientWidth(own));
    else
      drawn(text, text->StoredText(), width);
  } else if (own != nullptr) {
    char className[32] = {};
    GetClassName(own, className, sizeof className);
    if (std::string(className) == "Button") {
      char caption[64] = {};
      GetWindowText(own, caption, sizeof caption);
      check(caption, WindowTextWidth(own, caption), ClientWidth(own) - 4);  // inside the bevel
    }
  }
  view->EachSubview([&](TView* sub) { CollectCutTexts(sub, cut); });
}

// The texts a line each, for a failure's message.
std::string Listed(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += "\n  " + text;
  return all;
}

// The rows of the view on the screen that its grey separating lines take:
// those left of every control that are not the view's white.
std::vector<int32_t> SeparatingLines(TView* options) {
  std::vector<int32_t> rows;
  for (int32_t v = 0; v < options->GetSize().v; ++v) {
    const POINT p = OnScreen(options, v, 1);
    if (p.x < 0 || p.y < 0 || p.x >= VirtualScreen::Width() || p.y >= VirtualScreen::Height()) break;
    if (ScreenPixel(p.x, p.y) != 0xFFFFFF) rows.push_back(v);
  }
  return rows;
}

// The controls of the view (and the views without subviews) that one of the
// rows crosses, with the row.
void CollectCrossedControls(TView* options, TView* view, const std::vector<int32_t>& rows,
                            std::vector<std::string>& crossed) {
  view->EachSubview([&](TView* sub) {
    if (dynamic_cast<TControl*>(sub) != nullptr || sub->CountSubviews() == 0) {
      const int32_t top = sub->LocalToRootPoint({0, 0}).v - options->LocalToRootPoint({0, 0}).v;
      for (int32_t row : rows)
        if (row >= top && row < top + sub->GetSize().v)
          crossed.push_back(FourCCText(sub->Identifier()) + " (" + std::to_string(top) + " to " +
                            std::to_string(top + sub->GetSize().v) + ") by the line at " + std::to_string(row));
    }
    CollectCrossedControls(options, sub, rows, crossed);
  });
}

// The labels of the view (its static texts and the labels of its popups)
// that do not look like enabled labels on the view's white: a pixel of their
// rectangle on the screen neither white nor dark. Dimmed controls are left
// out.
void CollectGreyLabels(TView* view, std::vector<std::string>& grey) {
  auto check = [&](const std::string& text, RECT r) {
    if (text.empty()) return;
    bool plain = true;
    for (int y = std::max(0, int(r.top)); y < std::min(int(r.bottom), VirtualScreen::Height()) && plain; ++y)
      for (int x = std::max(0, int(r.left)); x < std::min(int(r.right), VirtualScreen::Width()) && plain; ++x) {
        const uint32_t pixel = ScreenPixel(x, y);
        plain = pixel == 0xFFFFFF || Dark(pixel);
      }
    if (!plain) grey.push_back('"' + text + '"');
  };
  view->EachSubview([&](TView* sub) {
    auto* control = dynamic_cast<TControl*>(sub);
    if (control != nullptr && !control->IsDimmed() && sub->IsVisibleInTree()) {
      if (auto* popup = dynamic_cast<TPopup*>(sub)) {
        if (HWND label = static_cast<HWND>(popup->LabelWindow())) {
          RECT r{};
          GetWindowRect(label, &r);
          char text[64] = {};
          GetWindowText(label, text, sizeof text);
          check(text, r);
        }
      } else if (auto* text = dynamic_cast<TStaticText*>(sub)) {
        const POINT at = OnScreen(sub, 0, 0);
        check(text->StoredText().ToString(),
              RECT{at.x, at.y, at.x + LONG(sub->GetSize().h), at.y + LONG(sub->GetSize().v)});
      }
    }
    CollectGreyLabels(sub, grey);
  });
}

// The width of the dark ink that a view's rectangle shows on the screen (0:
// none).
int InkWidthOnScreen(TView* view) {
  const LongPoint size = view->GetSize();
  int left = INT32_MAX, right = -1;
  for (int32_t v = 0; v < size.v; ++v)
    for (int32_t h = 0; h < size.h; ++h) {
      const POINT p = OnScreen(view, v, h);
      if (Dark(ScreenPixel(p.x, p.y))) left = std::min(left, int(h)), right = std::max(right, int(h));
    }
  return right < 0 ? 0 : right - left + 1;
}

// The width a text takes in the control's font.
int TextWidthIn(TControl* control, const std::string& text) {
  if (!control->FocusDrawing()) return -1;
  return MeasureTextRun(reinterpret_cast<const uint8_t*>(text.data()), 0, int32_t(text.size()));
}

// The options view of a tool without options shows, on the screen, "No
// options." for a tool without a name and the sentence with the tool's name
// for one with it; a click shows the hint, a second the name again.
TEST(ToolsPaletteTest, TheBlankOptionsShowTheirTextAndAClickTheHint) {
  AnswerNewImage(60, 80);
  struct Shown {
    std::string stored;
    int ink = 0, expected = -1;
  };
  std::vector<Shown> seen;
  TStaticText* text = nullptr;
  const auto look = [&] {
    DrawAtIdle();
    text = DefaultOptions() != nullptr ? dynamic_cast<TStaticText*>(DefaultOptions()->FindSubView(FourCC("blnk")))
                                       : nullptr;
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(ShownOptions(), DefaultOptions());
    const std::string stored = text->StoredText().ToString();
    seen.push_back({stored, InkWidthOnScreen(text), TextWidthIn(text, stored)});
  };
  const auto clickText = [&] {
    const POINT p = OnScreen(text, text->GetSize().v / 2, 10);
    AdvanceVirtualClock(1000);
    InjectClick(p.x, p.y);
  };
  std::vector<Step> steps{NewDocument(), [&] {
                            DrawAtIdle();
                            gApplication->SetupMenus();
                            MenuCommandEntry(kShowToolOptionsCommand);
                            ProcessPendingCommands();
                            SelectTool(GetToolShortcuts().pointer);
                          },
                          look, [&] { SelectTool(GetToolShortcuts().sharpen); }, look, clickText, look, clickText,
                          look,
                          [] { SelectTool(nullptr); }};
  EXPECT_EQ(RunScript("blank-options", steps), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].stored, "No options.");
  EXPECT_EQ(seen[1].stored, "The Sharpen Tool has no options.");
  EXPECT_EQ(seen[2].stored, "Double-click a tool to see its options.");
  EXPECT_EQ(seen[3].stored, seen[1].stored);
  // What the screen shows: ink as wide as each text (less its side bearings).
  for (const Shown& s : seen) EXPECT_NEAR(s.ink, s.expected, 3) << s.stored;
}

// Each tool's options, shown in the Options palette: no text is cut, no
// separating line runs through a control, and the labels of the controls
// that can be used are drawn in black on the view's white.
TEST(ToolsPaletteTest, EveryOptionsViewShowsItsTextsWhole) {
  AnswerNewImage(60, 80);
  std::vector<std::string> cut, badLines, crossed, grey;
  int views = 0;
  std::vector<Step> steps{NewDocument(), [&] {
                            DrawAtIdle();
                            const ToolShortcuts& t = GetToolShortcuts();
                            gApplication->SetupMenus();
                            MenuCommandEntry(kShowToolOptionsCommand);
                            ProcessPendingCommands();
                            for (TTool* tool : {t.marquee, t.lasso, t.wand, t.hand, t.zoom, t.crop, t.type,
                                                t.bucket, t.gradient, t.line, t.eyedropper, t.pencil,
                                                t.paintbrush, t.eraser, t.smudge}) {
                              if (tool == nullptr) continue;
                              SelectTool(tool);
                              DrawAtIdle();
                              TToolOptions* options = ShownOptions();
                              if (options == nullptr) continue;
                              std::vector<std::string> here;
                              const std::vector<int32_t> rows = SeparatingLines(options);
                              if (rows.size() != 3) badLines.push_back(PanelTitle());
                              CollectCrossedControls(options, options, rows, here);
                              for (const std::string& text : here) crossed.push_back(PanelTitle() + ": " + text);
                              if (options == DefaultOptions()) continue;
                              ++views;
                              here.clear();
                              CollectCutTexts(options, here);
                              for (const std::string& text : here) cut.push_back(PanelTitle() + ": " + text);
                              here.clear();
                              CollectGreyLabels(options, here);
                              for (const std::string& text : here) grey.push_back(PanelTitle() + ": " + text);
                              if (tool == t.bucket) SaveScreen("bucket-options");
                              if (tool == t.pencil) SaveScreen("pencil-options");
                              if (tool == t.gradient) SaveScreen("gradient-options");
                            }
                            SelectTool(nullptr);
                          }};
  EXPECT_EQ(RunScript("options-texts", steps), 0);
  EXPECT_GE(views, 10);
  EXPECT_TRUE(cut.empty()) << "texts cut:" << Listed(cut);
  EXPECT_TRUE(badLines.empty()) << "views without three separating lines:" << Listed(badLines);
  EXPECT_TRUE(crossed.empty()) << "controls crossed by a separating line:" << Listed(crossed);
  EXPECT_TRUE(grey.empty()) << "labels not drawn in black on the white view:" << Listed(grey);
}

}  // namespace
