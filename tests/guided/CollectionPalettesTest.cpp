// The background, decoration and templates palettes over the collections
// beside the program, and the hold-photo area, in the whole program: what
// the palettes show, what a pick does with the photo, and a photo held
// through Save As and brought back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "framework/documents/Document.h"
#include "guided/ClueCards.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedButton.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"
#include "guided/thumbnails/FolderSearch.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/kernel/Path.h"
#include "platform/user/Input.h"
#include "appframe/DocumentFileDialogs.h"
#include "appframe/MenuManager.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

using namespace guided_script;
using program_script::DrawAtIdle;
using program_script::FirstDocument;
using program_script::ScreenPixel;

// Drives the collection palettes and the hold area through scripted steps, reading their panels
// with small helpers and clicking at screen positions worked out from grid cells. A palette runs
// its own loop inside the step that opened it, so the steps after that one act on the open
// palette. Injected clicks are taken by that loop later, which is why empty steps stand between a
// double click and the checks on its result. The tests that open a palette with pictures or the
// hold area first turn all clue cards off, so that no card opens among the steps.
std::vector<std::string> PanelTitles(TFloatPalette* window) {
  std::vector<std::string> titles;
  for (int16_t i = 1; i <= window->PanelCount(); ++i) {
    CountedString title;
    window->GetPanel(i)->GetTitle(title);
    titles.push_back(title.ToString());
  }
  return titles;
}

// Keeps the order of the panel's own list without sorting, so comparing the result with a literal
// list checks the order of the files as well as their names.
std::vector<std::string> ListedNames(const TVXFileThumbPanel* panel) {
  std::vector<std::string> names;
  for (const FileSpec& file : panel->Files().Items()) names.push_back(DisplayName(file));
  return names;
}

// The screen position of the middle of a thumbnail cell.
POINT CellOnScreen(TVXGridView* grid, int32_t cell) {
  // Cells count from 1 in the order of the panel's list, so cell 4 of the Gradients panel is its
  // fourth name, Sunset Sky.
  const LongRect rect = grid->GetCellRect(cell);
  // Points and rectangles put the vertical value first. The point lies 7 above the true middle: a
  // cell from 100 to 200 gives 150 - 7 = 143.
  const LongPoint at = grid->LocalToRootPoint({(rect.top + rect.bottom) / 2 - 7, (rect.left + rect.right) / 2});
  POINT p{at.h, at.v};
  ClientToScreen(grid->GetWindow()->PortWindow(), &p);
  return p;
}

// Puts two clicks on the same point into the input. They have not been handled when this returns,
// so a caller looks at the result only in a later step.
void DoubleClick(POINT p) {
  InjectClick(p.x, p.y);
  InjectClick(p.x, p.y);
}

// Starts the command at the application itself. The hold test then calls ProcessPendingCommands,
// because the command's work is done when the queue is emptied.
void MenuCommand(int32_t command) { THandlerNode::HandleMenuCommand(gApplication, command); }

// The program's file formats, as its main installs them: the palettes open
// the collections' files.
int RunWithFormats(const char* folder, std::vector<Step> steps) {
  // The formats have to be in place before the run starts, since the steps open collection files
  // from inside it.
  InstallFileFormats();
  return RunGuided(folder, std::move(steps));
}

