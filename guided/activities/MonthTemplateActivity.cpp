/*
 * Builds a month page from a template chosen in parts. The step buttons fill choice_ with style,
 * layout, paper and an optional month, and PlaceTemplate turns it into a file name, a folder and a
 * photo rectangle before posting the command that places the template. Later steps select the
 * template's layers by name, so they rely on it having been placed. StepTab lets the person move
 * one tab at a time and posts the commands that prepare the new tab.
 */
#include "guided/activities/MonthTemplateActivity.h"

#include "framework/controls/Cluster.h"
#include "framework/views/Window.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/DocumentConforming.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedPalettes.h"
#include "guided/PicturePlacing.h"
#include "guided/PostedCommands.h"
#include "guided/TemplateBuilding.h"
#include "guided/activities/ActivityActions.h"
#include "guided/activities/ActivityCatalogue.h"
#include "guided/collections/CollectionPalettes.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/Alerts.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"

namespace {

// Heading and picture used only when the catalogue has no row for this activity.
constexpr int16_t kMonthHeading = 25;
constexpr int16_t kMonthPicture = 10306;
constexpr int16_t kNoMonthFolderItem = 55;
constexpr int16_t kMonthFolderItem = 56;
constexpr int16_t kPhotoLayerItem = 46;
constexpr int16_t kArtLayerItem = 51;
constexpr int16_t kTextLayerItem = 47;
constexpr int16_t kBackgroundLayerItem = 110;
constexpr int16_t kChoiceClueCard = 24;
constexpr int16_t kPlaceFirstClueCard = 26;
constexpr int16_t kEndClueCard = 23;
constexpr int16_t kPhotoSourceClueCard = 22;
// The tab the activity returns to when the photo could not be flattened.
constexpr int16_t kPhotoSourceTab = 6;

// The position in this table becomes the month's letter in the file name, so the order must stay
// January to December.
constexpr FourCharCode kMonths[] = {FourCC("jan "), FourCC("feb "), FourCC("mar "), FourCC("apr "),
                                    FourCC("may "), FourCC("jun "), FourCC("jul "), FourCC("aug "),
                                    FourCC("sep "), FourCC("oct "), FourCC("nov "), FourCC("dec ")};
// Indexed by layout, which ValidChoice limits to 0 through 5.
constexpr const char* kLayoutCodes[] = {"N0", "O0", "P5", "Q0", "R0", "S5"};

// The month is not checked here; MonthTemplateName does that when it looks the month up.
bool ValidChoice(const MonthChoice& c) {
  return (c.style == 1 || c.style == 2) && c.layout >= 0 && c.layout <= 5 && (c.paper == 0 || c.paper == 1);
}

}  // namespace

// The name is made of style, month letter, layout code and paper. Style 1, March, layout 2 and
// paper 0 give "6", "D", "P5" and "U", so 6DP5USTD.KQD. Style 2 without a month, layout 0 and
// paper 1 give 7AN0XSTD.KQD.
std::string MonthTemplateName(const MonthChoice& choice) {
  if (!ValidChoice(choice)) RaiseFailure(kMemFullErr, 0);
  std::string name = choice.style == 1 ? "6" : "7";
  char month = 'A';
  if (choice.hasMonth != 0) {
    for (int i = 0; i < 12; ++i)
      if (kMonths[i] == choice.month) month = char('B' + i);
    // The letter A stands for no month, so a letter still at A here means the month is not in the
    // table. Raising keeps a page without a month from being placed instead.
    if (month == 'A') RaiseFailure(kMemFullErr, 0);
  }
  name += month;
  name += kLayoutCodes[choice.layout];
  name += choice.paper == 0 ? "U" : "X";
  return name + "STD.KQD";
}

// The second folder depends on layout and style: layouts 0 to 2 use items 70 and 71, layouts 3 to
// 5 use 73 and 74. Layout 4 in style 2 gives 74. The result ends in a colon, so the file name can
// be appended directly.
std::string MonthTemplateFolder(const MonthChoice& choice) {
  const int16_t first = choice.hasMonth == 0 ? kNoMonthFolderItem : kMonthFolderItem;
  int16_t second = choice.layout <= 2 ? 70 : 73;
  if (choice.style == 2) ++second;
  std::string folder(1, ':');
  folder += GetGuideString(first);
  folder += ':';
  folder += GetGuideString(second);
  folder += ':';
  return folder;
}

