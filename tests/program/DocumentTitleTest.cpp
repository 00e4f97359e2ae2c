// The document's name in the running program: every window of a document
// shows its file name after each Save As, and the File menu's Export item
// holds the Export submenu with File Formats and Send Mail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "framework/documents/DocumentServices.h"
#include "platform/user/Menu.h"
#include "appframe/MenuManager.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

constexpr WPARAM kSaveAsCommandId = 32;
constexpr WPARAM kNewWindowCommandId = 1001;
constexpr MenuCommand kExportCommand = 1600;

// The captions of the document's frame windows, in window order.
std::vector<std::string> Captions(TImageDocument* document) {
  std::vector<std::string> captions;
  document->EachWindow([&](TWindow* window) {
    char text[256] = {};
    HWND port = window->PortWindow();
    HWND frame = port != nullptr && GetParent(port) != nullptr ? GetParent(port) : port;
    GetWindowText(frame, text, sizeof text);
    captions.push_back(text);
  });
  return captions;
}

// The Win32 submenu under the File menu's item of a command, if any.
HMENU SubmenuOfCommand(MenuCommand command) {
  int32_t id = 0, position = 0;
  MenuRecord* record = MenuOfCommand(command, id, position);
  return record != nullptr && position > 0 ? GetSubMenu(MenuWin32Handle(record), position - 1) : nullptr;
}

std::vector<UINT> ItemIds(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

TEST(DocumentTitleTest, EveryWindowShowsTheNameOfEachSaveAsAndExportHoldsSendMail) {
  TempDrive drive('T');
  InstallFileFormats();
  TImageDocument* document = nullptr;
  std::string chosen;
  std::vector<std::vector<std::string>> seen;
  bool exportWithoutDocument = true, exportWithDocument = false;
  HMENU exportMenu = nullptr;
  std::vector<UINT> exportItems;
  auto saveAs = [&](const std::string& name) {
    chosen = drive.Path(name);
    PostMessage(GetFrameWindow(), WM_COMMAND, kSaveAsCommandId, 0);
  };
  const int result = RunScript(
      "document-title",
      {[&] {
         gApplication->SetupMenus();
         exportWithoutDocument = IsCommandEnabled(kExportCommand);
         AnswerNewImage(20, 30);
         PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
       },
       [&] {
         document = FirstDocument();
         ASSERT_NE(document, nullptr);
         seen.push_back(Captions(document));
         GetDocumentServices().chooseFileToSave = [&](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
           path = chosen;
           format = 0;
           return true;
         };
         saveAs("first.KQD");
       },
       [&] {
         seen.push_back(Captions(document));
         PostMessage(GetFrameWindow(), WM_COMMAND, kNewWindowCommandId, 0);
       },
       [&] { DrawAtIdle(5); },
       // A longer name, then a shorter one: each replaces the whole name.
       [&] { saveAs("a much longer name.KQD"); },
       [&] {
         seen.push_back(Captions(document));
         saveAs("b.KQD");
       },
       [&] {
         seen.push_back(Captions(document));
         gApplication->SetupMenus();
         exportWithDocument = IsCommandEnabled(kExportCommand);
         exportMenu = SubmenuOfCommand(kExportCommand);
         if (exportMenu != nullptr) exportItems = ItemIds(exportMenu);
       }});
  EXPECT_EQ(result, 0);
  using Names = std::vector<std::string>;
  ASSERT_EQ(seen.size(), 4u);
  // The untitled number runs on over the tests of this program.
  ASSERT_EQ(seen[0].size(), 1u);
  EXPECT_EQ(seen[0][0].rfind("Untitled-", 0), 0u) << seen[0][0];
  EXPECT_EQ(seen[1], Names{"first.KQD"});
  EXPECT_EQ(seen[2], (Names{"a much longer name.KQD", "a much longer name.KQD"}));
  EXPECT_EQ(seen[3], (Names{"b.KQD", "b.KQD"}));
  EXPECT_FALSE(exportWithoutDocument);
  EXPECT_TRUE(exportWithDocument);
  ASSERT_NE(exportMenu, nullptr) << "Export is a submenu";
  EXPECT_EQ(exportItems, (std::vector<UINT>{33, 2900}));
}

}  // namespace
