// The common file dialogs: scripted answers, old-style and explorer hooks,
// the checks of the OK button and the extended errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/comdlg/CommonDialog.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Path.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Pairs of description and pattern, each ended by a zero. The middle entry has an empty pattern,
// so two zeros in a row do not end the list there; only an empty description does.
const char kFilter[] = "Pictures (*.kqd)\0*.kqd\0No pattern\0\0Text (*.txt;*.log)\0*.txt;*.log\0";

// What the hooks saw, in order. The hooks are plain functions and cannot capture a test's locals,
// so they share this list, which SetUp empties.
std::vector<std::string> gSeen;

// Old-style hook: it is called with the file dialog itself and sees its raw messages, so it finds
// the type list (1136) and the name field (1152) directly. Returning 1 for IDOK stops the dialog
// from acting on it; 0 lets the dialog go on.
INT_PTR ClassicHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAME*>(lParam);
    // At WM_INITDIALOG lParam carries the caller's record, so the caller's own lCustData can be
    // read from it.
    gSeen.push_back("init " + std::to_string(record->lCustData));
  } else if (message == WM_COMMAND && LOWORD(wParam) == 1136 && HIWORD(wParam) == CBN_SELCHANGE) {
    gSeen.push_back("type " + std::to_string(SendDlgItemMessage(dialog, 1136, CB_GETCURSEL, 0, 0)));
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    char name[64] = {};
    GetDlgItemText(dialog, 1152, name, sizeof name);
    gSeen.push_back(std::string("ok ") + name);
    // A name "stay" keeps the dialog open.
    if (std::strcmp(name, "stay") == 0) return 1;
  }
  return 0;
}

// Explorer-style hook: it gets its own child dialog, so the name is asked of the parent, and
// events come as WM_NOTIFY. The name is fetched before the switch, so each entry shows it as it
// stood when the notification arrived.
INT_PTR ExplorerHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFY*>(lParam);
  char name[64] = {};
  SendMessage(GetParent(dialog), CDM_GETSPEC, sizeof name, LPARAM(name));
  switch (notify->hdr.code) {
    case CDN_INITDONE: gSeen.push_back("initdone " + std::to_string(notify->lpOFN->nFilterIndex)); break;
    case CDN_TYPECHANGE: gSeen.push_back("typechange " + std::to_string(notify->lpOFN->nFilterIndex)); break;
    case CDN_SELCHANGE: gSeen.push_back(std::string("selchange ") + name); break;
    case CDN_FILEOK:
      gSeen.push_back(std::string("fileok ") + name);
      if (std::strcmp(name, "refused.kqd") == 0) {
        // The refusal goes through DWLP_MSGRESULT, while the hook itself still returns 0. The
        // replacement name is put in the field first, so the next OK takes it.
        SetDlgItemText(GetParent(dialog), 1152, "fixed.kqd");
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1);
      }
      break;
    default: break;
  }
  return 0;
}

class CommonDialogTest : public ::testing::Test {
 protected:
  // Gives each test a fresh window system, a small screen and a record that points into the
  // fixture's own buffers.
  void SetUp() override {
    ResetWindowSystem();
    VirtualScreen::Configure(640, 400);
    gSeen.clear();
    record_.lpstrFilter = kFilter;
    record_.lpstrFile = file_;
    record_.nMaxFile = sizeof file_;
    record_.lpstrInitialDir = drive_.Path("").c_str();
    folder_ = drive_.Path("");
    folder_.pop_back();
    // The record keeps only a pointer, so the string lives in a member that lasts as long as the
    // test.
    record_.lpstrInitialDir = folder_.c_str();
  }
  void TearDown() override {
    // The script and the answerer outlive a test and often capture its locals by reference, so
    // they must go before the next test runs.
    SetFileDialogScript(nullptr);
    SetMessageBoxAnswerer(nullptr);
    ResetWindowSystem();
  }

  TempDrive drive_{'Q'};
  std::string folder_;
  char file_[260] = {};
  OPENFILENAME record_;
};

