// The standard file dialog routine on both dialog styles: remembered types
// and folders, the ".kqd" check, extension fitting, the alerts that run the
// dialog again, size texts, option boxes, help and the wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/CommonDialog.h"
#include "platform/user/ButtonClass.h"
#include "appframe/FileTypeMenus.h"
#include "appframe/MessageFilterHook.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFramePaths.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StandardFileDialog.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileObject.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/IniFile.h"

namespace {

// Each test runs the file dialog routine without a user: a script given to SetFileDialogScript
// receives the dialog session, types names, chooses types and presses buttons, and the test then
// checks the return value, the menu position and the path buffer. The routine calls the script
// again whenever it puts the dialog up again, so scripts that meet an alert count their runs. A
// script that presses neither OK nor Cancel ends as a cancel. The remembered type, folder and
// window place outlive a single run, so the fixture resets them around each test. Alerts are
// answered by a hook on the message wait.
class StandardFileDialogTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    // The whole state is copied before the first change below, because TearDown puts it back by
    // assigning this copy.
    saved_ = AppFrameState();
    AppFrameState().library1 = kq1_;
    AppFrameState().frameWindow = frame_;
    AppFrameState().windows95 = true;
    AppFrameState().win32s = false;
    ResetFileDialogState();
    // The settings path comes first, so that the remembered folder is written to the test's own
    // file on the temporary drive.
    SetIniFilePath(drive_.Path("test.ini"));
    PutIniString("LASTDIRECTORY", folder_.c_str());
    // Positions in this menu count from 0, but the dialog's nFilterIndex counts from 1, so TIFF is
    // position 1 and filter index 2. "Raw" carries no pattern and therefore adds nothing to the
    // entry for all types.
    menu_ = CreatePopupMenu();
    AppendMenu(menu_, MF_STRING, 0, "JPEG (*.JPG;*.JPE)");
    AppendMenu(menu_, MF_STRING, 1, "TIFF (*.TIF)");
    AppendMenu(menu_, MF_STRING, 2, "Raw");
  }
  void TearDown() override {
    // Scripts and the help callback capture locals of the test by reference, so neither may stay
    // installed after the test body has returned.
    SetFileDialogScript(nullptr);
    GetAppFrameServices().showHelp = nullptr;
    DestroyMenu(menu_);
    ResetFileDialogState();
    AppFrameState() = saved_;
    MenuAppFrameFixture::TearDown();
  }

  // Answers every alert with the key and counts them.
  void AnswerAlertsWith(int key) {
    // Returning false lets the wait go on as usual when no modal dialog is up or the frame itself
    // is the modal window. Otherwise one keystroke is sent and counted, so alerts_ equals the
    // number of alerts only if the key closes each at once.
    SetMessageWaitHook([this, key] {
      if (GetModalDialogWindow() == nullptr || GetModalDialogWindow() == frame_) return false;
      ++alerts_;
      InjectKeyStroke(key);
      return true;
    });
  }

  // Returns what the routine returns: 1 for a chosen file, 0 for a cancel. The initial path is
  // copied without a length check and must fit path_.
  int Run(int16_t type, int16_t* position, const char* initial = "") {
    std::strcpy(path_, initial);
    return RunStandardFileDialog(type, menu_, position, "Title", path_, sizeof path_);
  }

  TempDrive drive_{'Q'};
  std::string folder_ = "Q:\\";
  AppFrameStartupState saved_;
  HMENU menu_ = nullptr;
  char path_[4096] = {};
  // Adds up over a whole test; a test with a second round of alerts sets it back to 0 itself.
  int alerts_ = 0;
};