// Items 1 to 4 are for pages with a month and 5 to 8 for the same shapes without one: layout 3
// gives 3 with a month and 7 without. The layout is clamped, so an odd value cannot read outside
// the table.
int16_t MonthRectangleItem(const MonthChoice& choice) {
  static constexpr int16_t kWithMonth[] = {1, 2, 2, 3, 4, 4};
  const int16_t item = kWithMonth[std::clamp(choice.layout, 0, 5)];
  return choice.hasMonth != 0 ? item : int16_t(item + 4);
}

// Layouts 0 to 2 fit portrait pages and 3 to 5 fit landscape ones.
bool MonthOrientationFits(int32_t layout, bool landscape) { return (layout >= 3) == landscape; }

TMonthTemplateActivity::TMonthTemplateActivity() {
  const ActivityEntry* entry = FindActivity(kMonthActivityCommand);
  if (entry != nullptr) BuildPanelWindow(entry->heading, entry->picture, entry->steps);
  else BuildPanelWindow(kMonthHeading, kMonthPicture, {});
}

// The name, folder and rectangle are worked out first, so a bad choice raises a failure before the
// page or placed_ is touched.
void TMonthTemplateActivity::PlaceTemplate() {
  // This call also checks the choice, which the folder and rectangle functions do not, so it has
  // to come first.
  const std::string name = MonthTemplateName(choice_);
  const std::string path = MonthTemplateFolder(choice_) + name;
  const LongRect rectangle = ReadListRectangle(kMonthRectangleList, MonthRectangleItem(choice_));
  if (rectangle.right <= rectangle.left || rectangle.bottom <= rectangle.top) RaiseFailure(kMemFullErr, 0);
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  // Set even when the page turns out to be in use below, as a page with a photo layer needs no
  // reminder to place a template.
  placed_ = true;
  if (HasGuideLayerNamed(kPhotoLayerItem)) {
    ShowAlert(kPageInUseAlert);
    return;
  }
  GuidedPlacingFlag() = true;
  PostImageCommand(NewTemplatePlaceCommand(view, path, rectangle));
}

// The choice changes only when the dialog ends with OK; any other answer keeps the earlier month.
// The selection is read before the window, which owns the cluster, is freed.
void TMonthTemplateActivity::RunMonthDialog() {
  TWindow* window = BuildGuidedWindow<TWindow>(kMonthDialogView);
  auto* cluster = dynamic_cast<TCluster*>(window->FindSubView(kClusterClassID));
  if (cluster != nullptr) cluster->Select(choice_.month);
  const int32_t answer = window->RunModalDialog();
  if (answer == int32_t(FourCC("ok  ")) && cluster != nullptr) {
    choice_.hasMonth = 1;
    choice_.month = cluster->GetSelection();
  }
  CloseAndFreeGuidedWindow(window);
}

// This only warns; neither the choice nor the page is changed.
void TMonthTemplateActivity::CheckOrientation() {
  if (!MonthOrientationFits(choice_.layout, Landscape())) ShowAlert(kWrongOrientationAlert);
}