TEST_F(CommonDialogTest, OldStyleHookSeesTheDialogAndTheChosenPathComesBack) {
  record_.Flags = OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;
  record_.lpfnHook = &ClassicHook;
  record_.lCustData = 5;
  // nFilterIndex counts from 1 and TypeIndex from 0, so 3 here shows as 2 in the script, and
  // ChooseType(0) comes back as 1.
  record_.nFilterIndex = 3;
  record_.lpstrDefExt = "kqd";
  std::vector<std::pair<std::string, std::string>> entries;
  std::string folderSeen;
  SetFileDialogScript([&](FileDialogSession& session) {
    entries = session.FilterEntries();
    folderSeen = session.Folder();
    EXPECT_EQ(session.TypeIndex(), 2);
    session.ChooseType(0);
    session.TypeName("stay");
    // The hook turns down "stay", so OK fails without ending the dialog and the script can type
    // another name.
    EXPECT_FALSE(session.PressOK());
    EXPECT_FALSE(session.Ended());
    session.TypeName("photo");
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetSaveFileName(&record_));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].first, "No pattern");
  EXPECT_EQ(entries[1].second, "");
  EXPECT_EQ(entries[2].second, "*.txt;*.log");
  EXPECT_EQ(folderSeen, folder_);
  // Setting the initial type sends no selection message: the only "type" entry is from ChooseType.
  // The hook sees "photo" before the default extension is added.
  EXPECT_EQ(gSeen, (std::vector<std::string>{"init 5", "type 0", "ok stay", "ok photo"}));
  EXPECT_EQ(std::string(file_), "Q:\\photo.kqd");
  // In Q:\photo.kqd the name starts after the three characters of the root, and the extension
  // after the dot at index 8.
  EXPECT_EQ(record_.nFileOffset, 3);
  EXPECT_EQ(record_.nFileExtension, 9);
  EXPECT_EQ(record_.nFilterIndex, 1u);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogTest, ExplorerHookGetsNotificationsAndCanRefuseOK) {
  record_.Flags = OFN_ENABLEHOOK | OFN_EXPLORER;
  record_.lpfnHook = &ExplorerHook;
  std::string nameAfterRefusal;
  SetFileDialogScript([&](FileDialogSession& session) {
    // An explorer hook has a dialog of its own inside the file dialog.
    EXPECT_NE(session.HookDialog(), session.Window());
    session.ChooseType(2);
    session.SelectFile("a.kqd");
    session.TypeName("refused.kqd");
    EXPECT_FALSE(session.PressOK());
    nameAfterRefusal = session.Name();
    // Nothing is typed between the two presses; this one takes the name the hook put in the field.
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetSaveFileName(&record_));
  EXPECT_EQ(nameAfterRefusal, "fixed.kqd");
  // The type index in the record counts from 1, so ChooseType(2) is reported as 3. Typing a name
  // sends no selchange; only selecting a file does.
  EXPECT_EQ(gSeen, (std::vector<std::string>{"initdone 1", "typechange 3", "selchange a.kqd",
                                             "fileok refused.kqd", "fileok fixed.kqd"}));
  EXPECT_EQ(std::string(file_), "Q:\\fixed.kqd");
}

TEST_F(CommonDialogTest, CancelAndNoScriptLeaveTheBufferAlone) {
  std::strcpy(file_, "start.kqd");
  EXPECT_FALSE(GetOpenFileName(&record_));  // no script, no display
  SetFileDialogScript([](FileDialogSession& session) {
    session.TypeName("other.kqd");
    session.PressCancel();
    EXPECT_TRUE(session.Ended());
  });
  // The name typed before Cancel must not reach the caller's buffer. An extended error of 0 tells
  // a cancel from a failure.
  EXPECT_FALSE(GetOpenFileName(&record_));
  EXPECT_STREQ(file_, "start.kqd");
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogTest, OpenChecksTheFileAndSaveAsksBeforeReplacing) {
  drive_.WriteHostFile("here.kqd", "x");
  std::vector<std::string> boxes;
  // Captured by reference, so the second script can change the reply between two presses of OK.
  int answer = IDNO;
  SetMessageBoxAnswerer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return answer;
  });
  record_.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  SetFileDialogScript([](FileDialogSession& session) {
    session.TypeName("missing.kqd");
    EXPECT_FALSE(session.PressOK());
    session.TypeName("Q:\\nofolder\\x.kqd");
    EXPECT_FALSE(session.PressOK());
    session.TypeName("here.kqd");
    EXPECT_TRUE(session.PressOK());
  });
  EXPECT_TRUE(GetOpenFileName(&record_));
  // Only the two bad names raised a box. Opening here.kqd asks nothing, although the overwrite
  // flag is set and the file exists.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("File not found"), std::string::npos);
  EXPECT_NE(boxes[1].find("Path does not exist"), std::string::npos);

  boxes.clear();
  record_.Flags = OFN_OVERWRITEPROMPT;
  bool firstTry = true;
  SetFileDialogScript([&](FileDialogSession& session) {
    session.TypeName("here.kqd");
    // The answer is still No, so OK fails and the dialog stays. The same name goes through once
    // the answer is Yes, and each press asks anew, which makes two boxes.
    firstTry = session.PressOK();
    answer = IDYES;
    EXPECT_TRUE(session.PressOK());
  });
  EXPECT_TRUE(GetSaveFileName(&record_));
  EXPECT_FALSE(firstTry);
  EXPECT_EQ(boxes.size(), 2u);
}

