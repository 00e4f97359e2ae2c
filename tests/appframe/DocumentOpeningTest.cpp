// Opening documents from commands: New, the open dialog with one or several
// files, documents already open, recent files and the open-path message, and
// the file-type menus of the open and save dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/documents/DocumentFileList.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "platform/comdlg/CommonDialog.h"
#include "platform/user/Menu.h"
#include "appframe/CommandEntry.h"
#include "appframe/DocumentFileDialogs.h"
#include "appframe/DocumentOpening.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StandardFileDialog.h"
#include "tests/framework/documents/TinyDocument.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/IniFile.h"
#include "toolbox/RecentFiles.h"

namespace {

// Formats of the fake registry: 0 "Tiny" (reads .tiny files by their
// contents, writes), 1 "Raw" (known by name only, reads, cannot write),
// 2 "Velna Pagerly" (PDF; writes), 3 "Quick" (reads and writes, ";*.QZ").
struct FakeFormat {
  const char* item;
  // False greys the item in the open dialog's menu. It does not keep the format from being used:
  // Raw has false here, and a test still opens plain.raw by answering with Raw's position.
  bool canRead;
  bool canWrite;
  // Four characters, padded with blanks: the extension service below reads this text as an array
  // of five, terminator included, so a shorter one would be read past its end.
  const char* extension;
};
// The index in this table is the format number that the services and GetFileFormatState use, so a
// changed order changes the numbers the tests expect. The position loop below also counts on four
// entries.
const FakeFormat kFormats[] = {{"Tiny (*.TNY)", true, true, "TNY "},
                               {"Raw (*.RAW)", false, false, "RAW "},
                               {"Velna Pagerly (*.PDF)", true, true, "PDF "},
                               {"Quick (*.QK;*.QZ)", true, true, "QK  "}};

// Fills the shared format services and the global identifier, which outlive a test; a fixture that
// calls this has to reset both in its TearDown.
void InstallFakeFormats() {
  FileFormatServices& formats = GetFileFormatServices();
  // With writableOnly the Raw item drops out and the later ones move up by one, so a position in
  // the save menu is not a format number.
  formats.filterItems = [](bool writableOnly, bool) {
    std::vector<std::string> items;
    for (const FakeFormat& f : kFormats)
      if (!writableOnly || f.canWrite) items.push_back(f.item);
    return items;
  };
  // Positions count from 1 here. With writableOnly, position 2 gives format 2: Tiny makes seen 1,
  // Raw fails the first test and is not counted, and the PDF entry makes seen 2. In the full list
  // position 2 gives format 1. A position of 0 or past the end gives -1.
  formats.indexFromListPosition = [](int position, bool writableOnly) -> int16_t {
    int seen = 0;
    for (int16_t i = 0; i < 4; ++i)
      if ((!writableOnly || kFormats[i].canWrite) && ++seen == position) return i;
    return -1;
  };
  formats.canRead = [](int16_t format) { return kFormats[format].canRead; };
  formats.canWrite = [](int16_t format, TBaseDocument*, bool) { return kFormats[format].canWrite; };
  formats.extension = [](int16_t format) { return FourCC(*reinterpret_cast<const char(*)[5]>(kFormats[format].extension)); };
  // Goes by the end of the name, not by the bytes. A .raw file gets -1, which is what sends it to
  // the type chosen in the dialog.
  formats.identifyOpenFileFormat = [](TFileObject& file) -> int16_t {
    const std::string& name = file.GetSpec().name;
    return name.ends_with(".tiny") || name.ends_with(".tny") ? 0 : -1;
  };
  // Unlike the service above, this one also knows .raw, as format 1. That is why b.raw can be
  // chosen in a test below, while c.unknown gets -1 and is refused.
  SetFileFormatIdentifier([](const FileSpec& spec, uint32_t, int64_t) -> int16_t {
    return spec.name.ends_with(".tiny") || spec.name.ends_with(".tny") ? 0 : spec.name.ends_with(".raw") ? 1 : -1;
  });
}

// What one run of the dialog was given, copied at the time of the call. The position is the
// preselected one, taken before the runner writes its answer over it.
struct DialogCall {
  int16_t type;
  std::string title;
  int16_t position;
  std::vector<std::string> items;
  std::vector<bool> greyed;
};

class DocumentOpeningTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(drive.Host("pics"));
    app = new TTinyApplication;
    app->Init(FourCC("VXUT"));
    // The recent list and the untitled counter are global. Without these resets the numbers 1 and
    // 2 of new documents and the empty first recent entry would depend on the tests run before.
    ResetRecentFiles();
    ResetUntitledCounter();
    RegisterDocumentOpening();
    InstallFakeFormats();
    // Takes the place of the dialog: it records the menu, title and preselected position, then
    // answers from the fixture's fields. It holds this, so TearDown has to remove it before the
    // fixture goes.
    SetStandardFileDialogRunner([this](int16_t type, HMENU menu, int16_t* position, const char* title, char* path,
                                       size_t size) {
      DialogCall call{type, title, *position, {}, {}};
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        call.items.push_back(text);
        call.greyed.push_back((GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED) != 0);
      }
      calls.push_back(call);
      // A negative answerPosition leaves the caller's preselection as it is, like a user who does
      // not touch the type list.
      if (answerPosition >= 0) *position = answerPosition;
      size_t at = 0;
      for (const std::string& each : answers) {
        // The 2 keeps room for this path's terminator and for the zero that closes the list. With
        // size 10, "abc" moves at to 4; "defg" then needs 4 + 4 + 2 = 10 and still fits, its zero
        // at 8 and the closing one at 9.
        if (at + each.size() + 2 > size) break;
        std::copy(each.begin(), each.end(), path + at);
        at += each.size();
        path[at++] = 0;
      }
      path[at] = 0;
      // The result is the number of chosen files, so empty answers mean a cancelled dialog.
      return int(answers.size());
    });
  }
  void TearDown() override {
    // The documents go while the application that lists them still exists.
    app->FreeDocuments();
    app->Free();
    SetStandardFileDialogRunner(nullptr);
    DisposeMenuRecord(MenuById(kFileTypesMenuId));
    SetFileFormatIdentifier(nullptr);
    GetFileFormatServices() = FileFormatServices{};
    GetFileFormatState() = FileFormatState{};
    ResetRecentFiles();
  }
  // Writes through the host's path and returns the same file's path on the emulated drive. The
  // result can serve both as a dialog answer and as the expected FullName.
  std::string Write(const std::string& name, const std::string& text) {
    drive.WriteHostFile("pics/" + name, text);
    return drive.Path("pics\\" + name);
  }

  TempDrive drive{'E'};
  TTinyApplication* app = nullptr;
  // Kept from one dialog to the next until a test changes it, so two Open commands in a row choose
  // the same files.
  std::vector<std::string> answers;
  int16_t answerPosition = -1;
  std::vector<DialogCall> calls;
};