bool TMonthTemplateActivity::DoGuideCommand(int32_t command) {
  TRasterView* view = ActivityView();
  switch (command) {
    case kDeleteSelectionGuideCommand: DispatchWithView(106); return true;
    case kSelectionFillGuideCommand:
    case kGradientFillGuideCommand:
      if (view == nullptr) return true;
      SendMenuCommand(1017);
      WaitForPostedCommands(view);
      if (command == kSelectionFillGuideCommand) SendMenuCommand(1042);
      else RunGuidedSelectionDialog(kGradientFillGuideCommand);
      return true;
    case kFreeRotateGuideCommand: FreeRotateAction(); return true;
    case kTextGuideCommand: TextAtView(); return true;
    case kMarqueeGuideCommand: MarqueeAction(); return true;
    case kNoMonthGuideCommand:
      // The month itself stays stored, so the dialog opens on it again if the person returns to
      // it.
      choice_.hasMonth = 0;
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kMonthDialogGuideCommand:
      RunMonthDialog();
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kMonthStyle1GuideCommand:
    case kMonthStyle2GuideCommand:
      // Relies on the two style commands having consecutive numbers, giving 1 and 2. Layouts and
      // papers are derived the same way but count from 0.
      choice_.style = command - kMonthStyle1GuideCommand + 1;
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kMonthLayout0GuideCommand:
    case kMonthLayout1GuideCommand:
    case kMonthLayout2GuideCommand:
    case kMonthLayout3GuideCommand:
    case kMonthLayout4GuideCommand:
    case kMonthLayout5GuideCommand:
      choice_.layout = command - kMonthLayout0GuideCommand;
      ShowClueCardLater(kChoiceClueCard);
      return true;
    case kPlaceTemplateGuideCommand: PlaceTemplate(); return true;
    case kMonthPaper0GuideCommand:
    case kMonthPaper1GuideCommand: choice_.paper = command - kMonthPaper0GuideCommand; return true;
    case kDecorationsGuideCommand:
      if (view == nullptr) return true;
      SendMenuCommand(1016);
      {
        const LongRect bounds = view->Document()->BoundsRef();
        RunDecorationPalette(bounds.right - bounds.left < bounds.bottom - bounds.top ? kDecorationSubfolderTall
                                                                                     : kDecorationSubfolderWide);
      }
      return true;
    case kFreeResizeGuideCommand: FreeResizeAction(); return true;
    case kLayerMoveToolGuideCommand: MoveToolAction(); return true;
    case kPlaceDecorationCommand:
      if (view == nullptr) return true;
      {
        FileSpec file;
        if (SelectedFile(FrontDecorationPanel(), file) != 0) PlacePhotoInBounds(file, view->Document()->BoundsRef());
        CloseDecorationPalette();
      }
      return true;
    case kTemplateReadyCommand:
      // Commits the template's placing once it is ready.
      if (view != nullptr) view->Document()->CommitLastCommand();
      return true;
    case kPhotoLayerGuideCommand:
      if (view == nullptr) return true;
      // The reminder does not stop the step; the layer is still looked for afterwards.
      if (!placed_) ShowClueCardLater(kPlaceFirstClueCard);
      SelectGuideLayerNamed(kPhotoLayerItem);
      return true;
    case kBackgroundLayerGuideCommand: SelectGuideLayerNamed(kBackgroundLayerItem); return true;
    case kArtLayerGuideCommand: SelectGuideLayerNamed(kArtLayerItem); return true;
    case kTextLayerGuideCommand: SelectGuideLayerNamed(kTextLayerItem); return true;
    case kFlattenForActivityGuideCommand:
      // StepTab has posted this command and already moved on to tab 7. If flattening does not
      // succeed, both the visible panel and the recorded step must go back, or the two would
      // disagree.
      if (TRasterView* view = ActivityView(); view != nullptr && !FlattenForActivity(view->Document()) &&
                                              PanelWindow() != nullptr) {
        PanelWindow()->SelectPanelAt(kPhotoSourceTab, true);
        SetStep(kPhotoSourceTab);
      }
      return true;
    case kCheckOrientationGuideCommand: CheckOrientation(); return true;
    case kOpenPhotoGuideCommand:
    case kScanPhotoGuideCommand:
    case kDigitalPhotoGuideCommand:
    case kSamplePhotoGuideCommand:
    case kDriveFile4GuideCommand:
    default: return TActivityPanelHandler::DoGuideCommand(command);
  }
}

bool TMonthTemplateActivity::StepTab(int16_t tab) {
  TFloatPalette* window = PanelWindow();
  if (window == nullptr) return true;
  if (tab == window->PanelCount()) {
    PostGuideCommand(kEndActivityGuideCommand);
    if (ActivityView() != nullptr) ShowClueCardLater(kEndClueCard);
    return false;
  }
  const int16_t front = FrontTab();
  // A refused tab returns here, before any command is posted. With tab 7 in front, only 6 and 8
  // can be entered.
  if (tab == 1 || (front - tab != 1 && front - tab != -1)) return false;
  // Flattens only on the way forward from 6 to 7. Step must still hold the old tab, so this stays
  // above SetStep.
  if (tab == 7 && Step() == kPhotoSourceTab) PostGuideCommand(kFlattenForActivityGuideCommand);
  if (tab == 3) ShowClueCardLater(kPhotoSourceClueCard);
  switch (tab) {
    case 8: PostGuideCommand(kPhotoLayerGuideCommand); break;
    // The layer is selected first and the selection dropped after it, in the order the commands
    // are posted.
    case 9: PostGuideCommand(kArtLayerGuideCommand); PostGuideCommand(kDeselectGuideCommand); break;
    case 10: PostGuideCommand(kTextLayerGuideCommand); PostGuideCommand(kDeselectGuideCommand); break;
    case 11: PostGuideCommand(kBackgroundLayerGuideCommand); PostGuideCommand(kDeselectGuideCommand); break;
    case 13: PostGuideCommand(kCheckOrientationGuideCommand); break;
    default: break;
  }
  SetStep(tab);
  MakeDefaultToolCurrent();
  return true;
}