// The steps are nested: command 10017 starts the palette and stays inside it until the pick closes
// it, while the steps after it work on the running palette. The alert raised by command 10014 is
// answered the same way, by the step that follows, and its text is kept for the check at the end.
TEST(CollectionPalettesTest, TheSamplesShowTheirCategoriesAndADoubleClickedBackgroundBecomesANewPhoto) {
  std::string busyAlert;
  const int result = RunWithFormats(
      "guided-background-palette",
      {[] {
         GetClueCardHolder().AllOff();
         Perform(10002);  // the Get Photo window
       },
       [] { Perform(10017); },  // its Samples button: the next steps run inside the palette
       [&] {
         TVXPaletteModal* window = RunningCollectionPalette(Collection::kBackgrounds);
         ASSERT_NE(window, nullptr);
         EXPECT_TRUE(BackgroundPaletteRunning());
         EXPECT_EQ(PanelTitles(window), (std::vector<std::string>{"Gradients", "Patterns", "Textures"}));
         TVXFileThumbPanel* front = FrontBackgroundPanel();
         ASSERT_NE(front, nullptr);
         // Panels count from 1, as in PanelTitles, so panel 1 is Gradients here.
         EXPECT_EQ(window->GetPanel(1), front) << "the first category in front";
         EXPECT_EQ(ListedNames(front),
                   (std::vector<std::string>{"Deep Ocean", "Lavender Dusk", "Spring Meadow", "Sunset Sky"}));
         EXPECT_TRUE(front->List()->HasPictureLibrary());
         TView* open = front->FindSubView(FourCC("open"));
         ASSERT_NE(open, nullptr);
         EXPECT_TRUE(open->IsShown()) << "the samples offer their open button";
         // The open commands wait while the palette runs.
         Perform(10014);
       },
       [&] { busyAlert = AnswerAlert(); },
       [] {
         // Thumbnails are drawn at idle time, so the drawing state and the screen pixel mean
         // something only after this call.
         DrawAtIdle();
         TVXFileThumbPanel* front = FrontBackgroundPanel();
         ASSERT_NE(front, nullptr);
         EXPECT_EQ(front->List()->DrawingState(), kGridDrawn);
         // The thumbnails are drawn: the middle of the sunset's is not the grid's white.
         const POINT sunset = CellOnScreen(front->List(), 4);
         EXPECT_NE(ScreenPixel(sunset.x, sunset.y), 0xFFFFFFu);
         program_script::SaveScreen("guided-background-palette");
         DoubleClick(sunset);
       },
       // The palette's own loop takes the clicks and ends (the steps go on
       // while the clicks are tracked).
       [] {}, [] {}, [] { DrawAtIdle(); },
       [] {
         EXPECT_EQ(RunningCollectionPalette(Collection::kBackgrounds), nullptr) << "the pick closes the palette";
         EXPECT_FALSE(BackgroundPaletteRunning());
         TImageDocument* photo = FirstDocument();
         ASSERT_NE(photo, nullptr);
         // The rectangle reads top, left, bottom, right: the photo is 600 high and 800 wide.
         EXPECT_EQ(photo->BoundsRef(), (LongRect{0, 0, 600, 800}));
         // Opened as every photo is: its plain background made a layer.
         EXPECT_FALSE(photo->GetLayeredImage()->HasNoLayers());
         EXPECT_EQ(photo->GetLayeredImage()->CountLayers(), 1) << "the background is the photo's only layer";
         CountedString name;
         photo->GetName(name);
         // With a start of 0, rfind can only match at the very beginning, so this asks whether the
         // name starts with "Untitled" and allows a number after it.
         EXPECT_EQ(name.ToString().rfind("Untitled", 0), 0u) << "saving never writes over the collection: "
                                                          << name.ToString();
       }});
  EXPECT_EQ(result, 0);
  EXPECT_NE(busyAlert.find("Wait until"), std::string::npos) << busyAlert;
}