TEST_F(DocumentOpeningTest, NewGivesUntitledDocumentsNumberedOneAndTwo) {
  // The two ways in report differently: the direct call answers 0 where the menu entry answers 1
  // for a command that was carried out. Both reach the application as command 10.
  EXPECT_EQ(OpenDocumentFromCommand(kNewCommand, 0, {}), 0);
  EXPECT_EQ(MenuCommandEntry(kNewCommand), 1);
  ASSERT_EQ(app->Documents().GetSize(), 2);
  const std::string first = app->DocumentAt(1)->FullName().ToString();
  const std::string second = app->DocumentAt(2)->FullName().ToString();
  EXPECT_TRUE(first.ends_with("1")) << first;
  EXPECT_TRUE(second.ends_with("2")) << second;
  EXPECT_EQ(app->DocumentAt(2)->WindowCount(), 1);
  EXPECT_EQ(app->commands, (std::vector<CommandNumber>{10, 10}));
  // An untitled document has no file, so it must not enter the recent list.
  EXPECT_EQ(RecentFileEntries()[0], "");
  EXPECT_FAILURE(kUnimplemented, OpenDocumentFromCommand(11, 0, {}));
}

TEST_F(DocumentOpeningTest, OpeningAPathAlreadyOpenShowsItAgainAndAddsNoRecentFile) {
  const std::string path = Write("beach.tiny", "sand and sea");
  answers = {path};
  EXPECT_EQ(MenuCommandEntry(kOpenCommand), 1);
  ASSERT_EQ(app->Documents().GetSize(), 1);
  TTinyDocument* document = app->DocumentAt(1);
  EXPECT_EQ(document->text, "sand and sea");
  EXPECT_EQ(document->FullName().ToString(), path);
  EXPECT_EQ(RecentFileEntries()[0], path);

  // Emptied so that an entry found at the end could have come only from the second and third
  // opening.
  ResetRecentFiles();
  EXPECT_EQ(MenuCommandEntry(kOpenCommand), 1);
  EXPECT_EQ(OpenDocumentFromCommand(kOpenPathCommand, 0, path), 0);
  EXPECT_EQ(app->Documents().GetSize(), 1);
  EXPECT_EQ(document->shownAgain, (std::vector<CommandNumber>{kOpenCommand, kOpenPathCommand}));
  // Still one read after three openings: the open document is shown again, and its file is not
  // read anew.
  EXPECT_EQ(document->reads, 1);
  EXPECT_EQ(RecentFileEntries()[0], "");
  EXPECT_TRUE(app->errors.empty());
}