// The first run opens on filter index 4, the entry after the three menu items, which joins all
// their patterns. The script then chooses position 1, so the second run opens on index 2. The
// folder is remembered without its trailing backslash, as "Q:".
TEST_F(StandardFileDialogTest, TypeOneStartsWithAllTypesThenTheRememberedType) {
  drive_.WriteHostFile("b.tif", "x");
  std::vector<int> indexes;
  std::vector<std::string> lastEntries;
  SetFileDialogScript([&](FileDialogSession& session) {
    indexes.push_back(int(session.Record().nFilterIndex));
    lastEntries.push_back(session.FilterEntries().back().second);
    session.ChooseType(1);
    session.SelectFile("b.tif");
    session.PressOK();
  });
  int16_t position = 0;
  ASSERT_EQ(Run(1, &position), 1);
  EXPECT_STREQ(path_, "Q:\\b.tif");
  EXPECT_EQ(position, 1);
  ASSERT_EQ(Run(1, &position), 1);
  EXPECT_EQ(indexes, (std::vector<int>{4, 2}));
  EXPECT_EQ(lastEntries[0], "*.JPG;*.JPE;*.TIF");
  EXPECT_EQ(GetIniString("LASTDIRECTORY", ""), "Q:");
}

// "photo" and "photo.jpg" each need two presses of OK: the first only changes the name to
// photo.kqd, the second closes the dialog. "photo.KQD" passes at once, since case does not matter,
// which makes five entries in closed: false, true, false, true, true.
TEST_F(StandardFileDialogTest, TypeFifteenNamesEndInKqdBeforeTheDialogCloses) {
  std::vector<std::string> shown;
  std::vector<bool> closed;
  std::vector<std::string> typed = {"photo", "photo.jpg", "photo.KQD"};
  size_t next = 0;
  SetFileDialogScript([&](FileDialogSession& session) {
    session.TypeName(typed[next++]);
    closed.push_back(session.PressOK());
    shown.push_back(session.Name());
    // A second press is made only while the dialog is still up; the name was recorded before it,
    // so shown holds what the first press left in the field.
    if (!session.Ended()) closed.push_back(session.PressOK());
  });
  int16_t position = 0;
  for (size_t i = 0; i < typed.size(); ++i) ASSERT_EQ(Run(15, &position), 1) << typed[i];
  EXPECT_EQ(shown, (std::vector<std::string>{"photo.kqd", "photo.kqd", "photo.KQD"}));
  EXPECT_EQ(closed, (std::vector<bool>{false, true, false, true, true}));
  EXPECT_STREQ(path_, "Q:\\photo.KQD");
  EXPECT_EQ(position, 0);  // type 15 leaves the position alone

  // On Windows NT the old-style dialog relies on the default extension.
  AppFrameState().windows95 = false;
  typed = {"night"};
  // The counter stands at 3 after the loop above and must restart for the one-name list.
  next = 0;
  ASSERT_EQ(Run(15, &position), 1);
  EXPECT_STREQ(path_, "Q:\\night.kqd");
}

