/*
 * Builds the guide windows and their panels from view resources. BuildGuideWindow looks its
 * command up in a table, makes a hidden palette beside the main one, adds the row's panels,
 * dresses the title and then brings the chosen panel forward. Panels take their title from a
 * resource name, looked up in a module that the picture panel code switches for the length of one
 * build and then puts back. Source panels are trimmed after they are added, by asking callbacks
 * that other subsystems set.
 */
#include "guided/GuidePanels.h"

#include <array>

#include "framework/application/ResourceGetters.h"
#include "framework/views/ViewBuilder.h"
#include "framework/controls/PictureControls.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideCommand.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedPalettes.h"
#include "guided/TemplateBuilding.h"
#include "appframe/Alerts.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/Folder.h"
#include "toolbox/ResourceManager.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

// The module whose view names title the guided panels (0: the current one).
int16_t gTitleModule = 0;
// 32770 does not fit in int16_t; the cast turns it into -32766.
constexpr int16_t kNoTitleModule = int16_t(32770 & 0xFFFF);
constexpr FourCharCode kPicturePanelID = FourCC("gpht");

// Switches to the title module only when one is set and it is not already current, and puts the
// previous one back before returning. A view resource that is not found gives an empty title.
CountedString ViewResourceName(int16_t viewId) {
  const int16_t previous = CurrentResourceModule();
  const bool switchModule = gTitleModule > 0 && gTitleModule != previous && gTitleModule != kNoTitleModule;
  if (switchModule) UseResourceModule(gTitleModule);
  std::string name;
  if (MemoryHandle view = GetResourceOfType(FourCC("VIEW"), viewId)) {
    int16_t id = 0;
    FourCharCode type = 0;
    GetResourceInfoChecked(view, &id, &type, &name);
  }
  if (switchModule) UseResourceModule(previous);
  return CountedString(name);
}

TPalettePanel* BuildPanel(TFloatPalette* window, int16_t viewId) {
  auto* panel = BuildGuidedView<TPalettePanel>(viewId);
  panel->SetTitle(ViewResourceName(viewId), false);
  (void)window;
  return panel;
}

// One row for each window. Panels are view ids in tab order, and unused places stay 0, which ends
// the list. front is a view id too, not a position; scheme picks the row of colours in
// SetTitleColors.
struct GuideWindowRow {
  int32_t command;
  std::array<int16_t, 5> panels;
  int16_t front;
  int16_t scheme;
  bool sources;
};
constexpr GuideWindowRow kGuideWindows[] = {
    {kGuideFixCommand, {10048}, 10048, 0, false},
    {kGuideProjectsCommand, {10049, 10046, 10047, 10240, 12603}, 10047, 0, false},
    {kGuideShareCommand, {10045}, 10045, 0, false},
    {kGuideOpenWindowCommand, {10014}, 10014, 1, true},
    {kGuideEditWindowCommand, {10015, 10019, 10034, 10016, 10017}, 10015, 1, false},
    {kGuideDocumentWindowCommand, {10020, 10057}, 10020, 1, false},
    {kGuideEffectsWindowCommand, {10022, 10023, 10024, 10011, 10028}, 10022, 1, false},
};

// The title asks its callback with no title while it draws the tabs: that
// question changes nothing and every tab may come forward.
bool EditTabChanged(TView* title, int16_t) {
  if (title == nullptr) return true;
  // A tab of the Change window closes the hint and makes the guided default
  // tool current again.
  TGuideLayerBehavior::CloseHintPanel();
  MakeDefaultToolCurrent();
  return true;
}

// The last tab is a way to another window: with five panels, choosing tab 5 posts the edit window
// command and answers false, so that tab does not come forward. A panel added after it would take
// over this role.
bool EffectsTabChanged(TView* title, int16_t tab) {
  if (title == nullptr) return true;
  auto* palette = dynamic_cast<TFloatPalette*>(title->GetWindow());
  if (palette != nullptr && tab == palette->PanelCount()) {
    PostGuideCommand(kGuideEditWindowCommand);
    return false;
  }
  MakeDefaultToolCurrent();
  return true;
}

// A view of the window or of any of its panels (only the front one lies in
// the window's tree).
TView* FindInPanels(TFloatPalette* window, FourCharCode id) {
  if (TView* view = window->FindSubView(id)) return view;
  // Panels are counted from 1, so the loop includes PanelCount() itself.
  for (int16_t i = 1; i <= window->PanelCount(); ++i)
    if (TView* view = window->GetPanel(i)->FindSubView(id)) return view;
  return nullptr;
}

}  // namespace

GuideSourceNames& GetGuideSourceNames() {
  static GuideSourceNames names;
  return names;
}

