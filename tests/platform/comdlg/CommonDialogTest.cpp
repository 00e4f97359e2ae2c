// The common file dialogs: scripted answers, old-style and explorer hooks,
// the checks of the OK button and the extended errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/CommonDialog.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Window.h"
#include "platform/user/WindowPaint.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

const char kFilter[] = "Pictures (*.kqd)\0*.kqd\0No pattern\0\0Text (*.txt;*.log)\0*.txt;*.log\0";

std::vector<std::string> gSeen;

INT_PTR ClassicHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAME*>(lParam);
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
    record_.lpstrInitialDir = folder_.c_str();
  }
  void TearDown() override {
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
  EXPECT_EQ(gSeen, (std::vector<std::string>{"init 5", "type 0", "ok stay", "ok photo"}));
  EXPECT_EQ(std::string(file_), "Q:\\photo.kqd");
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
    EXPECT_NE(session.HookDialog(), session.Window());
    session.ChooseType(2);
    session.SelectFile("a.kqd");
    session.TypeName("refused.kqd");
    EXPECT_FALSE(session.PressOK());
    nameAfterRefusal = session.Name();
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetSaveFileName(&record_));
  EXPECT_EQ(nameAfterRefusal, "fixed.kqd");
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
  EXPECT_FALSE(GetOpenFileName(&record_));
  EXPECT_STREQ(file_, "start.kqd");
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogTest, OpenChecksTheFileAndSaveAsksBeforeReplacing) {
  drive_.WriteHostFile("here.kqd", "x");
  std::vector<std::string> boxes;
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
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("File not found"), std::string::npos);
  EXPECT_NE(boxes[1].find("Path does not exist"), std::string::npos);

  boxes.clear();
  record_.Flags = OFN_OVERWRITEPROMPT;
  bool firstTry = true;
  SetFileDialogScript([&](FileDialogSession& session) {
    session.TypeName("here.kqd");
    firstTry = session.PressOK();
    answer = IDYES;
    EXPECT_TRUE(session.PressOK());
  });
  EXPECT_TRUE(GetSaveFileName(&record_));
  EXPECT_FALSE(firstTry);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(CommonDialogTest, ASmallBufferTellsTheSizeNeeded) {
  char small[8] = {};
  record_.lpstrFile = small;
  record_.nMaxFile = sizeof small;
  SetFileDialogScript([](FileDialogSession& session) {
    session.TypeName("a-long-name.kqd");
    EXPECT_FALSE(session.PressOK());
    EXPECT_TRUE(session.Ended());
  });
  EXPECT_FALSE(GetSaveFileName(&record_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(uint8_t(small[0]) | (uint8_t(small[1]) << 8), int(std::strlen("Q:\\a-long-name.kqd") + 1));

  record_.lStructSize = 20;
  EXPECT_FALSE(GetSaveFileName(&record_));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  record_.lStructSize = 76;
  record_.Flags = OFN_ENABLETEMPLATE;
  record_.lpTemplateName = "NoSuchTemplate";
  EXPECT_FALSE(GetOpenFileName(&record_));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

TEST_F(CommonDialogTest, OnTheScreenTheNameIsTypedAndTheTypeChosenWithTheKeyboard) {
  drive_.WriteHostFile("shown.txt", "x");
  drive_.WriteHostFile("shown.LOG", "x");
  drive_.WriteHostFile("hidden.kqd", "x");
  record_.lpstrTitle = "Save a Copy";
  record_.Flags = OFN_ENABLEHOOK;
  record_.lpfnHook = &ClassicHook;
  SetFileDialogScript([](FileDialogSession& session) {
    ShowWindow(session.Window(), SW_SHOW);
    SetActiveWindow(session.Window());
    auto pump = [&] {
      MSG msg{};
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(session.Window(), &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
    };
    SetFocus(GetDlgItem(session.Window(), kFileDialogNameField));
    for (int key : {int('N'), int('I'), int('T'), int('E'), VK_BACK, int('E')}) InjectKeyStroke(key);
    pump();
    SetFocus(GetDlgItem(session.Window(), kFileDialogTypeList));
    InjectKeyStroke(VK_DOWN);
    InjectKeyStroke(VK_DOWN);
    pump();
    EXPECT_EQ(session.Name(), "nite");
    EXPECT_EQ(session.TypeIndex(), 2);
    HWND files = GetDlgItem(session.Window(), kFileDialogFileList);
    ASSERT_EQ(SendMessage(files, LB_GETCOUNT, 0, 0), 2);
    // A click on a file puts its name in the field; one on the type list
    // goes on to its next type.
    SendMessage(files, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 + 14 + 3));
    EXPECT_EQ(session.Name(), "shown.txt");
    HWND types = GetDlgItem(session.Window(), kFileDialogTypeList);
    SendMessage(types, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(session.TypeIndex(), 0);
    SendMessage(types, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(types, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SetDlgItemText(session.Window(), kFileDialogNameField, "nite");
    PaintAllWindows();
    WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/common-file-dialog.png");
    EXPECT_TRUE(session.PressOK());
  });
  ASSERT_TRUE(GetSaveFileName(&record_));
  EXPECT_EQ(std::string(file_), "Q:\\nite");
  EXPECT_EQ(record_.nFilterIndex, 3u);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"init 0", "type 1", "type 2", "type 0", "type 1", "type 2", "ok nite"}));
}

}  // namespace