// Names as they are on disk: a file with colons and a backslash in its name
// is listed and chosen under that name, and a name typed with a colon or a
// bar saves under it (a colon after the first letter still names a drive).
TEST_F(CommonDialogTest, NamesWithColonsAndBackslashesAreListedChosenAndTyped) {
  drive_.WriteHostFile("Screenshot 10:23:45.kqd", "x");
  drive_.WriteHostFile("back\\slash.kqd", "y");
  std::vector<std::string> listed, shown;
  SetFileDialogScript([&](FileDialogSession& session) {
    // Read from the list control itself, so the test sees exactly the text a user would pick.
    HWND files = GetDlgItem(session.Window(), kFileDialogFileList);
    for (LRESULT i = 0; i < SendMessage(files, LB_GETCOUNT, 0, 0); ++i) {
      char text[260] = {};
      SendMessage(files, LB_GETTEXT, WPARAM(i), LPARAM(text));
      // The raw text goes back to SelectFile; the UTF-8 form serves only for comparing.
      listed.push_back(text);
      shown.push_back(ProgramTextToUtf8(text));
    }
    if (!listed.empty()) session.SelectFile(listed[0]);
    EXPECT_TRUE(session.PressOK());
  });
  record_.Flags = OFN_FILEMUSTEXIST;
  ASSERT_TRUE(GetOpenFileName(&record_));
  // The order ignores case: by plain byte values the capital S would come before b.
  EXPECT_EQ(shown, (std::vector<std::string>{"back\\slash.kqd", "Screenshot 10:23:45.kqd"}));
  // The chosen path must lead back to the very file on the host. A failed conversion becomes an
  // empty string and so fails the comparison.
  EXPECT_EQ(ProgramPathToHost(file_).value_or(""), drive_.Host("back\\slash.kqd"));

  record_.Flags = 0;
  // These characters must survive the way from the typed name to the host path, both the colon in
  // the middle and the bar, quotes and angle brackets.
  for (const char* typed : {"Meeting 10:30.kqd", "a|b \"c\" <d>.kqd"}) {
    SetFileDialogScript([&](FileDialogSession& session) {
      session.TypeName(typed);
      EXPECT_TRUE(session.PressOK());
    });
    ASSERT_TRUE(GetSaveFileName(&record_)) << typed;
    EXPECT_EQ(ProgramPathToHost(file_).value_or(""), drive_.Host(typed));
  }
  SetFileDialogScript([&](FileDialogSession& session) {
    session.TypeName("Q:\\drive.kqd");
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetSaveFileName(&record_));
  EXPECT_EQ(ProgramPathToHost(file_).value_or(""), drive_.Host("drive.kqd"));
}

TEST_F(CommonDialogTest, ASmallBufferTellsTheSizeNeeded) {
  char small[8] = {};
  record_.lpstrFile = small;
  record_.nMaxFile = sizeof small;
  SetFileDialogScript([](FileDialogSession& session) {
    session.TypeName("a-long-name.kqd");
    EXPECT_FALSE(session.PressOK());
    // Unlike a refused name, a buffer that is too small ends the dialog, and the reason is left in
    // the extended error.
    EXPECT_TRUE(session.Ended());
  });
  EXPECT_FALSE(GetSaveFileName(&record_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // The size needed is stored in the first two bytes, low byte first, and counts the ending zero:
  // 18 characters make 19.
  EXPECT_EQ(uint8_t(small[0]) | (uint8_t(small[1]) << 8), int(std::strlen("Q:\\a-long-name.kqd") + 1));

  // A wrong structure size is turned down with an error of its own.
  record_.lStructSize = 20;
  EXPECT_FALSE(GetSaveFileName(&record_));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  // This size passes the check, so the failure that follows is the template that cannot be found.
  record_.lStructSize = 76;
  record_.Flags = OFN_ENABLETEMPLATE;
  record_.lpTemplateName = "NoSuchTemplate";
  EXPECT_FALSE(GetOpenFileName(&record_));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

// Takes the injected input from the queue as the dialog's own loop would.
void Pump(HWND dialog) {
  MSG msg{};
  // PeekMessage does not wait, so the loop ends when the queue is empty. IsDialogMessage goes
  // first, since it handles keys such as Tab and Enter; passing those on as well would act on them
  // twice.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

// Sends text as key strokes to whatever has the focus. No Shift is pressed, so letters arrive in
// lower case and text with capitals would not come out as written.
void Type(HWND dialog, const std::string& text) {
  for (char c : text) {
    if (c == '\\') InjectKeyStroke(VK_OEM_5);
    else if (c == '.') InjectKeyStroke(VK_OEM_PERIOD);
    else if (c == '*') InjectKeyStroke(VK_MULTIPLY);
    else InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
  }
  Pump(dialog);
}

// The messages are parameters so that one helper reads both list boxes (LB_) and combo boxes
// (CB_).
std::vector<std::string> Items(HWND list, UINT countMessage, UINT textMessage) {
  std::vector<std::string> items;
  const int count = int(SendMessage(list, countMessage, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    SendMessage(list, textMessage, WPARAM(i), LPARAM(text));
    items.push_back(text);
  }
  return items;
}

// The centre of a control in screen coordinates.
POINT CentreOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(CommonDialogTest, OnTheScreenTheNameIsTypedAndTheTypeChosenWithTheKeyboard) {
  drive_.WriteHostFile("shown.txt", "x");
  drive_.WriteHostFile("shown.LOG", "x");
  drive_.WriteHostFile("hidden.kqd", "x");
  std::strcpy(file_, "start");
  record_.lpstrTitle = "Save a Copy";
  record_.Flags = OFN_ENABLEHOOK;
  record_.lpfnHook = &ClassicHook;
  SetFileDialogScript([](FileDialogSession& session) {
    HWND dialog = session.Window();
    EXPECT_TRUE(IsWindowVisible(dialog));
    SetActiveWindow(dialog);
    // The name field has the keys, its text selected: typing replaces it,
    // and the caret moves and deletes where it stands.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFileDialogNameField));
    Type(dialog, "nigte");
    // Two steps left put the caret between "nig" and "te". Backspace takes the g, Home goes to the
    // front and Delete takes the n, leaving "ite" with the caret before the i.
    for (int key : {VK_LEFT, VK_LEFT, VK_BACK, VK_HOME, VK_DELETE}) InjectKeyStroke(key);
    Pump(dialog);
    EXPECT_EQ(session.Name(), "ite");
    Type(dialog, "n");
    EXPECT_EQ(session.Name(), "nite");
    // Tab goes on to the files, then the types, whose keys choose.
    InjectKeyStroke(VK_TAB);
    Pump(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kFileDialogFileList);
    InjectKeyStroke(VK_TAB);
    Pump(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kFileDialogTypeList);
    // Each press moves one type further and tells the hook, hence both "type 1" and "type 2" in
    // the list below.
    InjectKeyStroke(VK_DOWN);
    InjectKeyStroke(VK_DOWN);
    Pump(dialog);
    EXPECT_EQ(session.TypeIndex(), 2);
    HWND files = GetDlgItem(dialog, kFileDialogFileList);
    // The third type matches *.txt and *.log whatever the case, so shown.LOG is listed and
    // hidden.kqd is not.
    EXPECT_EQ(Items(files, LB_GETCOUNT, LB_GETTEXT), (std::vector<std::string>{"shown.LOG", "shown.txt"}));
    // A click on a file puts its name in the field.
    RECT row{};
    // Item 1 is the second row, shown.txt. Its rectangle is in the list's own coordinates and must
    // be converted before the click.
    SendMessage(files, LB_GETITEMRECT, 1, LPARAM(&row));
    POINT at{row.left + 5, row.top + 3};
    ClientToScreen(files, &at);
    InjectClick(at.x, at.y);
    Pump(dialog);
    EXPECT_EQ(session.Name(), "shown.txt");
    // A click in the name field gives it the keys.
    const POINT field = CentreOf(GetDlgItem(dialog, kFileDialogNameField));
    InjectClick(field.x, field.y);
    Pump(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFileDialogNameField));
    SetDlgItemText(dialog, kFileDialogNameField, "nite");
    // Painting comes before the picture is written, so that it shows the name just set.
    PaintAllWindows();
    WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/common-file-dialog.png");
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetSaveFileName(&record_));
  // No default extension was set in this test, so none is added.
  EXPECT_EQ(std::string(file_), "Q:\\nite");
  EXPECT_EQ(record_.nFilterIndex, 3u);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"init 0", "type 1", "type 2", "ok nite"}));
}

// Folders are found as a person finds them: by typing a folder's name
// (relative or full) and Enter, by a double click in the folder list, by the
// drive list; a typed pattern lists what it matches.
TEST_F(CommonDialogTest, TypedFoldersAndTheFolderListShowOtherFolders) {
  std::filesystem::create_directories(drive_.Host("photos/summer"));
  std::filesystem::create_directories(drive_.Host("photos/Autumn"));
  std::filesystem::create_directories(drive_.Host("music"));
  drive_.WriteHostFile("photos/summer/lake.kqd", "x");
  drive_.WriteHostFile("photos/summer/notes.txt", "x");
  drive_.WriteHostFile("photos/top.kqd", "x");
  // A second drive, so that the drive list has somewhere to go.
  TempDrive other{'R'};
  record_.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  SetFileDialogScript([&](FileDialogSession& session) {
    HWND dialog = session.Window();
    SetActiveWindow(dialog);
    HWND files = GetDlgItem(dialog, kFileDialogFileList);
    HWND folders = GetDlgItem(dialog, kFileDialogFolderList);
    auto fileItems = [&] { return Items(files, LB_GETCOUNT, LB_GETTEXT); };
    auto folderItems = [&] { return Items(folders, LB_GETCOUNT, LB_GETTEXT); };
    // The root comes first, then its subfolders in alphabetical order.
    EXPECT_EQ(folderItems(), (std::vector<std::string>{"Q:\\", "music", "photos"}));

    Type(dialog, "photos\\summer");
    InjectKeyStroke(VK_RETURN);
    Pump(dialog);
    // Enter on a folder's name goes into the folder instead of closing the dialog, and empties the
    // field for the next name.
    EXPECT_FALSE(session.Ended());
    EXPECT_EQ(session.Folder(), "Q:\\photos\\summer");
    EXPECT_EQ(session.Name(), "");
    // The first type, *.kqd, still applies, so notes.txt is left out.
    EXPECT_EQ(fileItems(), (std::vector<std::string>{"lake.kqd"}));
    // The path's folders, the one shown chosen.
    EXPECT_EQ(folderItems(), (std::vector<std::string>{"Q:\\", "photos", "summer"}));
    EXPECT_EQ(SendMessage(folders, LB_GETCURSEL, 0, 0), 2);

    // Up one, by a typed "..": the subfolders in the order of the alphabet.
    Type(dialog, "..");
    InjectKeyStroke(VK_RETURN);
    Pump(dialog);
    EXPECT_EQ(session.Folder(), "Q:\\photos");
    // The list holds the path down to the shown folder, then its subfolders; music, beside photos,
    // is not on that path.
    EXPECT_EQ(folderItems(), (std::vector<std::string>{"Q:\\", "photos", "Autumn", "summer"}));
    EXPECT_EQ(fileItems(), (std::vector<std::string>{"top.kqd"}));

    // A double click on a subfolder opens it; one on the root goes back there.
    RECT row{};
    // Row 3 is "summer", after the root, photos and Autumn.
    SendMessage(folders, LB_GETITEMRECT, 3, LPARAM(&row));
    POINT at{row.left + 20, row.top + 4};
    ClientToScreen(folders, &at);
    InjectClick(at.x, at.y);
    // Both clicks are queued at the same point before anything is pumped, so they arrive together
    // as a double click.
    InjectClick(at.x, at.y);
    Pump(dialog);
    EXPECT_EQ(session.Folder(), "Q:\\photos\\summer");
    // Enter in the folder list opens the folder chosen there.
    SetFocus(folders);
    // Home chooses the first row, the root. Enter then acts on the folder list because it has the
    // focus, and does not count as OK.
    InjectKeyStroke(VK_HOME);
    InjectKeyStroke(VK_RETURN);
    Pump(dialog);
    EXPECT_EQ(session.Folder(), "Q:\\");
    EXPECT_FALSE(session.Ended());

    // A pattern with a folder lists what it matches there.
    SetFocus(GetDlgItem(dialog, kFileDialogNameField));
    Type(dialog, "photos\\summer\\*.txt");
    InjectKeyStroke(VK_RETURN);
    Pump(dialog);
    EXPECT_EQ(session.Folder(), "Q:\\photos\\summer");
    // The folder part is used up by the move, and only the pattern stays in the field.
    EXPECT_EQ(session.Name(), "*.txt");
    EXPECT_EQ(fileItems(), (std::vector<std::string>{"notes.txt"}));

    // The drives are listed; choosing one shows its root.
    HWND drives = GetDlgItem(dialog, kFileDialogDriveList);
    const std::vector<std::string> driveItems = Items(drives, CB_GETCOUNT, CB_GETLBTEXT);
    EXPECT_NE(std::find(driveItems.begin(), driveItems.end(), "q:"), driveItems.end());
    EXPECT_NE(std::find(driveItems.begin(), driveItems.end(), "r:"), driveItems.end());
    EXPECT_EQ(driveItems.back(), "z:");
    SetFocus(drives);
    // One step down from q: reaches r:, and the choice takes effect without Enter.
    InjectKeyStroke(VK_DOWN);
    Pump(dialog);
    EXPECT_EQ(session.Folder(), "R:\\");

    // A full path chooses the file.
    SetFocus(GetDlgItem(dialog, kFileDialogNameField));
    // Set directly, since Type has no key for a colon. The full path must lead back to Q: although
    // R: is shown.
    session.TypeName(drive_.Path("photos\\summer\\lake.kqd"));
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetOpenFileName(&record_));
  EXPECT_STREQ(file_, "Q:\\photos\\summer\\lake.kqd");
}

// What is wrong with a typed name is said in a message box over the dialog.
TEST_F(CommonDialogTest, AMissingFolderIsSaidInAMessageBoxOnTheScreen) {
  record_.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // Filled in by the dialog script before any box can appear, so the box script can check that the
  // box is owned by the dialog.
  HWND dialog = nullptr;
  std::vector<std::string> said;
  SetMessageBoxScript([&](MessageBoxSession& box) {
    said.push_back(box.Text());
    EXPECT_TRUE(IsWindowVisible(box.Window()));
    EXPECT_EQ(GetWindow(box.Window(), GW_OWNER), dialog);
    EXPECT_EQ(box.Caption(), "Open");
    box.Press(IDOK);
  });
  SetFileDialogScript([&](FileDialogSession& session) {
    dialog = session.Window();
    SetActiveWindow(dialog);
    Type(dialog, "nowhere\\photo.kqd");
    InjectKeyStroke(VK_RETURN);
    // The box opens and is answered inside this call; when Pump returns, the dialog is in use
    // again.
    Pump(dialog);
    EXPECT_FALSE(session.Ended());
    // The dialog goes on, the name as typed.
    EXPECT_EQ(session.Name(), "nowhere\\photo.kqd");
    session.PressCancel();
  });
  EXPECT_FALSE(GetOpenFileName(&record_));
  // Cleared here because the script refers to this test's locals and TearDown does not reset it.
  SetMessageBoxScript(nullptr);
  ASSERT_EQ(said.size(), 1u);
  // The typed name is relative, yet the text gives the full path. The missing folder is reported
  // rather than the missing file, though both checks are on.
  EXPECT_EQ(said[0], "Q:\\nowhere\\photo.kqd\nPath does not exist.\nCheck the path and try again.");
}

}  // namespace