// Answers null for a null window, and also when the title view is absent or of another class, so
// callers must test the result.
TVXPaletteTitle* GuideTitleOf(TFloatPalette* window) {
  return window != nullptr ? dynamic_cast<TVXPaletteTitle*>(window->FindSubView(kPaletteTitleID)) : nullptr;
}

// Returns an empty, hidden window. Without a shell or main palette it stays where its view
// resource puts it.
TFloatPalette* NewGuideWindow() {
  auto* window = BuildGuidedWindow<TFloatPalette>(kGuideWindowView);
  MakeGuidedWindow(window);
  if (TGuideShell* shell = GetGuideShell(); shell != nullptr && shell->MainPalette() != nullptr) {
    // Beside the main palette, below the banner: the banner stays in sight.
    const LongRect main = shell->MainPalette()->OuterFrame();
    const int32_t top = shell->Banner() != nullptr ? shell->Banner()->OuterFrame().bottom : main.top;
    if (auto* palette = dynamic_cast<TVXPalette*>(window)) {
      const LongRect outer = palette->OuterFrame();
      // Rectangles run top, left, bottom, right. With the main palette's right edge at 90, the
      // banner's bottom at 40 and a window 300 high and 200 wide, the result is {40, 90, 340,
      // 290}: the window is moved and keeps its size.
      palette->SetOuterFrame({top, main.right, top + (outer.bottom - outer.top), main.right + (outer.right - outer.left)});
    } else {
      const LongPoint size = window->GetSize();
      window->SetFrame({top, main.right, top + size.v, main.right + size.h}, false);
    }
  }
  window->Resize(kZoomBaseSize);
  window->SetShown(false, false);
  return window;
}

TPalettePanel* NewGuidePanel(TFloatPalette* window, int16_t viewId) { return BuildPanel(window, viewId); }

TPalettePanel* AddGuidePanel(TFloatPalette* window, int16_t viewId) {
  TPalettePanel* panel = BuildPanel(window, viewId);
  // A panel that already has a palette is taken out of it first, so that it is not listed twice.
  if (TFloatPalette* old = panel->GetPalette()) old->RemovePanel(panel, false);
  window->AddPanel(panel, false, false);
  return panel;
}

// The panel has to be in the window before the sources are hidden, because their buttons are
// searched for through the window's panels.
TPalettePanel* AddSourcePanel(TFloatPalette* window, int16_t viewId) {
  TPalettePanel* panel = AddGuidePanel(window, viewId);
  HideMissingSources(window);
  return panel;
}

TPalettePanel* AddPicturePanel(TFloatPalette* window, int16_t viewId) {
  FileSpec spec;
  GetDataFolderPath(kPictureLibraryItem, spec);
  const int16_t module = OpenResourceModule(FileSpecToPath(spec));
  // A module number below 1 means the library did not open. Nothing has been switched yet, so the
  // fallback panel is built without anything to put back.
  if (module < 1) {
    ShowAlert(kMissingPictureLibraryAlert);
    return AddGuidePanel(window, kFallbackPicturePanel);
  }
  const int16_t previousModule = CurrentResourceModule();
  const int16_t previousTitle = gTitleModule;
  TPalettePanel* panel = nullptr;
  // A failure while building leaves panel null, and the lines after this block still put the
  // module and the title module back.
  IgnoreFailure([&] {
    // Both are set: the current module serves the building of the view, the title module the
    // lookup of its name.
    gTitleModule = module;
    UseResourceModule(module);
    panel = AddGuidePanel(window, viewId);
    // The picture stays in memory after the library is closed.
    if (auto* picture = dynamic_cast<TPicture*>(panel->FindSubView(FourCC("pict"))))
      if (picture->Picture() != nullptr) DetachResourceHandle(picture->Picture());
  });
  UseResourceModule(previousModule);
  gTitleModule = previousTitle;
  // The fallback is built after the previous modules are back, so it does not come from the
  // library.
  if (panel == nullptr) panel = AddGuidePanel(window, kFallbackPicturePanel);
  // Closed last, after the panel is built and its picture detached.
  CloseResourceModule(module);
  return panel;
}