// The photo gets a selection before the palette opens, and the palette must leave it alone. The
// decoration is chosen here by selecting its cell and performing a command, where the background
// test double-clicks.
TEST(CollectionPalettesTest, ADecorationIsPlacedAsANewLayerAndTheSelectionStays) {
  program_script::AnswerNewImage(300, 400);
  int16_t layersBefore = 0;
  const int result = RunWithFormats(
      "guided-decoration-palette",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
       [&] {
         TImageDocument* photo = FirstDocument();
         ASSERT_NE(photo, nullptr);
         // CountLayers is asked only when the photo has layers; a plain background is recorded as
         // 0.
         layersBefore = photo->GetLayeredImage()->HasNoLayers() ? 0 : photo->GetLayeredImage()->CountLayers();
         SendMenuCommand(1017);  // Select All
         // Empties the queue within this step, so that the selection exists before the next step
         // opens the palette.
         gApplication->ProcessPendingCommands();
       },
       [] { MenuCommand(10758); },  // File > Decorations...
       [] {
         TVXPaletteModal* window = RunningCollectionPalette(Collection::kDecorations);
         ASSERT_NE(window, nullptr);
         EXPECT_EQ(PanelTitles(window), (std::vector<std::string>{"Frames", "Shapes"}));
         EXPECT_EQ(window->GetFrontPanel(), window->GetPanel(2)) << "the last category in front";
         EXPECT_TRUE(GuideHasSelection()) << "opening the decorations keeps the selection";
         // The enabled state is read from the menus, so they are set up again now that the palette
         // is running.
         gApplication->SetupMenus();
         EXPECT_FALSE(IsCommandEnabled(10758)) << "one decoration palette at a time";
         // Running it again while it runs does nothing.
         RunDecorationPalette(kDecorationSubfolderTall);
         EXPECT_EQ(RunningCollectionPalette(Collection::kDecorations), window);
         TVXFileThumbPanel* shapes = FrontDecorationPanel();
         ASSERT_EQ(ListedNames(shapes), (std::vector<std::string>{"Balloons", "Gold Star", "Heart"}));
         // Cell 3 is Heart, the third name in the list checked just above; the command that
         // follows places the selected decoration.
         shapes->List()->SetSelected(3);
         Perform(10888);
       },
       [] { DrawAtIdle(); },
       [&] {
         EXPECT_EQ(RunningCollectionPalette(Collection::kDecorations), nullptr);
         TImageDocument* photo = FirstDocument();
         ASSERT_NE(photo, nullptr);
         ASSERT_FALSE(photo->GetLayeredImage()->HasNoLayers());
         // A photo that had only its background counts as one layer once something is placed on
         // it: from 0 the expected count is max(0, 1) + 1 = 2, and from 1 it is also 2.
         EXPECT_EQ(photo->GetLayeredImage()->CountLayers(), std::max<int16_t>(layersBefore, 1) + 1)
             << "the heart is a layer of its own";
         ASSERT_EQ(gApplication->Documents().GetSize(), 1) << "the decoration's own document went";
       }});
  EXPECT_EQ(result, 0);
}

