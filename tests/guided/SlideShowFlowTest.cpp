// The slide show as a person first meets it on this desktop: no screen saver
// made a catalog, so Share's Screen Saver asks where the slide show goes
// (a folder of its own under the pictures folder is offered), makes it,
// adds the photo as a slide, and Play shows the slide over the whole screen
// until a key ends it; a catalog that cannot be written says why. The BMP
// format module writes the slides in the first start of the program in a
// process only: run this test alone (CTest does).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "formats/FormatsStartup.h"
#include "framework/controls/EditText.h"
#include "framework/dialogs/TGDialog.h"
#include "guided/ScreenSaverExport.h"
#include "guided/SlideShowCatalog.h"
#include "guided/SlideShowPlayer.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/comdlg/CommonDialog.h"
#include "platform/kernel/Profile.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;

constexpr int32_t kScreenSaverCommand = 10079;
constexpr const char* kCatalog = "home/Pictures/Slide Show/Отпуск.adc";

// HOME and WIN.INI of a person who never made a slide show, for the test.
class FreshPerson {
 public:
  FreshPerson() {
    std::filesystem::create_directories(drive_.Host("home/Pictures"));
    std::filesystem::create_directories(drive_.Host("windows"));
    if (const char* home = std::getenv("HOME")) home_ = home;
    setenv("HOME", drive_.Host("home").c_str(), 1);
    SetWindowsDirectory(drive_.Path("windows").c_str());
  }
  ~FreshPerson() {
    SetWindowsDirectory(nullptr);
    if (home_)
      setenv("HOME", home_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  FreshPerson(const FreshPerson&) = delete;
  FreshPerson& operator=(const FreshPerson&) = delete;
  const TempDrive& Drive() const { return drive_; }

 private:
  TempDrive drive_{'Q'};
  std::optional<std::string> home_;
};

// The screen saver dialog's item: its text set, or the item pressed.
TView* Item(FourCharCode key) {
  TTGDialog* dialog = CurrentDialog();
  return dialog != nullptr ? dialog->FindSubView(key) : nullptr;
}

void Press(FourCharCode key) {
  if (TView* item = Item(key)) ClickControl(static_cast<HWND>(item->GetWindowHandle()));
}

// The BMP format asks first whether to save what it keeps less of: the
// person answers with its first button, then reads the next alert.
void AnswerTwoAlerts(std::vector<Step>& steps, std::vector<std::string>& alerts) {
  for (int i = 0; i < 2; ++i) steps.push_back([&alerts] { alerts.push_back(program_script::AnswerAlert()); });
}

TEST(SlideShowFlowTest, TheFirstSlideMakesTheSlideShowWhereThePersonSaysAndPlayShowsIt) {
  FreshPerson person;
  InstallFileFormats();
  program_script::AnswerNewImage(60, 80);
  std::string offeredFolder, offeredName;
  std::vector<std::string> alerts;
  bool showCoversScreen = false;
  int showIndex = -2;
  uint32_t centre = 0;
  bool showEnded = false;
  std::string catalogBefore;
  std::vector<std::string> refused;
  std::vector<Step> steps{program_script::NewDocument(), [] {
                            // A red photo.
                            ChannelPlanes planes;
                            FirstDocument()->GetTargetChannelRefs(planes);
                            planes[0]->FillAll(220);
                            planes[1]->FillAll(30);
                            planes[2]->FillAll(30);
                            FirstDocument()->InvalidateAllChannels(false);
                          }};
  steps.push_back([&] {
    SetFileDialogScript([&](FileDialogSession& session) {
      offeredFolder = session.Folder();
      offeredName = session.Name();
      // A name of the person's own, its extension in capitals.
      session.TypeName("Отпуск.ADC");
      session.PressOK();
    });
    PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(kScreenSaverCommand), 0);
  });
  // Inside the screen saver's dialog.
  steps.push_back([&] {
    SetFileDialogScript(nullptr);
    auto* name = dynamic_cast<TEditText*>(Item(FourCC("name")));
    ASSERT_NE(name, nullptr);
    name->SetText(CountedString("Пляж"), true);
    Press(FourCC("save"));
  });
  AnswerTwoAlerts(steps, alerts);
  steps.push_back([&] { Press(FourCC("play")); });
  steps.push_back([&] {
    HWND show = SlideShowWindow();
    RECT r{};
    if (show != nullptr) GetWindowRect(show, &r);
    showCoversScreen = show != nullptr && r.left == 0 && r.top == 0 && r.right == GetSystemMetrics(SM_CXSCREEN) &&
                       r.bottom == GetSystemMetrics(SM_CYSCREEN);
    showIndex = SlideShowIndex();
    program_script::PumpMessages();
    centre = program_script::ScreenPixel(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
    program_script::SaveScreen("slide-show-playing");
    InjectKeyStroke(VK_SPACE);
  });
  // The catalog cannot be replaced now (it became read-only): the next
  // slide says so, not that memory ran out, and the catalog stays.
  steps.push_back([&] {
    showEnded = SlideShowWindow() == nullptr;
    catalogBefore = person.Drive().ReadHostFile(kCatalog);
    chmod(person.Drive().Host(kCatalog).c_str(), 0444);
    if (auto* name = dynamic_cast<TEditText*>(Item(FourCC("name")))) name->SetText(CountedString("two"), true);
    Press(FourCC("save"));
  });
  AnswerTwoAlerts(steps, refused);
  steps.push_back([&] { Press(FourCC("done")); });
  EXPECT_EQ(RunGuided("slide-show-first-use", steps), 0);

  EXPECT_EQ(offeredFolder, person.Drive().Path("home\\Pictures\\Slide Show"));
  EXPECT_EQ(offeredName, "Slide Show.adc");
  const std::string catalog = person.Drive().ReadHostFile(kCatalog);
  ASSERT_GE(catalog.size(), slide_show::kHeaderBytes);
  const std::vector<uint8_t> bytes(catalog.begin(), catalog.end());
  EXPECT_EQ(slide_show::SlideFolder(bytes), std::optional<std::string>(person.Drive().Path("home\\Pictures\\Slide Show")));
  EXPECT_EQ(slide_show::EntryNames(bytes), std::optional<std::vector<std::string>>({"Пляж.bmp"}));
  EXPECT_TRUE(std::filesystem::exists(person.Drive().Host("home/Pictures/Slide Show/Пляж.bmp")));
  EXPECT_NE(person.Drive().ReadHostFile("home/Pictures/Slide Show/modules.ini").find("CatalogName=Отпуск"),
            std::string::npos);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_NE(alerts[1].find("added"), std::string::npos) << alerts[1];
  EXPECT_TRUE(showCoversScreen);
  EXPECT_EQ(showIndex, 0);
  EXPECT_EQ(centre, program_script::Rgb(220, 30, 30)) << "the slide fills the middle of the screen";
  EXPECT_TRUE(showEnded) << "a key ends the show";
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[1].find("memory"), std::string::npos) << refused[1];
  EXPECT_NE(refused[1].find("write-protected"), std::string::npos) << refused[0] << " / " << refused[1];
  EXPECT_EQ(person.Drive().ReadHostFile(kCatalog), catalogBefore);
  chmod(person.Drive().Host(kCatalog).c_str(), 0644);
}

}  // namespace