TEST_F(StandardFileDialogTest, InitialFolderAndNameComeFromThePathOrTheRememberedFolder) {
  std::string folder, name;
  // The script only looks and presses nothing, so every run here is a cancel and returns 0.
  SetFileDialogScript([&](FileDialogSession& session) {
    folder = session.Folder();
    name = session.Name();
  });
  int16_t position = 0;
  // Under an item whose first pattern is *.JPG, the name gets that extension.
  EXPECT_EQ(Run(5, &position, "Q:\\photo.jpeg"), 0);
  EXPECT_EQ(folder, "Q:");
  EXPECT_EQ(name, "photo.jpeg.JPG");
  EXPECT_STREQ(path_, "Q:\\photo.jpeg");  // cancel leaves the buffer alone
  position = 1;
  // With TIFF chosen the spaces are dropped and .jpg, an extension of another menu item, gives way
  // to .TIF. The .jpeg above, which no item lists, was kept and .JPG was put after it.
  Run(5, &position, "Q:\\  photo .jpg ");
  EXPECT_EQ(name, "photo.TIF");
  EXPECT_EQ(position, 1);

  // The remembered folder has to exist on disk to be used, so it is created before its path is
  // stored.
  CreateDirectory(drive_.Path("gone").c_str(), nullptr);
  PutIniString("LASTDIRECTORY", drive_.Path("gone").c_str());
  Run(5, &position);
  EXPECT_EQ(folder, drive_.Path("gone"));
  // Deleting the folder leaves a remembered path that leads nowhere, which makes the next run fall
  // back to HOME.
  RemoveDirectory(drive_.Path("gone").c_str());
  // With no folder remembered the dialog starts in the user's home.
  char home[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariable("HOME", home, sizeof home), 0u);
  Run(5, &position);
  EXPECT_EQ(folder, home);
  EXPECT_EQ(name, "");

  // The guided activities ask for the current folder.
  PutIniString("LASTDIRECTORY", "Q:");
  SetUseCurrentFolderOnce(true);
  Run(5, &position);
  EXPECT_EQ(folder, GetCurrentFolder());
  // A network folder is not used on Windows 95.
  PutIniString("LASTDIRECTORY", "\\\\server\\share");
  // Switched off so that the result can only come from turning down the network path, not from the
  // current folder.
  SetUseCurrentFolderOnce(false);
  Run(5, &position);
  EXPECT_EQ(folder, home);
}

TEST_F(StandardFileDialogTest, ANameTooLongShowsTheAlertAndTheDialogAgain) {
  AnswerAlertsWith(VK_RETURN);
  int runs = 0;
  SetFileDialogScript([&](FileDialogSession& session) {
    if (++runs == 1) {
      // 300 letters and the extension make 304 characters, more than MAX_PATH allows. The dialog
      // itself accepts the name, so PressOK returns true; the routine objects afterwards with the
      // alert and starts the dialog again.
      session.TypeName(std::string(300, 'n') + ".JPG");
      EXPECT_TRUE(session.PressOK());
    } else {
      session.TypeName("short.JPG");
      session.PressOK();
    }
  });
  int16_t position = 0;
  ASSERT_EQ(Run(5, &position), 1);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(alerts_, 1);
  EXPECT_STREQ(path_, "Q:\\short.JPG");
}

// No menu pattern covers odd.png, so the routine cannot tell its type and asks. Return brings the
// dialog back with the refused name still offered, and good.jpg then sets the position to 0.
// Escape gives up: the result is 0, and buffer and position keep their values.
TEST_F(StandardFileDialogTest, NoTypeForAnOpenedNameAsksAndRunsAgainOrGivesUp) {
  drive_.WriteHostFile("odd.png", "x");
  drive_.WriteHostFile("good.jpg", "x");
  AnswerAlertsWith(VK_RETURN);
  std::vector<std::string> names;
  SetFileDialogScript([&](FileDialogSession& session) {
    // Folder and name are joined with a bar, so the first entry, with nothing after the bar, shows
    // an empty name field.
    names.push_back(session.Folder() + "|" + session.Name());
    session.TypeName(names.size() == 1 ? "odd.png" : "good.jpg");
    session.PressOK();
  });
  int16_t position = 2;
  ASSERT_EQ(Run(1, &position), 1);
  EXPECT_EQ(alerts_, 1);
  EXPECT_EQ(names, (std::vector<std::string>{"Q:\\|", "Q:\\|odd.png"}));
  EXPECT_EQ(position, 0);

  AnswerAlertsWith(VK_ESCAPE);
  alerts_ = 0;
  names.clear();
  SetFileDialogScript([&](FileDialogSession& session) {
    session.TypeName("odd.png");
    session.PressOK();
  });
  std::strcpy(path_, "unchanged");
  EXPECT_EQ(RunStandardFileDialog(1, menu_, &position, "Title", path_, sizeof path_), 0);
  EXPECT_EQ(alerts_, 1);
  EXPECT_STREQ(path_, "unchanged");
  EXPECT_EQ(position, 0);
}