// Moves are made from where the views stand, so a second run on the same panel would shift them
// again; call it once for a freshly built panel.
void HideMissingSources(TFloatPalette* window) {
  TPalettePanel* front = window->GetFrontPanel();
  // A panel added without coming forward may leave the window with no front panel; the last one
  // added is taken instead.
  if (front == nullptr && window->PanelCount() > 0) front = window->GetPanel(window->PanelCount());
  const bool photoPanel = front != nullptr && front->Identifier() == kPicturePanelID;
  const GuideSourceNames& names = GetGuideSourceNames();
  int32_t shift = 0;
  bool any = false;
  // The list is read in threes: source name, button id, label id, starting at items 1, 4, 7 and so
  // on. The first empty name, or an id of fewer than four characters, ends it.
  for (uint16_t item = 1;; item += 3) {
    std::string name, buttonText, labelText;
    LoadListString(name, kSourceList, item);
    LoadListString(buttonText, kSourceList, uint16_t(item + 1));
    LoadListString(labelText, kSourceList, uint16_t(item + 2));
    if (name.empty() || buttonText.size() < 4 || labelText.size() < 4) break;
    // Packs the first four characters into a view id, first character highest: "pict" becomes
    // 0x70696374. The step through uint8_t keeps characters above 0x7F from spreading their sign
    // bit.
    auto code = [](const std::string& text) {
      return FourCharCode(uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
                          uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3])));
    };
    TView* button = FindInPanels(window, code(buttonText));
    TView* label = FindInPanels(window, code(labelText));
    // A callback that is not set counts as finding nothing, so with none of the three set all
    // sources are hidden.
    const bool found = (names.plugInNamed != nullptr && names.plugInNamed(name.c_str())) ||
                       (names.formatNamed != nullptr && names.formatNamed(name.c_str())) ||
                       (names.anyAcquireSource != nullptr && names.anyAcquireSource());
    if (found) {
      for (TView* view : {button, label}) {
        if (view == nullptr) continue;
        // shift is the width of the sources hidden so far. After two hidden ones, a button and its
        // label move left by 160 on the photo panel and by 142 elsewhere.
        if (shift != 0) {
          const LongPoint at = view->GetLocation();
          view->SetLocation({at.v, at.h - shift}, false);
        }
        view->SetShown(true, false);
      }
      if (button != nullptr) button->SetEnabledAndRedraw(true, false);
      any = true;
    } else {
      for (TView* view : {button, label})
        if (view != nullptr) view->SetShown(false, false);
      if (button != nullptr) button->SetEnabledAndRedraw(false, false);
      shift += photoPanel ? 80 : 71;
    }
  }
  // With no source left the panel loses 90 in height, also when the list itself is empty. On the
  // photo panel the window's bottom edge comes up by the same 90.
  if (!any && front != nullptr) {
    const LongPoint size = front->GetSize();
    front->ResizeTo({size.v - 90, size.h}, false);
    if (photoPanel) {
      const LongRect frame = window->GetFrame();
      window->SetFrame({frame.top, frame.left, frame.bottom - 90, frame.right}, false);
    }
  }
}

void SetTitleColors(TVXPaletteTitle* title, int16_t scheme) {
  static constexpr TVXPaletteTitle::TabColours kSchemes[] = {
      {{0xEE00, 0xEE00, 0xEE00}, {0xFFFF, 0xCCCC, 0x9999}, {0, 0, 0}},
      {{0xEE00, 0xEE00, 0xEE00}, {0xCCCC, 0xCCCC, 0xFFFF}, {0, 0, 0}},
      {{0x6000, 0x6000, 0x6000}, {0x8000, 0x8000, 0x8000}, {0, 0, 0}},
      {{0xCCCC, 0xCCCC, 0xCCCC}, {0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}},
  };
  // A null title or a scheme outside 0 to 3 changes nothing. A new row in the table needs this
  // limit raised with it.
  if (title != nullptr && scheme >= 0 && scheme <= 3) title->SetColours(kSchemes[scheme]);
}

// Answers null for a command that has no row.
TWindow* BuildGuideWindow(int32_t command) {
  for (const GuideWindowRow& row : kGuideWindows) {
    if (row.command != command) continue;
    TFloatPalette* window = NewGuideWindow();
    int16_t frontIndex = 1;
    for (int16_t id : row.panels) {
      if (id == 0) break;
      if (row.sources)
        AddSourcePanel(window, id);
      else
        AddGuidePanel(window, id);
      // The panel just added is the last, so the count is its position. For the projects window
      // 10047 is added third and frontIndex becomes 3; if no id matches, the first panel stays in
      // front.
      if (id == row.front) frontIndex = window->PanelCount();
    }
    // The row's five places are already full, so the sixth panel is added here and becomes the
    // last tab.
    if (command == kGuideEditWindowCommand) AddGuidePanel(window, kEditWindowLastPanel);
    if (TVXPaletteTitle* title = GuideTitleOf(window)) {
      // The title is fitted only now that all panels are in.
      title->FitRows();
      SetTitleColors(title, row.scheme);
      if (command == kGuideEditWindowCommand) title->SetTabCallback(EditTabChanged);
      if (command == kGuideEffectsWindowCommand) title->SetTabCallback(EffectsTabChanged);
    }
    window->SelectPanelAt(frontIndex, false);
    window->Resize(kZoomFull);
    return window;
  }
  return nullptr;
}