TEST_F(DocumentOpeningTest, OfThreeChosenFilesTheSecondFailsTheThirdIsNotOpenedAndTheAlertNamesTheSecond) {
  // The second file's text makes its reading fail with kEofErr; the files around it are good, so
  // the test shows what happens to those before and after a failure.
  answers = {Write("one.tiny", "first file"), Write("two.tiny", "FAIL second"), Write("three.tiny", "third file")};
  // Through the menu entry the failure ends in the application's error list and a result of 0. A
  // direct OpenDocumentFromCommand would let it out to the caller.
  EXPECT_EQ(MenuCommandEntry(kOpenCommand), 0);
  ASSERT_EQ(app->errors.size(), 1u);
  EXPECT_EQ(app->errors[0].error, kEofErr);
  EXPECT_EQ(app->errors[0].message, kOpenFailedMessage);
  EXPECT_EQ(FailedFileName().ToString(), answers[1]);
  EXPECT_EQ(FailureContextText(), answers[1]);
  // The failure does not undo earlier work: the first document stays open and in the recent list.
  ASSERT_EQ(app->Documents().GetSize(), 1);
  EXPECT_EQ(app->DocumentAt(1)->text, "first file");
  EXPECT_EQ(RecentFileEntries()[0], answers[0]);
  EXPECT_EQ(RecentFileEntries()[1], "");
}

TEST_F(DocumentOpeningTest, ACancelledDialogShowsNothing) {
  answers.clear();
  EXPECT_EQ(MenuCommandEntry(kOpenCommand), 0);
  EXPECT_EQ(MenuCommandEntry(kOpenAsCommand), 0);
  EXPECT_TRUE(app->errors.empty());
  EXPECT_EQ(app->Documents().GetSize(), 0);
  // A result of 0 also stands for a failed command. Two recorded calls and no errors show that the
  // dialogs did run and were cancelled.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].type, kOpenDialogKind);
  EXPECT_EQ(calls[1].type, kOpenAsDialogKind);
}

TEST_F(DocumentOpeningTest, AFileNotRecognisedByItsContentsOpensByTheDialogsTypeAsWithOpenAs) {
  answers = {Write("plain.raw", "raw bytes here")};
  // This position counts from 0. The .raw name gives -1 from identifyOpenFileFormat, so the
  // dialog's type decides and the application is handed kOpenAsCommand instead of kOpenCommand.
  answerPosition = 1;  // "Raw"
  EXPECT_EQ(OpenDocumentFromCommand(kOpenCommand, 0, {}), 0);
  answers = {Write("known.tiny", "tiny bytes")};
  answerPosition = 3;  // the dialog says "Quick"; the contents say "Tiny"
  EXPECT_EQ(OpenDocumentFromCommand(kOpenCommand, 0, {}), 0);
  EXPECT_EQ(app->commands, (std::vector<CommandNumber>{kOpenAsCommand, kOpenCommand}));
  EXPECT_EQ(GetFileFormatState().openFormat, 0);
  // Open As takes the dialog's type whatever the contents say.
  answers = {Write("other.tiny", "more tiny bytes")};
  // answerPosition is still 3, so the format becomes 3 even though a .tiny file is recognised as
  // 0.
  EXPECT_EQ(OpenDocumentFromCommand(kOpenAsCommand, 0, {}), 0);
  EXPECT_EQ(GetFileFormatState().openFormat, 3);
  EXPECT_EQ(app->Documents().GetSize(), 3);
}

TEST_F(DocumentOpeningTest, TheOpenDialogListsEveryFormatGreysTheUnreadableAndSelectsTheLastOne) {
  answers.clear();
  GetFileFormatState().openFormat = 2;
  // With no answers the dialog is cancelled. A failure raised for that is caught here, because the
  // test looks only at what the dialog was given.
  CatchAnyFailure([&] { OpenDocumentFromCommand(kOpenAsCommand, 0, {}); });
  ASSERT_EQ(calls.size(), 1u);
  const DialogCall& call = calls[0];
  EXPECT_EQ(call.items, (std::vector<std::string>{"Tiny (*.TNY)", "Raw (*.RAW)", "Velna Pagerly (*.PDF)", "Quick (*.QK;*.QZ)"}));
  EXPECT_EQ(call.greyed, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(call.position, 2);
  GetFileFormatState().openFormat = 7;  // not listed: Open selects nothing
  CatchAnyFailure([&] { OpenDocumentFromCommand(kOpenCommand, 0, {}); });
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].position, -1);
}