// "curves.abc" does not fit the TIFF item. After the alert is answered the dialog returns with
// curves.TIF already in place, and the second run only presses OK, so the final path proves the
// correction came from the routine.
TEST_F(StandardFileDialogTest, SettingsSaveCorrectsTheExtensionAfterAskingOnWindowsNT) {
  AppFrameState().windows95 = false;
  AnswerAlertsWith(VK_RETURN);
  std::vector<std::string> names;
  SetFileDialogScript([&](FileDialogSession& session) {
    names.push_back(session.Name());
    if (names.size() == 1) session.TypeName("curves.abc");
    session.PressOK();
  });
  int16_t position = 1;
  ASSERT_EQ(Run(4, &position), 1);
  EXPECT_EQ(alerts_, 1);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "curves.TIF");
  EXPECT_STREQ(path_, "Q:\\curves.TIF");
  EXPECT_EQ(position, 1);
}

TEST_F(StandardFileDialogTest, SizeOfTheSelectedFileOnBothStyles) {
  drive_.WriteHostFile("big.jpg", std::string(1572864, 'b'));
  std::string shown;
  SetFileDialogScript([&](FileDialogSession& session) {
    session.SelectFile("big.jpg");
    // In the explorer style the hook's dialog is a window of its own inside the file dialog, while
    // in the old style both handles are the same. The control with the size text has a different
    // number in each.
    const bool explorer = session.HookDialog() != session.Window();
    char text[64] = {};
    GetDlgItemText(session.HookDialog(), explorer ? 1089 : 4097, text, sizeof text);
    shown = text;
    // Selecting a file that does not exist must take the previous size away, hence the empty part
    // after the bar.
    session.SelectFile("missing.jpg");
    GetDlgItemText(session.HookDialog(), explorer ? 1089 : 4097, text, sizeof text);
    shown += "|" + std::string(text);
  });
  int16_t position = 0;
  Run(0, &position);
  EXPECT_EQ(shown, "1.4MB|");
  AppFrameState().windows95 = false;
  Run(0, &position);
  EXPECT_EQ(shown, "1.4MB|");
}

TEST_F(StandardFileDialogTest, TheCaptionIsTheCallersTitleOnBothStyles) {
  // The old-style save template's own caption ("Open") must not show.
  for (const bool windows95 : {true, false}) {
    AppFrameState().windows95 = windows95;
    std::string caption;
    SetFileDialogScript([&](FileDialogSession& session) {
      char text[128] = {};
      GetWindowText(session.Window(), text, sizeof text);
      caption = text;
      session.PressCancel();
    });
    int16_t position = 0;
    std::strcpy(path_, "");
    // Called directly because Run always passes "Title" as the caption.
    RunStandardFileDialog(5, menu_, &position, "Save As", path_, sizeof path_);
    EXPECT_EQ(caption, "Save As") << (windows95 ? "explorer" : "old style");
  }
}

// A name whose extension is another format's never receives the chosen
// format's bytes: OK puts the chosen type's extension after it and keeps
// the dialog up, so that the user sees the name (on both styles).
TEST_F(StandardFileDialogTest, SaveFixesTheExtensionOnOKAndTypeChangeOnBothStyles) {
  for (bool windows95 : {true, false}) {
    AppFrameState().windows95 = windows95;
    std::vector<std::string> names;
    SetFileDialogScript([&](FileDialogSession& session) {
      session.TypeName("photo.png");
      // Changing the type fixes the name at once, from photo.png to photo.TIF, before OK is
      // pressed.
      session.ChooseType(1);
      names.push_back(session.Name());
      session.TypeName("photo.jpg");
      // The type is still TIFF here, so the first OK turns photo.jpg into photo.jpg.TIF and
      // refuses to close; the next one accepts it.
      EXPECT_FALSE(session.PressOK());
      names.push_back(session.Name());
      EXPECT_TRUE(session.PressOK());
    });
    int16_t position = 0;
    ASSERT_EQ(Run(5, &position), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"photo.TIF", "photo.jpg.TIF"})) << windows95;
    EXPECT_STREQ(path_, "Q:\\photo.jpg.TIF");
    EXPECT_EQ(position, 1);
  }
}