// Neither palette opens a window here, so both calls return within the single step and no later
// step is needed to close anything. The two collections differ in what they leave in the command
// queue.
TEST(CollectionPalettesTest, ACollectionWithoutCategoriesShowsNothing) {
  TempDrive drive('R');
  // The folder exists but has no subfolders, and so offers no categories.
  std::filesystem::create_directories(drive.Host("empty"));
  std::vector<int32_t> afterTemplates, afterBackgrounds;
  const int result = RunWithFormats("guided-empty-collection", {[&] {
    const FileSpec empty{0, 0, drive.Path("empty")};
    RunCollectionPalette(Collection::kTemplates, empty, false);
    // The queue is read before it is processed; afterwards the command that reports the end of the
    // run would be gone.
    afterTemplates = QueuedGuideCommands();
    // Empties the queue, so that 19997 from the templates run is not counted again in the reading
    // after the backgrounds run.
    gApplication->ProcessPendingCommands();
    RunCollectionPalette(Collection::kBackgrounds, empty, true);
    afterBackgrounds = QueuedGuideCommands();
    EXPECT_FALSE(BackgroundPaletteRunning());
  }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(afterTemplates, (std::vector<int32_t>{19997})) << "the templates palette still says its run ended";
  EXPECT_TRUE(afterBackgrounds.empty());
}

// The host path of a program path.
std::string Host(const std::string& path) { return ProgramPathToHost(path).value_or(""); }

// Follows one photo all the way round: a cancelled hold, a real one, the held photo opened again,
// a cancelled deletion and a real one. The variables outside the script carry the file's path and
// the alert texts from step to step, so the order of the steps cannot change.
TEST(CollectionPalettesTest, APhotoIsHeldThroughSaveAsAndComesBackFromTheHoldArea) {
  program_script::AnswerNewImage(60, 80);
  std::vector<std::string> proposed;
  int answer = 0;  // 0 cancels
  char folderBefore[MAX_PATH] = {}, folderAfter[MAX_PATH] = {};
  std::string held;
  std::string nothingChosen, deleteAsked;
  // Takes the place of the Save As dialog. On entry the path buffer holds the proposed file, which
  // is recorded; returning 0 means cancelled, and returning 1 means the buffer now holds the file
  // chosen.
  SetStandardFileDialogRunner([&](int16_t, HMENU, int16_t*, const char*, char* path, size_t size) {
    proposed.push_back(path);
    if (answer == 0) return 0;
    // The new path is built in a string of its own first, because formatting the buffer into
    // itself would read and write the same memory.
    const std::string chosen = std::string(path) + ".kqd";
    std::snprintf(path, size, "%s", chosen.c_str());
    held = chosen;
    return 1;
  });
  const int result = RunWithFormats(
      "guided-hold-area",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
       [&] {
         ASSERT_NE(HoldAreaPanel(), nullptr) << "the area is built at start-up";
         EXPECT_FALSE(HoldAreaShown());
         GetCurrentDirectory(sizeof folderBefore, folderBefore);
         MenuCommand(10056);  // File > Hold Photo...: cancelled, silently
         // The cancelled hold ends the command as a failure, which IgnoreFailure catches and
         // reports as false; the script can then go on and hold the photo a second time.
         EXPECT_FALSE(IgnoreFailure([] { gApplication->ProcessPendingCommands(); }));
         GetCurrentDirectory(sizeof folderAfter, folderAfter);
         EXPECT_STREQ(folderAfter, folderBefore) << "the current folder never changes";
         EXPECT_EQ(GetGuideShell()->SaveDialogRequest(), 0);
         EXPECT_EQ(gApplication->Documents().GetSize(), 1) << "a cancelled hold keeps the photo open";
         // The dialog function reads this by reference at each call, so the next hold is accepted.
         answer = 1;
         MenuCommand(10056);
         gApplication->ProcessPendingCommands();
       },
       [&] {
         EXPECT_EQ(gApplication->Documents().GetSize(), 0) << "the held photo is closed";
         // The dialog ran twice, once for the cancelled hold and once for the accepted one, so
         // proposed[1] belongs to the photo now held.
         ASSERT_EQ(proposed.size(), 2u);
         const std::string folder = FileSpecToPath(HoldFolder());
         EXPECT_EQ(proposed[1].rfind(folder, 0), 0u) << proposed[1] << " is not in " << folder;
         // The dialog deals in program paths, while the file system check needs the path on the
         // host, so every look at the file goes through Host.
         EXPECT_TRUE(std::filesystem::exists(Host(held))) << held;
         EXPECT_TRUE(HoldAreaListsPhotos());
         // The button's state follows the area's content: 1 while a photo is held, 0 again after
         // the deletion at the end.
         EXPECT_EQ(GetGuideShell()->FindMainButton(kHoldButtonCommand)->GetState(), 1) << "the button shows a photo is held";
         // The button gives way to the area.
         Perform(kHoldButtonCommand);
         EXPECT_TRUE(HoldAreaShown());
         EXPECT_FALSE(GetGuideShell()->FindMainButton(kHoldButtonCommand)->IsShown());
         DrawAtIdle();
         TVXHoldImagePanel* panel = HoldAreaPanel();
         ASSERT_EQ(panel->Files().Count(), 1);
         EXPECT_EQ(panel->List()->DrawingState(), kGridDrawn);
         EXPECT_FALSE(panel->List()->HasPictureLibrary());
         Perform(kBringBackHeldCommand);  // nothing chosen
       },
       [&] { nothingChosen = AnswerAlert(); },
       [&] {
         TVXHoldImagePanel* panel = HoldAreaPanel();
         // The area holds a single photo, so it is in cell 1. The double click brings it back
         // without the command that asked for a choice in the step before.
         DoubleClick(CellOnScreen(panel->List(), 1));
       },
       [] {}, [] {}, [] { DrawAtIdle(); },
       [&] {
         ASSERT_EQ(gApplication->Documents().GetSize(), 1) << "the held photo is back";
         EXPECT_EQ(FirstDocument()->BoundsRef(), (LongRect{0, 0, 60, 80}));
         // Deleting the held photo asks first: a cancel keeps it.
         Perform(kDeleteHeldCommand);
       },
       [&] { deleteAsked = AnswerAlert(VK_ESCAPE); },
       [&] {
         EXPECT_TRUE(std::filesystem::exists(Host(held)));
         EXPECT_TRUE(HoldAreaListsPhotos());
         // The same command again, this time answered with AnswerAlert's default key instead of
         // Escape, so the deletion goes ahead.
         Perform(kDeleteHeldCommand);
       },
       [] { AnswerAlert(); },
       [&] {
         // Deleted, the area is empty.
         EXPECT_FALSE(std::filesystem::exists(Host(held)));
         EXPECT_FALSE(HoldAreaListsPhotos());
         // The command that opened the area also closes it, and the button takes its place again.
         Perform(kHoldButtonCommand);
         EXPECT_FALSE(HoldAreaShown());
         EXPECT_TRUE(GetGuideShell()->FindMainButton(kHoldButtonCommand)->IsShown());
         EXPECT_EQ(GetGuideShell()->FindMainButton(kHoldButtonCommand)->GetState(), 0);
       }});
  // The dialog function refers to this test's local variables, so it has to be removed before they
  // go out of scope; a later dialog would otherwise write to dead memory.
  SetStandardFileDialogRunner(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_NE(nothingChosen.find("Choose a photo"), std::string::npos) << nothingChosen;
  EXPECT_NE(deleteAsked.find("Delete the held photo"), std::string::npos) << deleteAsked;
}

// Only a file right inside the hold folder may be deleted as a held photo.
TEST(CollectionPalettesTest, OnlyAFileOfTheHoldFolderIsAHeldPhoto) {
  // The check works on path text alone, so neither the folder nor the files need to exist.
  const std::string folder = "Z:\\home\\u\\Hold";
  // The refused cases each miss in their own way. "Holdings" begins with the same letters as the
  // folder, so comparing prefixes without the separator would accept it; ".." leads back out of
  // the folder; "inner" lies one level too deep; and the folder itself, with or without its
  // backslash, names no file.
  const struct {
    std::string path;
    bool held;
  } cases[] = {
      {"Z:\\home\\u\\Hold\\beach.kqd", true},
      {"Z:\\home\\u\\Hold\\", false},
      {"Z:\\home\\u\\Hold", false},
      {"Z:\\home\\u\\Holdings\\beach.kqd", false},
      {"Z:\\home\\u\\Hold\\..\\notes.txt", false},
      {"Z:\\home\\u\\Hold\\inner\\beach.kqd", false},
      {"Z:\\home\\u\\beach.kqd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoldFolderHolds(folder, c.path), c.held) << c.path;
    // The folder may be given with a closing backslash too, and the answer must be the same for
    // every path.
    EXPECT_EQ(HoldFolderHolds(folder + "\\", c.path), c.held) << c.path;
  }
  // An empty folder name holds nothing; a bare file name must not count as being inside it.
  EXPECT_FALSE(HoldFolderHolds("", "beach.kqd"));
}

}  // namespace