TEST_F(DocumentOpeningTest, TheSaveAsDialogOffersTheFormatsThatCanWrite) {
  OpenDocumentFromCommand(kNewCommand, 0, {});
  TTinyDocument* document = app->DocumentAt(1);
  // Format 3 is expected at position 2 of the dialog, since Raw is missing from the list of
  // writable formats.
  GetFileFormatState().currentSaveFormat = 3;
  answers = {drive.Path("pics\\saved.qk")};
  answerPosition = 0;
  std::string path;
  // Starts at -1 so that the 0 expected below proves the call stored a format.
  int16_t format = -1;
  ASSERT_TRUE(ChooseFileToSave(document, kSaveAsDialogKind, path, format));
  ASSERT_EQ(calls.size(), 1u);
  // The save menu shows Quick with its first pattern alone; the open menu shows "*.QK;*.QZ".
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"Tiny (*.TNY)", "Velna Pagerly (*.PDF)", "Quick (*.QK)"}));
  // PDF is greyed for Save As although canWrite answers true for it, so the greying depends on the
  // kind of dialog as well as on the format.
  EXPECT_EQ(calls[0].greyed, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(calls[0].position, 2);
  EXPECT_EQ(path, answers[0]);
  // The chosen position decides the format: Tiny, although the path ends in .qk.
  EXPECT_EQ(format, 0);
  // Save a Copy keeps PDF; its default name is the document's.
  ChooseFileToSave(document, kSaveCopyDialogKind, path, format);
  EXPECT_EQ(calls[1].greyed, (std::vector<bool>{false, false, false}));
  answers.clear();
  EXPECT_FALSE(ChooseFileToSave(document, kSaveDialogKind, path, format));
}

TEST_F(DocumentOpeningTest, SaveOfAnUntitledDocumentRunsTheSaveDialogWithItsName) {
  OpenDocumentFromCommand(kNewCommand, 0, {});
  TTinyDocument* document = app->DocumentAt(1);
  document->text = "drawn";
  answers = {drive.Path("pics\\drawn.tiny")};
  document->SaveByCommand(kSaveCommand);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].type, kSaveDialogKind);
  EXPECT_EQ(drive.ReadHostFile("pics/drawn.tiny"), "drawn");
  // The first save gave the document a file, so this one writes without asking and the count of
  // dialogs stays at 1.
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DocumentOpeningTest, ChoosingFilesMakesFileObjectsWithoutOpening) {
  answers = {Write("a.tiny", "aaaaaaaaaaaa"), Write("b.raw", "bbbbbbbbbbbb")};
  // On success the list belongs to the caller, who has to free it.
  TFileObjectList* files = nullptr;
  ASSERT_TRUE(ChooseFilesToOpen(kOpenCommand, files));
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->Count(), 2);
  // Items count from 1, and the spec's name holds the whole path.
  EXPECT_EQ(files->At(2)->GetSpec().name, answers[1]);
  EXPECT_EQ(app->Documents().GetSize(), 0);
  files->Free();

  // One unrecognised file is enough to refuse the whole choice: no list comes back, so there is
  // nothing to free, and the failure names the third file.
  answers.push_back(Write("c.unknown", "cccccccccccc"));
  files = nullptr;
  const CaughtFailure failed = CatchAnyFailure([&] { ChooseFilesToOpen(kOpenAsCommand, files); });
  EXPECT_EQ(failed.error, kNoFileFormatErr);
  EXPECT_EQ(failed.message, kOpenFailedMessage);
  EXPECT_EQ(files, nullptr);
  EXPECT_EQ(FailedFileName().ToString(), answers[2]);
  EXPECT_FAILURE(kUnimplemented, ChooseFilesToOpen(kNewCommand, files));
}