// Two characters describe each box, 2000 (flatten) then 2001 (leave out extra channels): x or -
// for checked, e or d for enabled. Position 1 cannot keep layers, so flatten is checked and
// locked: "xd-e". Position 2 also writes fewer channels: "xdxd". Back at position 0 both forced
// checks are gone, and the click on 2001 gives "-exe".
TEST_F(StandardFileDialogTest, SaveACopyOptionBoxesFollowTheDocumentAndTheFormat) {
  for (bool windows95 : {false, true}) {
    AppFrameState().windows95 = windows95;
    // Both styles expect the same four states, so the second pass must not begin with the choices
    // of the first.
    ResetFileDialogState();
    SaveCopyOptionQueries queries;
    queries.documentIsFlat = [] { return false; };
    queries.documentHasExtraChannels = [] { return true; };
    queries.formatKeepsLayers = [](int position) { return position == 0; };
    queries.formatWritesFewerChannels = [](int position) { return position == 2; };
    SetSaveCopyOptionsMode(true, queries);
    std::vector<std::string> states;
    auto state = [&](HWND dialog) {
      std::string s;
      for (int id : {2000, 2001})
        s += std::string(IsDlgButtonChecked(dialog, id) ? "x" : "-") + (IsWindowEnabled(GetDlgItem(dialog, id)) ? "e" : "d");
      return s;
    };
    SetFileDialogScript([&](FileDialogSession& session) {
      HWND boxes = session.HookDialog();
      states.push_back(state(boxes));
      session.ChooseType(1);
      states.push_back(state(boxes));
      session.ChooseType(2);
      states.push_back(state(boxes));
      session.ChooseType(0);
      SendMessage(GetDlgItem(boxes, 2001), BM_CLICK, 0, 0);
      states.push_back(state(boxes));
      ShowWindow(session.Window(), SW_SHOW);
      // Painting has to finish before the screen is written out, or the picture would lack the
      // dialog's contents.
      PaintAllWindows();
      WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/save-a-copy-" + (windows95 ? "explorer" : "old-style") + ".png");
      session.TypeName("copy.JPG");
      EXPECT_TRUE(session.PressOK());
    });
    int16_t position = 0;
    ASSERT_EQ(Run(8, &position), 1) << windows95;
    EXPECT_EQ(states, (std::vector<std::string>{"-e-e", "xd-e", "xdxd", "-exe"})) << windows95;
    EXPECT_FALSE(SaveCopyOptionResults().flatten);
    EXPECT_TRUE(SaveCopyOptionResults().leaveOutExtraChannels);
    SetSaveCopyOptionsMode(false);
  }
}

// One letter per box: ? missing, h hidden, x checked, - unchecked. The remembered values are 1 and
// 0, so with options on the boxes read "x-" and flatten is reported. With options off both are
// hidden, and the remembered 1 must not reach the result.
TEST_F(StandardFileDialogTest, ADocumentsSaveTemplateShowsItsOptionBoxesOnlyWhenAsked) {
  AppFrameState().windows95 = false;
  for (bool options : {false, true}) {
    ResetFileDialogState();
    SetSaveCopyOptionsMode(options);
    RememberOptionBoxes({1, 0});
    SetSaveDialogTemplate(3430);
    std::string seen;
    SetFileDialogScript([&](FileDialogSession& session) {
      HWND dialog = session.HookDialog();
      for (int id : {2000, 2001}) {
        HWND box = GetDlgItem(dialog, id);
        seen += box == nullptr ? "?" : !IsWindowVisible(box) ? "h" : IsDlgButtonChecked(dialog, id) ? "x" : "-";
      }
      session.TypeName("out.JPG");
      EXPECT_TRUE(session.PressOK());
    });
    int16_t position = 0;
    ASSERT_EQ(Run(5, &position), 1);
    EXPECT_EQ(seen, options ? "x-" : "hh") << options;
    EXPECT_EQ(SaveCopyOptionResults().flatten, options);
    SetSaveCopyOptionsMode(false);
  }
}