TEST_F(DocumentOpeningTest, RecentFilesAndTheOpenPathMessageOpenWithoutJoiningTheList) {
  const std::string recent = Write("recent.tiny", "from the list");
  const std::string dropped = Write("dropped.tiny", "from the frame");
  AddRecentFile(recent);
  // Three ways of opening follow, by recent-file command, by path message and by another
  // instance's command line; the documents are listed in that order.
  app->DoMenuCommand(kFirstRecentFileCommand);
  GetApplicationServices().openDocumentFromCommand(kOpenPathCommand, 0, dropped);
  GetAppFrameServices().openFilesFromCommandLine(Write("handed.tiny", "from another instance"));
  ASSERT_EQ(app->Documents().GetSize(), 3);
  EXPECT_EQ(app->DocumentAt(3)->text, "from another instance");
  EXPECT_EQ(app->DocumentAt(1)->text, "from the list");
  EXPECT_EQ(app->DocumentAt(2)->text, "from the frame");
  EXPECT_EQ(RecentFileEntries()[0], recent);
  // Had the opened paths joined the list, a second entry would stand here.
  EXPECT_EQ(RecentFileEntries()[1], "");
  const CaughtFailure missing =
      CatchAnyFailure([&] { OpenDocumentFromCommand(kOpenPathCommand, 0, drive.Path("pics\\gone.tiny")); });
  EXPECT_EQ(missing.error, kFileNotFoundErr);
  EXPECT_EQ(missing.message, kOpenFailedMessage);
}

// The same commands through the standard file dialog itself.
class DocumentDialogTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    // Taken after the base set-up and put back before the base tear-down, so the base class finds
    // the state it left.
    saved_ = AppFrameState();
    AppFrameState().library1 = kq1_;
    AppFrameState().frameWindow = frame_;
    AppFrameState().windows95 = true;
    AppFrameState().win32s = false;
    ResetFileDialogState();
    // The path comes first, so that the directory below is written to the test's own file. The
    // dialog then starts on the temporary drive, where the script's bare file names are found.
    SetIniFilePath(drive.Path("test.ini"));
    PutIniString("LASTDIRECTORY", drive.Path().c_str());
    app = new TTinyApplication;
    app->Init(FourCC("VXUT"));
    ResetRecentFiles();
    InstallFakeFormats();
    RegisterDocumentOpening();
  }
  void TearDown() override {
    app->FreeDocuments();
    app->Free();
    // The script refers to local variables of the test body, which are gone by now.
    SetFileDialogScript(nullptr);
    SetFileFormatIdentifier(nullptr);
    GetFileFormatServices() = FileFormatServices{};
    GetFileFormatState() = FileFormatState{};
    ResetFileDialogState();
    ResetRecentFiles();
    AppFrameState() = saved_;
    MenuAppFrameFixture::TearDown();
  }

  TempDrive drive{'F'};
  AppFrameStartupState saved_;
  TTinyApplication* app = nullptr;
};

TEST_F(DocumentDialogTest, OpenAndSaveACopyThroughTheStandardDialog) {
  drive.WriteHostFile("beach.tny", "sand and sea");
  std::vector<std::string> titles;
  // The script reads this by reference each time a save dialog runs, so changing it between two
  // saves changes the name typed.
  std::string saveName = "copy.tny";
  SetFileDialogScript([&](FileDialogSession& session) {
    titles.push_back(session.Record().lpstrTitle != nullptr ? session.Record().lpstrTitle : "");
    if (session.IsSave()) {
      session.TypeName(saveName);
    } else {
      session.SelectFile("beach.tny");
    }
    session.PressOK();
  });
  EXPECT_EQ(MenuCommandEntry(kOpenCommand), 1);
  ASSERT_EQ(app->Documents().GetSize(), 1);
  TTinyDocument* document = app->DocumentAt(1);
  EXPECT_EQ(document->text, "sand and sea");
  EXPECT_EQ(document->FullName().ToString(), drive.Path("beach.tny"));
  EXPECT_EQ(GetFileFormatState().openFormat, 0);

  document->text = "a copy of the beach";
  document->SaveByCommand(kSaveCopyCommand);
  EXPECT_EQ(drive.ReadHostFile("copy.tny"), "a copy of the beach");
  EXPECT_EQ(drive.ReadHostFile("beach.tny"), "sand and sea");
  // Save a Copy writes the file but leaves the document with its old name; Save As below moves the
  // document to the new one.
  EXPECT_EQ(document->FullName().ToString(), drive.Path("beach.tny"));
  saveName = "renamed.tny";
  document->SaveByCommand(kSaveAsCommand);
  EXPECT_EQ(drive.ReadHostFile("renamed.tny"), "a copy of the beach");
  EXPECT_EQ(document->FullName().ToString(), drive.Path("renamed.tny"));
  EXPECT_EQ(RecentFileEntries()[0], drive.Path("renamed.tny"));
  // Also proves that exactly three dialogs ran, in this order.
  EXPECT_EQ(titles, (std::vector<std::string>{"Open", "Save a Copy", "Save As"}));
  EXPECT_TRUE(app->errors.empty());
}

}  // namespace