// Every run adds two topics, one from the key pressed in the dialog and one from the key sent
// through the message filter; F2 adds none. Types 5, 2, 3 and 0 thus give 1620, 1610, 0 and 1610,
// each twice.
TEST_F(StandardFileDialogTest, F1AsksForTheHelpOfTheDialogType) {
  AppFrameState().windows95 = false;
  std::vector<uintptr_t> topics;
  GetAppFrameServices().showHelp = [&](UINT command, uintptr_t data) {
    EXPECT_EQ(command, 1u);
    topics.push_back(data);
  };
  bool hooked = false;
  SetFileDialogScript([&](FileDialogSession& session) {
    session.PressKey(VK_F1);
    SendMessage(session.Window(), WM_ACTIVATE, WA_ACTIVE, 0);
    // Read after the WM_ACTIVATE above, and overwritten in each run, so the check at the end sees
    // the value of the last one.
    hooked = HookedDialogWindow() == session.Window() && MessageFilterHookInstalled();
    // F1 in one of the dialog's controls goes to the dialog through the filter.
    MSG key{GetDlgItem(session.Window(), kFileDialogNameField), WM_KEYDOWN, WPARAM(VK_F1), 1, 0, {}};
    EXPECT_TRUE(CallMsgFilter(&key, MSGF_DIALOGBOX));
    key.wParam = WPARAM(VK_F2);
    EXPECT_FALSE(CallMsgFilter(&key, MSGF_DIALOGBOX));
    // Messages still queued are dispatched before the script returns, while the dialog is there to
    // receive them.
    MSG posted{};
    while (PeekMessage(&posted, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&posted);
  });
  int16_t position = 0;
  for (int16_t type : {5, 2, 3, 0}) Run(type, &position);
  EXPECT_EQ(topics, (std::vector<uintptr_t>{1620, 1620, 1610, 1610, 0, 0, 1610, 1610}));
  EXPECT_TRUE(hooked);
  EXPECT_FALSE(MessageFilterHookInstalled());
  EXPECT_EQ(FileDialogHelpContext(4), 1620);
}

TEST_F(StandardFileDialogTest, OldStyleDialogsOpenWhereTheLastOneClosed) {
  AppFrameState().windows95 = false;
  std::vector<RECT> frames;
  SetFileDialogScript([&](FileDialogSession& session) {
    RECT frame{};
    GetWindowRect(session.Window(), &frame);
    frames.push_back(frame);
    // The frame is recorded before the move, so frames[0] is the default place. The run is
    // cancelled and the next has another type, yet the new place is still used.
    if (frames.size() == 1) SetWindowPos(session.Window(), nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  });
  int16_t position = 0;
  Run(5, &position);
  Run(2, &position);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[0].left, 33);
  EXPECT_EQ(frames[1].left, 33);
  EXPECT_EQ(frames[1].top, 44);
}

TEST_F(StandardFileDialogTest, ColourTableFileIsCreatedOrTheCancelRaisesZero) {
  SetFileDialogScript([](FileDialogSession& session) { session.PressCancel(); });
  FourCharCode type = 0;
  // A cancel is raised as a failure with error 0 and leaves the type untouched.
  EXPECT_FAILURE(0, ChooseColorTableFile(CountedString("C:\\old\\My Table.act"), &type));
  EXPECT_EQ(type, 0u);

  std::string offered;
  SetFileDialogScript([&](FileDialogSession& session) {
    offered = session.Name();
    session.ChooseType(1);
    session.TypeName("colours.PAL");
    session.PressOK();
  });
  std::unique_ptr<TFileObject> file = ChooseColorTableFile(CountedString("C:\\old\\My Table.act"), &type);
  ASSERT_NE(file, nullptr);
  // The space is dropped and .act is replaced by the extension of the first type. The folder
  // C:\old is not used: the file lands in the remembered folder on Q:.
  EXPECT_EQ(offered, "MyTable.VCT");
  EXPECT_EQ(type, FourCC("PAL "));
  EXPECT_EQ(file->GetFileType(), FourCC("PAL "));
  EXPECT_EQ(file->GetCreator(), FourCC("8RUZ"));
  EXPECT_FALSE(file->IsOpen());
  EXPECT_TRUE(FileExists("Q:\\colours.PAL"));
}

// The chosen position indexes the caller's type list, so position 1 gives 8BLS. The length 13
// counts the full path: 3 for the drive and backslash, 6 for levels, 4 for .VLV. When saving, the
// extension is taken from the pattern in the prompt, and of the suggested path only the name is
// kept, without its space.
TEST_F(StandardFileDialogTest, SettingsOpenAndSaveFillTheReply) {
  drive_.WriteHostFile("levels.VLV", "x");
  const FourCharCode types[] = {FourCC("8BCT"), FourCC("8BLS")};
  std::string title;
  SetFileDialogScript([&](FileDialogSession& session) {
    title = session.Record().lpstrTitle;
    session.ChooseType(1);
    session.TypeName("levels.VLV");
    session.PressOK();
  });
  FileReply reply;
  RunOpenFileDialog(nullptr, 2, types, &reply);
  EXPECT_TRUE(reply.chosen);
  EXPECT_EQ(reply.fileType, FourCC("8BLS"));
  EXPECT_STREQ(reply.name, "Q:\\levels.VLV");
  EXPECT_EQ(reply.nameLength, 13);
  EXPECT_EQ(title, "Load");

  FileReply saved;
  SetFileDialogScript([&](FileDialogSession& session) {
    title = session.Record().lpstrTitle;
    session.PressOK();
  });
  RunSaveFileDialog(CountedString("Curves (*.KCV)"), CountedString("Q:\\x\\Curve One"), &saved);
  EXPECT_TRUE(saved.chosen);
  EXPECT_STREQ(saved.name, "Q:\\CurveOne.KCV");
  EXPECT_EQ(title, "Save");
  // With no script the dialog ends without a choice, and the reply must come back with an empty
  // name.
  SetFileDialogScript(nullptr);
  FileReply none;
  RunSaveFileDialog(CountedString("Curves (*.KCV)"), CountedString("a"), &none);
  EXPECT_FALSE(none.chosen);
  EXPECT_EQ(none.name[0], 0);
}

TEST_F(StandardFileDialogTest, PlugInFolderIsTheChosenFilesFolder) {
  CreateDirectory(drive_.Path("plugs").c_str(), nullptr);
  drive_.WriteHostFile("plugs/any.txt", "x");
  SetFileDialogScript([&](FileDialogSession& session) {
    session.ChangeFolder(drive_.Path("plugs"));
    session.SelectFile("any.txt");
    session.PressOK();
  });
  // Registering installs the chooser that ChoosePlugInFolder goes through; it is taken out again
  // at the end of the test.
  RegisterFileDialogServices();
  EXPECT_EQ(ChoosePlugInFolder(), drive_.Path("plugs"));
  EXPECT_EQ(GetIniString("PLUGINDIRECTORY", ""), drive_.Path("plugs"));
  SetFileDialogScript([&](FileDialogSession& session) {
    session.ChangeFolder("Q:\\");
    // The settings file that SetUp wrote serves as a file in the root. The root folder keeps its
    // backslash in the result, as "Q:\" and not "Q:".
    session.SelectFile("test.ini");
    session.PressOK();
  });
  EXPECT_EQ(RunPlugInFolderDialog(), "Q:\\");
  SetPlugInFolderChooser(nullptr);
}

}  // namespace
