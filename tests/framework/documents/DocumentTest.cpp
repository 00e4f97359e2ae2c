// Documents and their file handler: names, change counting, closing, saving
// (safely, through a temporary file), reverting and the file checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/commands/Command.h"
#include "framework/commands/MenuServices.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/DocumentFileList.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/user/MessageBox.h"
#include "tests/framework/documents/TinyDocument.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/BuiltResources.h"
#include "tests/support/EndedRuns.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileErrors.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/UniqueName.h"

namespace {

// The fixture gives a test its own drive D with a folder "pics", an application and scripted
// replies for the two services that would otherwise ask the user. A test sets chosen and
// alertAnswer before it acts, then reads in kinds and alerts what was asked. The services, the
// file format state and the recent files are shared by the whole process, so SetUp and TearDown
// bring them back to a known state.
class DocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tests compare the whole listing of this folder, so it has to exist from the start and
    // hold nothing but what a test puts there.
    std::filesystem::create_directories(drive.Host("pics"));
    app = new TTinyApplication;
    app->Init(FourCC("VXUT"));
    ResetRecentFiles();
    // The counter outlives a test. Without the reset, the number at the end of an untitled name
    // would depend on the tests run before.
    ResetUntitledCounter();
    // Stands in for the Save dialog. An empty chosen path is the user's cancel and returns false.
    // The kind is noted before that, so a cancelled question is counted too.
    GetDocumentServices().chooseFileToSave = [this](TBaseDocument*, int16_t kind, std::string& path, int16_t& format) {
      kinds.push_back(kind);
      if (chosen.empty()) return false;
      path = chosen;
      format = 3;
      return true;
    };
    // Stands in for the alert: keeps its number and its first parameter and replies with
    // alertAnswer. In these tests 1 means go ahead and 2 means decline.
    GetDocumentServices().runAlert = [this](int16_t alert, const std::array<std::string, 4>& parameters) {
      alerts.push_back({alert, parameters[0]});
      return alertAnswer;
    };
  }
  void TearDown() override {
    // The documents go first, while their application and the services set up above are still
    // there.
    app->FreeDocuments();
    app->Free();
    // The lambdas set in SetUp and in some tests capture the fixture or a test's local variables.
    // Putting fresh tables in place drops them before those are gone.
    GetDocumentServices() = DocumentServices{};
    GetFileFormatState() = FileFormatState{};
    ResetRecentFiles();
    // The limit belongs to the drive letter, not to the drive object, so it would still hold for
    // the next test that uses D.
    SetDriveFreeSpaceLimit(drive.Letter(), std::nullopt);
  }

  // Makes a document without a file, as the null file argument asks. The text is assigned
  // directly, which counts as no change, so a test that needs a changed document calls
  // SetChangeCount itself. The application keeps the document, and TearDown frees it if the test
  // has not closed it.
  TTinyDocument* NewDocument(const std::string& text = "") {
    auto* document = static_cast<TTinyDocument*>(app->MakeDocument(kNewCommand, nullptr));
    document->text = text;
    return document;
  }
  // A document saved once at the path.
  TTinyDocument* SavedDocument(const std::string& name, const std::string& text) {
    TTinyDocument* document = NewDocument(text);
    chosen = drive.Path("pics\\" + name);
    document->SaveByCommand(kSaveCommand);
    // Drops the question asked by this first save, so that a test counts just its own.
    kinds.clear();
    return document;
  }
  // Reads the bytes from the host's side, so a check does not rest on what the document or its
  // handler believes was saved.
  std::string Host(const std::string& name) const { return drive.ReadHostFile("pics/" + name); }
  std::vector<std::string> FilesInPics() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.Host("pics")))
      names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The order is by character code: "a.tiny" comes before "~KQ0000.tmp", and that before
    // "~tmp123.tmp".
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(drive.Host("pics/" + name)); }
  // Moves the file's time relative to what it is now. A file rewritten within one tick of the
  // clock could otherwise keep its old time and look unchanged.
  void Touch(const std::string& name, int seconds) {
    const auto path = drive.Host("pics/" + name);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
  }

  struct Alert {
    int16_t id;
    std::string first;
  };
  TempDrive drive{'D'};
  TTinyApplication* app = nullptr;
  std::string chosen;
  std::vector<int16_t> kinds;
  std::vector<Alert> alerts;
  int alertAnswer = 1;
};

// An undoable command that changes its document.
class TChangeCommand : public TUndoableCommand {
 public:
  // The class overrides nothing, so doing, undoing and redoing the command leave the text alone,
  // and a test sees just the movement of the change count.
  explicit TChangeCommand(TBaseDocument* document) { InitUndoableCommand(500, document, true, true, document); }
};

TEST_F(DocumentTest, UntitledNamesCountUpAcrossDocuments) {
  TTinyDocument* first = NewDocument();
  TTinyDocument* second = NewDocument();
  CountedString a, b;
  first->MakeUntitledName(a);
  second->MakeUntitledName(b);
  EXPECT_TRUE(a.ToString().ends_with("1")) << a.ToString();
  EXPECT_TRUE(b.ToString().ends_with("2")) << b.ToString();
  // Everything before the final digit must agree, so the two names differ in their number alone.
  EXPECT_EQ(a.ToString().substr(0, a.Length() - 1), b.ToString().substr(0, b.Length() - 1));
  // SetName takes a full path, while GetName gives back its last part only.
  first->SetName(CountedString("C:\\photos\\beach.tiny"));
  first->GetName(a);
  EXPECT_EQ(a.ToString(), "beach.tiny");
}

TEST_F(DocumentTest, UndoAfterOneChangeReturnsTheCountToZero) {
  TTinyDocument* document = NewDocument();
  document->PerformCommand(new TChangeCommand(document));
  EXPECT_EQ(document->GetChangeCount(), 1);
  // The menu command undoes the last command and takes back the one change it counted: from 1 to
  // 0, the state that needs no saving.
  document->DoMenuCommand(kUndoCommand);
  EXPECT_EQ(document->GetChangeCount(), 0);
  document->DoMenuCommand(kUndoCommand);  // redo
  EXPECT_EQ(document->GetChangeCount(), 1);
  // Undos past the saved state: the next change still counts as one at least.
  document->ChangedSimple(kUndoCommand, nullptr);
  document->ChangedSimple(kUndoCommand, nullptr);
  // Two undos from 1 lead through 0 to -1. A count below zero says that the document lies before
  // its saved state, so it differs from the file just as a positive count does.
  EXPECT_EQ(document->GetChangeCount(), -1);
  // Adding one to -1 would give 0 and make the document pass for saved although it now differs
  // from the file. The count therefore goes straight to 1.
  document->ChangedSimple(7, nullptr);
  EXPECT_EQ(document->GetChangeCount(), 1);
  EXPECT_EQ(document->Changed(7, document, nullptr, 5), 5);  // a status: not counted
  EXPECT_EQ(document->GetChangeCount(), 1);
}

TEST_F(DocumentTest, ClosingTheOnlyWindowClosesTheDocumentWithTwoOnlyTheWindow) {
  TTinyDocument* document = NewDocument();
  TWindow* first = document->AddTestWindow();
  TWindow* second = document->AddTestWindow();
  EXPECT_EQ(document->WindowCount(), 2);
  // With a second window still open, the close takes away this window alone and the document stays
  // in the application's list.
  EXPECT_EQ(first->DoMenuCommand(kCloseCommand), 1);
  ASSERT_EQ(app->Documents().GetSize(), 1);
  EXPECT_EQ(document->WindowCount(), 1);
  EXPECT_EQ(document->FirstWindow(), second);
  // The last window takes its document along. The check that follows asks the application, since
  // the document pointer must not be used any more.
  second->DoMenuCommand(kCloseCommand);
  EXPECT_EQ(app->Documents().GetSize(), 0);
}

TEST_F(DocumentTest, ClosingAChangedDocumentAsksAndACancelKeepsIt) {
  TTinyDocument* document = NewDocument();
  TWindow* window = document->AddTestWindow();
  // A change count other than zero is what makes the close ask. The documents of the test above
  // had none and closed without a question.
  document->SetChangeCount(2);
  document->answer = kSaveChangesCancel;
  const CaughtFailure cancelled = CatchAnyFailure([&] { window->DoMenuCommand(kCloseCommand); });
  EXPECT_TRUE(cancelled.raised);
  // A cancel travels as a failure with error 0: it unwinds the close like a real failure, yet
  // there is no error to report. That is why raised is checked apart from the error.
  EXPECT_EQ(cancelled.error, 0);
  EXPECT_EQ(cancelled.message, kCancelMessage);
  ASSERT_EQ(app->Documents().GetSize(), 1);
  // After "No" the document closes without a save. chosen is still empty, so an attempt to save
  // would have been cancelled and would have kept the document open.
  document->answer = kSaveChangesNo;
  window->DoMenuCommand(kCloseCommand);
  EXPECT_EQ(app->Documents().GetSize(), 0);
}

TEST_F(DocumentTest, SaveAsksForANameOnlyWhileTheDocumentHasNoFile) {
  TTinyDocument* document = NewDocument("first text");
  document->SetChangeCount(3);
  chosen = drive.Path("pics\\a.tiny");
  document->SaveByCommand(kSaveCommand);
  // One entry means one question. A plain save asks with kind 4, while a copy, in the next test,
  // asks with kind 8.
  EXPECT_EQ(kinds, (std::vector<int16_t>{4}));
  EXPECT_EQ(Host("a.tiny"), "first text");
  EXPECT_EQ(document->FullName().ToString(), chosen);
  EXPECT_EQ(document->GetChangeCount(), 0);
  EXPECT_EQ(RecentFileEntries()[0], chosen);
  EXPECT_EQ(GetFileFormatState().currentSaveFormat, 3);

  // The list is emptied so that an entry added by the second save would show.
  ResetRecentFiles();
  document->text = "second";
  document->SetChangeCount(1);
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(kinds.size(), 1u);  // not asked again
  EXPECT_EQ(Host("a.tiny"), "second");
  EXPECT_FALSE(Exists("~tmp123.tmp"));
  EXPECT_EQ(RecentFileEntries()[0], "");  // only a chosen name joins the list
  EXPECT_EQ(document->GetChangeCount(), 0);
}

TEST_F(DocumentTest, SaveACopyLeavesTheDocumentAsItWas) {
  TTinyDocument* document = SavedDocument("a.tiny", "original");
  ResetRecentFiles();
  document->SetChangeCount(2);
  document->text = "edited";
  chosen = drive.Path("pics\\copy.tiny");
  document->SaveByCommand(kSaveCopyCommand);
  EXPECT_EQ(kinds, (std::vector<int16_t>{8}));
  EXPECT_TRUE(document->lastWriteWasCopy);
  EXPECT_EQ(Host("copy.tiny"), "edited");
  EXPECT_EQ(Host("a.tiny"), "original");
  EXPECT_EQ(document->FullName().ToString(), drive.Path("pics\\a.tiny"));
  // The copy holds the edits but the document's own file does not, so the two changes are still
  // unsaved.
  EXPECT_EQ(document->GetChangeCount(), 2);
  // The handler must go on working with the original file. If it moved to the copy, the next plain
  // save would write there.
  EXPECT_EQ(document->GetFileHandler()->GetFileObject()->GetSpec().name, drive.Path("pics\\a.tiny"));
  EXPECT_EQ(RecentFileEntries()[0], "");
}

TEST_F(DocumentTest, AFailingWriteLeavesTheOldFileAndTheDocumentUntouched) {
  TTinyDocument* document = SavedDocument("a.tiny", "old contents");
  document->text = "new contents";
  document->SetChangeCount(4);
  document->failWrite = true;
  const CaughtFailure save = CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); });
  EXPECT_TRUE(save.raised);
  // The error raised by the write comes through unchanged, while the message says which command
  // failed: Save, Save As and Save a Copy each have their own.
  EXPECT_EQ(save.error, -36);
  EXPECT_EQ(save.message, kSaveFailedMessage);
  EXPECT_EQ(Host("a.tiny"), "old contents");
  // Comparing the whole listing also shows that the temporary file was removed after the failure.
  EXPECT_EQ(FilesInPics(), std::vector<std::string>{"a.tiny"});
  EXPECT_EQ(document->GetChangeCount(), 4);
  EXPECT_EQ(document->FullName().ToString(), drive.Path("pics\\a.tiny"));

  // Save As over another existing file: that file stays too until the new
  // one is complete.
  drive.WriteHostFile("pics/b.tiny", "someone else's");
  chosen = drive.Path("pics\\b.tiny");
  // failWrite is still set, so this save and the copy below fail as well.
  const CaughtFailure saveAs = CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); });
  EXPECT_EQ(saveAs.message, kSaveAsFailedMessage);
  EXPECT_EQ(Host("b.tiny"), "someone else's");
  chosen = drive.Path("pics\\c.tiny");
  EXPECT_EQ(CatchAnyFailure([&] { document->SaveByCommand(kSaveCopyCommand); }).message, kSaveCopyFailedMessage);
  EXPECT_FALSE(Exists("c.tiny"));
}

// Files that look like temporary files belong to the user: a save neither
// deletes nor reuses them, and a document may be saved under such a name.
TEST_F(DocumentTest, ASaveTouchesNoFileButItsOwnAndItsTarget) {
  TTinyDocument* document = SavedDocument("a.tiny", "short");
  drive.WriteHostFile("pics/~tmp123.tmp", "a leftover from an earlier save");
  // This name begins like a temporary file's but lacks the hyphen and the target's name, so it
  // does not belong to a save of "a.tiny".
  drive.WriteHostFile("pics/~KQ0000.tmp", "the user's own file");
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(Host("a.tiny"), "short");
  EXPECT_EQ(Host("~tmp123.tmp"), "a leftover from an earlier save");
  EXPECT_EQ(Host("~KQ0000.tmp"), "the user's own file");
  EXPECT_EQ(FilesInPics(), (std::vector<std::string>{"a.tiny", "~KQ0000.tmp", "~tmp123.tmp"}));

  // Here the user chose the name of an existing file, so that file is the target and may be
  // replaced. The number of files stays at three because nothing is added.
  TTinyDocument* named = SavedDocument("~tmp123.tmp", "saved under that name");
  named->text = "and saved again";
  named->SaveByCommand(kSaveCommand);
  EXPECT_EQ(Host("~tmp123.tmp"), "and saved again");
  EXPECT_EQ(FilesInPics().size(), 3u);
}

// While the temporary file is written, the target it will replace is known
// (formats that write files of their own beside it name them after it);
// before and after the save, and after a failed one, nothing is.
TEST_F(DocumentTest, TheTargetOfASaveIsKnownWhileItsTemporaryFileIsWritten) {
  TTinyDocument* document = SavedDocument("a.tiny", "short");
  std::string during;
  // The hook runs inside the document's write, so it sees the target at the moment a file format
  // would ask for it.
  document->duringWrite = [&] { during = TDocumentFileHandler::SavingTarget(); };
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(during, drive.Path("pics\\a.tiny"));
  // The target is kept for the class, not for one handler. A value left behind would be taken for
  // the target of whatever is written next, by any document.
  EXPECT_TRUE(TDocumentFileHandler::SavingTarget().empty());

  // The failing write leaves the save early, and the target has to be cleared on that way out too.
  document->failWrite = true;
  EXPECT_TRUE(CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); }).raised);
  EXPECT_TRUE(TDocumentFileHandler::SavingTarget().empty());
}

// A temporary file is ours and its target's by its name: "~KQ", four
// hexadecimal digits, "-", the target's name and ".tmp"; a name too long for
// a folder entry is cut and numbered, so that two long names that begin alike
// still have temporary names of their own.
TEST_F(DocumentTest, TemporaryNamesSitInTheTargetsFolderAndNameIt) {
  TTinyDocument* document = NewDocument();
  const TDocumentFileHandler* handler = document->GetFileHandler();
  const std::string target = "C:\\photos\\2024\\beach.kqd";
  const std::string first = handler->MakeTemporaryName(target, 0);
  // Finding the prefix at position 0 means that the name starts with it. The file must sit in the
  // target's own folder so that a rename can put it in place.
  EXPECT_EQ(first.rfind("C:\\photos\\2024\\~KQ", 0), 0u) << first;
  // The ending has 14 characters: the hyphen, the nine of "beach.kqd" and the four of ".tmp".
  EXPECT_EQ(first.substr(first.size() - 14), "-beach.kqd.tmp");
  // The four digits differ from call to call, so only the length is compared. It shows that
  // exactly four characters stand where the zeros are.
  EXPECT_EQ(first.size(), std::string("C:\\photos\\2024\\~KQ0000-beach.kqd.tmp").size());
  // The second argument changes the digits, so a caller that finds one name taken can ask for
  // another.
  EXPECT_NE(handler->MakeTemporaryName(target, 1), first);
  // A target without a folder gives a bare entry name, with no path or separator put in front.
  EXPECT_EQ(handler->MakeTemporaryName("beach.kqd", 0).rfind("~KQ", 0), 0u);

  const std::string name = first.substr(first.rfind('\\') + 1);
  EXPECT_TRUE(TDocumentFileHandler::IsTemporaryNameOf(name, target));
  // Near misses: no target name, a G that is no hexadecimal digit, no ".tmp", ".tmp" twice, five
  // digits, the target itself, and a capital letter. The last shows that the target's name is
  // compared with case here, although two open documents' paths are compared without it.
  for (const char* other : {"~KQ0000.tmp", "~KQ00G0-beach.kqd.tmp", "~KQ0000-beach.kqd", "~KQ0000-beach.kqd.tmp.tmp",
                            "~KQ00000-beach.kqd.tmp", "beach.kqd", "~KQ0000-Beach.kqd.tmp"})
    EXPECT_FALSE(TDocumentFileHandler::IsTemporaryNameOf(other, target)) << other;
  // The target's name must match to its end. "beach.kq" is merely the beginning of "beach.kqd".
  EXPECT_FALSE(TDocumentFileHandler::IsTemporaryNameOf(name, "C:\\photos\\2024\\beach.kq"));

  // Each file name has 255 characters: 250 letters, one digit and ".kqd". With the 8 of "~KQ0000-"
  // and the 4 of ".tmp" a temporary name would have 267, so it has to be cut.
  const std::string longA = "C:\\p\\" + std::string(250, 'a') + "1.kqd", longB = "C:\\p\\" + std::string(250, 'a') + "2.kqd";
  const std::string tempA = handler->MakeTemporaryName(longA, 0);
  const std::string entryA = tempA.substr(tempA.rfind('\\') + 1);
  EXPECT_LE(entryA.size(), 255u);
  EXPECT_TRUE(TDocumentFileHandler::IsTemporaryNameOf(entryA, longA));
  // The two targets differ only in their 251st character, which the cut can remove. The number put
  // in its place has to keep them apart.
  EXPECT_FALSE(TDocumentFileHandler::IsTemporaryNameOf(entryA, longB));
}

// What a killed save left of a file is removed when that file is saved
// again; nothing else is: not the temporary files of other files or of a
// save still running, not the user's files that look alike, even one of
// exactly the name a save would give its temporary file.
TEST_F(DocumentTest, ASaveRemovesWhatAKilledSaveOfItsFileLeftAndNothingElse) {
  TTinyDocument* document = SavedDocument("a.tiny", "first");
  const TDocumentFileHandler* handler = document->GetFileHandler();
  auto entry = [](const std::string& path) { return path.substr(path.rfind('\\') + 1); };
  // Three of these names come from the same target and the same second argument, yet all have to
  // differ: the test makes a separate file for each of them.
  const std::string killedA = handler->MakeTemporaryName(drive.Path("pics\\a.tiny"), 0);
  const std::string killedB = handler->MakeTemporaryName(drive.Path("pics\\b.tiny"), 0);
  const std::string usersOwn = entry(handler->MakeTemporaryName(drive.Path("pics\\a.tiny"), 0));
  const std::string running = handler->MakeTemporaryName(drive.Path("pics\\a.tiny"), 0);
  ASSERT_TRUE(LeaveTemporaryFileOfEndedRun(killedA, std::string(5000, 'x')));
  ASSERT_TRUE(LeaveTemporaryFileOfEndedRun(killedB, "b's leftover"));
  // This file has a fitting name but was written like any other file. A save that went by the name
  // alone would delete it.
  drive.WriteHostFile("pics/" + usersOwn, "the user's own file of a temporary file's name");
  drive.WriteHostFile("pics/~KQ0000.tmp", "the user's own file");
  // Stands for a save still running: the file is made by this very process, which has not ended,
  // unlike the two leftovers above.
  HANDLE live = CreateOwnTemporaryFile(running.c_str(), GENERIC_WRITE);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  // The handle is closed before the save, so the file has to be spared because its maker still
  // runs and not because it is open.
  CloseHandle(live);
  document->text = "second";
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(Host("a.tiny"), "second");
  EXPECT_EQ(Host(usersOwn), "the user's own file of a temporary file's name");
  // Of all the files made above, just killedA is missing here: it is the one that fits the saved
  // file and whose run has ended.
  std::vector<std::string> expected = {"a.tiny", "~KQ0000.tmp", entry(killedB), usersOwn, entry(running)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesInPics(), expected);
}

// Saving through a symbolic link saves the file it leads to, beside and over
// it: the link stays a link, and the document keeps the link's name.
TEST_F(DocumentTest, SavingThroughASymbolicLinkSavesTheLinkedFile) {
  namespace fs = std::filesystem;
  fs::create_directories(drive.Host("pics/album"));
  drive.WriteHostFile("pics/album/photo.tiny", "old photo");
  // The link's target is relative and is resolved from the folder of the link, so it leads to
  // "pics/album/photo.tiny".
  fs::create_symlink("album/photo.tiny", drive.Host("pics/link.tiny"));
  TTinyDocument* document = SavedDocument("link.tiny", "new photo");
  // Renaming the temporary file onto the link's own name would have put a plain file in the link's
  // place and left the old photo unchanged.
  EXPECT_TRUE(fs::is_symlink(drive.Host("pics/link.tiny")));
  EXPECT_EQ(drive.ReadHostFile("pics/album/photo.tiny"), "new photo");
  EXPECT_EQ(FilesInPics(), (std::vector<std::string>{"album", "link.tiny"}));
  std::vector<std::string> album;
  for (const auto& entry : fs::directory_iterator(drive.Host("pics/album"))) album.push_back(entry.path().filename().string());
  EXPECT_EQ(album, std::vector<std::string>{"photo.tiny"});
  EXPECT_EQ(document->FullName().ToString(), drive.Path("pics\\link.tiny"));
  // The second save takes the name from the document instead of the dialog, and it has to follow
  // the link again.
  document->text = "newer";
  document->SaveByCommand(kSaveCommand);
  EXPECT_TRUE(fs::is_symlink(drive.Host("pics/link.tiny")));
  EXPECT_EQ(drive.ReadHostFile("pics/album/photo.tiny"), "newer");
}

// A save keeps the permissions the old file had; a read-only file is refused
// with the write-protected alert before anything is written.
TEST_F(DocumentTest, ASaveKeepsThePermissionsAndRefusesAReadOnlyFile) {
  namespace fs = std::filesystem;
  TTinyDocument* document = SavedDocument("private.tiny", "first");
  // A temporary file is a new file with permissions of its own. Unless the old ones are carried
  // over, saving could open a private file to others.
  fs::permissions(drive.Host("pics/private.tiny"), fs::perms::owner_read | fs::perms::owner_write);
  document->text = "second";
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(Host("private.tiny"), "second");
  EXPECT_EQ(fs::status(drive.Host("pics/private.tiny")).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // Nobody may write to the file now. A rename would still succeed, since it needs rights to the
  // folder and not to the file, so the refusal must come from a check made by the save.
  fs::permissions(drive.Host("pics/private.tiny"), fs::perms::owner_read | fs::perms::group_read);
  document->text = "third";
  document->SetChangeCount(1);
  // The count is taken before the two attempts and compared after them. Even a write to a
  // temporary file that is deleted again would show.
  const long writes = FileCallCount(true);
  for (int32_t mode : {kSaveThroughTemporary, kSaveInPlace}) {
    document->GetFileHandler()->SetSaveMode(mode);
    const CaughtFailure save = CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); });
    EXPECT_TRUE(save.raised);
    EXPECT_EQ(save.error, kWritePermErr);
  }
  EXPECT_EQ(FileCallCount(true), writes) << "something was written";
  EXPECT_EQ(Host("private.tiny"), "second");
  EXPECT_EQ(document->GetChangeCount(), 1);
  EXPECT_EQ(FilesInPics(), std::vector<std::string>{"private.tiny"});
}

// "Saved" means on the disk: a folder that cannot be made durable after the
// new file took the old one's place fails the save, which stays to be done.
TEST_F(DocumentTest, AFolderThatCannotBeSyncedFailsTheSave) {
  TTinyDocument* document = SavedDocument("a.tiny", "first");
  document->text = "second";
  document->SetChangeCount(1);
  // The fault strikes after the rename, when "a.tiny" may already hold the new text. The test
  // therefore checks the failure and the change count, not the contents.
  InjectFolderSyncFault(ERROR_NOT_READY);
  const CaughtFailure save = CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); });
  // Faults stay in force until they are cleared, so they go before the checks touch any files.
  ClearFileFaults();
  EXPECT_TRUE(save.raised);
  EXPECT_EQ(document->GetChangeCount(), 1);
  EXPECT_EQ(FilesInPics(), std::vector<std::string>{"a.tiny"});
}

// A path longer than a file name holds is refused, never cut to the name of
// another file; the alert names the refused name, not the document's file.
TEST_F(DocumentTest, APathTooLongIsRefusedNotCutToAnotherFilesName) {
  // Together with its folder this name makes a path of exactly 255 characters. Adding ".tiny"
  // gives 260, and cutting that back to 255 would yield precisely the path of this other file.
  const std::string shorter = std::string(255 - drive.Path("pics\\").size(), 'n');
  drive.WriteHostFile("pics/" + shorter, "someone else's");
  TTinyDocument* document = SavedDocument("mine.tiny", "mine");
  chosen = drive.Path("pics\\" + shorter + ".tiny");
  const CaughtFailure saveAs = CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); });
  EXPECT_TRUE(saveAs.raised);
  EXPECT_EQ(saveAs.error, kBadNameErr);
  // The alert's text holds at most 255 characters of it.
  const auto namesRefused = [](const std::string& refused) {
    const std::string& text = FailureContextText();
    // The text must be a beginning of the refused path and a long one. An empty or short text
    // would also pass as a beginning, hence the lower bound.
    return text.size() >= 200 && refused.starts_with(text);
  };
  EXPECT_TRUE(namesRefused(chosen)) << FailureContextText();
  const std::string copy = chosen;
  // Cleared so that the second check cannot pass on the text left by the Save As above.
  SetFailureContextText("");
  const CaughtFailure saveCopy = CatchAnyFailure([&] {
    // The name is handed straight to the handler here, so the length has to be checked on this way
    // as well as after the dialog.
    document->GetFileHandler()->SaveToFile(kSaveCopyCommand, false, false, true, &copy);
  });
  EXPECT_EQ(saveCopy.error, kBadNameErr);
  EXPECT_TRUE(namesRefused(copy)) << FailureContextText();
  EXPECT_EQ(Host(shorter), "someone else's");
  EXPECT_EQ(FilesInPics(), (std::vector<std::string>{"mine.tiny", shorter}));
}

TEST_F(DocumentTest, SaveAsCancelledIsSilentAndAFileOfAnotherDocumentIsRefused) {
  TTinyDocument* first = SavedDocument("a.tiny", "first");
  TTinyDocument* second = NewDocument("second");
  chosen.clear();
  const CaughtFailure cancelled = CatchAnyFailure([&] { second->SaveByCommand(kSaveAsCommand); });
  // Error 0 is what keeps the cancel silent. The message is nevertheless set to that of the failed
  // command.
  EXPECT_EQ(cancelled.error, 0);
  EXPECT_EQ(cancelled.message, kSaveAsFailedMessage);
  chosen = drive.Path("pics\\A.TINY");  // names compare without case
  EXPECT_FAILURE(kFileOpenInOtherDocumentErr, second->SaveByCommand(kSaveAsCommand));
  EXPECT_EQ(Host("a.tiny"), "first");
  first->text = "first again";
  // chosen is still "A.TINY", the path just refused to the other document. The check must leave
  // out the document that is being saved.
  first->SaveByCommand(kSaveAsCommand);  // its own file: fine
  EXPECT_EQ(Host("A.TINY"), "first again");
}

TEST_F(DocumentTest, WithoutRoomForANewFileTheOldOneIsReplacedOnlyWithTheUsersWord) {
  SetDriveSectorSize(drive.Letter(), 512);
  TTinyDocument* document = SavedDocument("a.tiny", std::string(1000, 'o'));
  document->text = std::string(1000, 'n');
  // Two sectors free, one of them kept back: only replacing the old file makes room.
  SetDriveFreeSpaceLimit(drive.Letter(), 1024);
  // 1000 bytes fill two sectors of 512. With one of the two free sectors kept back, a temporary
  // file does not fit, and the default mode refuses without asking.
  EXPECT_FAILURE(kDiskFullErr, document->SaveByCommand(kSaveCommand));
  EXPECT_EQ(Host("a.tiny"), std::string(1000, 'o'));

  TDocumentFileHandler* handler = document->GetFileHandler();
  // Both modes have to ask. Even kSaveInPlace does not replace the old file on its own authority
  // when room is short.
  for (int32_t mode : {kSaveAskBeforeInPlace, kSaveInPlace}) {
    SCOPED_TRACE(mode);
    handler->SetSaveMode(mode);
    alerts.clear();
    alertAnswer = 2;
    const CaughtFailure declined = CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); });
    // Declining counts as a cancel, so the error is 0 and not the disk-full error of the default
    // mode.
    EXPECT_EQ(declined.error, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].id, kReplaceToMakeRoomAlert);
    EXPECT_EQ(alerts[0].first, drive.Path("pics\\a.tiny"));
    EXPECT_EQ(Host("a.tiny"), std::string(1000, 'o'));
  }
  // The handler is still in the loop's last mode, kSaveInPlace. With the user's consent the old
  // file's two sectors become available, and the new text needs just two.
  alertAnswer = 1;
  document->SaveByCommand(kSaveCommand);
  EXPECT_EQ(Host("a.tiny"), std::string(1000, 'n'));
  EXPECT_EQ(FilesInPics(), std::vector<std::string>{"a.tiny"});
  EXPECT_EQ(handler->SaveMode(), kSaveInPlace) << "an in-place save gives no standing permission";

  // With room again, even mode 2 saves through a temporary file.
  SetDriveFreeSpaceLimit(drive.Letter(), std::nullopt);
  alerts.clear();
  document->text = std::string(1000, 'm');
  // The very first write call fails. Had the save gone directly over the old file, its contents
  // would be lost, so the surviving text shows that a temporary file was used.
  InjectWriteFault(ERROR_NOT_READY, 0);
  EXPECT_TRUE(CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); }).raised);
  ClearFileFaults();
  EXPECT_EQ(Host("a.tiny"), std::string(1000, 'n'));
  EXPECT_TRUE(alerts.empty());

  SetDriveFreeSpaceLimit(drive.Letter(), 1024);
  // 5000 bytes need ten sectors, while the free ones and those of the old file come to four.
  // alertAnswer is still 1, so the failure is not the user's refusal.
  document->text = std::string(5000, 'x');  // more than even the old file's room
  EXPECT_FAILURE(kDiskFullErr, document->SaveByCommand(kSaveCommand));
}

// Faults of every file call a save makes: whatever fails, the old file stays
// byte for byte, nothing of the save is left behind, and a save reports
// success only when the target holds the whole new file.
TEST_F(DocumentTest, FaultsDuringASaveNeverLoseTheOldFileNorPassForSuccess) {
  const std::string oldBytes(9000, 'o');
  const std::string newBytes = [] {
    std::string bytes(18000, 'n');
    // Every 97th byte gets a letter that depends on its position, such as "a" at 0 and "t" at 97.
    // A piece that is missing or in the wrong place then shows in the comparison, which it would
    // not among equal letters.
    for (size_t i = 0; i < bytes.size(); i += 97) bytes[i] = char('a' + i % 26);
    return bytes;
  }();
  struct Save {
    const char* name;
    CommandNumber command;
    const char* target;  // the file the save writes
    int32_t mode;
  };
  const Save saves[] = {
      {"Save", kSaveCommand, "a.tiny", kSaveThroughTemporary},
      {"Save As over an existing file", kSaveAsCommand, "b.tiny", kSaveThroughTemporary},
      {"Save a Copy", kSaveCopyCommand, "c.tiny", kSaveThroughTemporary},
      {"Save in mode 2", kSaveCommand, "a.tiny", kSaveInPlace},
  };
  struct Fault {
    std::string name;
    std::function<void()> inject;
  };
  std::vector<Fault> faults;
  // The new contents make 18 pieces of 1000 bytes. Counts from 0 to 18 go one past the number of
  // pieces, so a fault may also come too late to matter, and then the save has to succeed.
  for (int n = 0; n <= 18; ++n)
    faults.push_back({"write call " + std::to_string(n), [n] { InjectWriteFault(ERROR_NOT_READY, n); }});
  // Lets the volume run full after 0, 4096, 8192, 12288 and 16384 bytes, all short of the 18000 to
  // be written.
  for (uint64_t offset = 0; offset <= newBytes.size(); offset += 4096)
    faults.push_back({"full volume at " + std::to_string(offset), [offset] { InjectFullVolumeAfter(offset); }});
  for (DWORD error : {DWORD(ERROR_NOT_READY), DWORD(ERROR_ACCESS_DENIED)}) {
    const std::string code = " " + std::to_string(error);
    // The number says how many calls succeed before the failing one, so later closes, flushes,
    // deletes and renames are reached too. The list comes to 19 write faults, 5 full volumes and
    // 24 of these: 48 for each of the four saves.
    for (int n = 0; n <= 2; ++n) {
      const std::string at = " " + std::to_string(n);
      faults.push_back({"close" + code + at, [=] { InjectCloseFault(error, n); }});
      faults.push_back({"flush" + code + at, [=] { InjectFlushFault(error, n); }});
      faults.push_back({"delete" + code + at, [=] { InjectDeleteFault(error, n); }});
      faults.push_back({"rename" + code + at, [=] { InjectMoveFault(error, n); }});
    }
  }
  for (const Save& save : saves) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(save.name) + ", " + fault.name);
      // A round may have replaced either file or created the copy, so each one starts again from
      // the same three conditions.
      drive.WriteHostFile("pics/a.tiny", oldBytes);
      drive.WriteHostFile("pics/b.tiny", oldBytes);
      std::filesystem::remove(drive.Host("pics/c.tiny"));
      TTinyDocument* document = NewDocument(oldBytes);
      chosen = drive.Path("pics\\a.tiny");
      // This save gives the document its file and must come before the fault is injected, or it
      // would use the fault up.
      document->SaveByCommand(kSaveAsCommand);
      document->GetFileHandler()->SetSaveMode(save.mode);
      document->text = newBytes;
      document->chunk = 1000;
      document->SetChangeCount(1);
      chosen = drive.Path(std::string("pics\\") + save.target);
      fault.inject();
      const CaughtFailure result = CatchAnyFailure([&] { document->SaveByCommand(save.command); });
      ClearFileFaults();
      // Save a Copy goes to "c.tiny", which was removed above, so after a failure no such file may
      // exist. The other saves have an old file that must be intact.
      const bool existed = save.command != kSaveCopyCommand;
      if (result.raised) {
        // Error 0 would count as a cancel and be passed over in silence, so a fault must carry a
        // real error.
        EXPECT_NE(result.error, 0);
        if (existed) EXPECT_EQ(Host(save.target), oldBytes);
        else EXPECT_FALSE(Exists(save.target));
        EXPECT_EQ(document->GetChangeCount(), 1);
      } else {
        // No failure means that the fault was never reached or was overcome. Either way the target
        // has to hold all the new bytes.
        EXPECT_EQ(Host(save.target), newBytes);
      }
      // "a.tiny" is the document's own file and changes in one case alone, a plain save that
      // succeeded. Save As and the copy must leave it as it was.
      EXPECT_EQ(Host("a.tiny"), save.command == kSaveCommand && !result.raised ? newBytes : oldBytes);
      // A failed clean-up (the delete fault) may leave the save's own file.
      if (fault.name.rfind("delete", 0) != 0) {
        std::vector<std::string> expected = {"a.tiny", "b.tiny"};
        if (save.command == kSaveCopyCommand && !result.raised) expected.push_back("c.tiny");
        EXPECT_EQ(FilesInPics(), expected);
      }
      // The next round opens a new document on "a.tiny", which would be refused while this one
      // still held the file.
      document->Free();
      // Clears what a failed delete left behind, so that it does not turn up in the listing of the
      // next round.
      for (const auto& entry : std::filesystem::directory_iterator(drive.Host("pics")))
        if (entry.path().filename().string().rfind("~KQ", 0) == 0) std::filesystem::remove(entry.path());
    }
  }
}

// When the old file is gone (taken away while the save ran) and the new one
// cannot be renamed into its place, the complete new file is the only copy:
// it stays, and the alert says where.
TEST_F(DocumentTest, ANewFileThatCouldNotTakeTheOldOnesPlaceIsKeptAndNamed) {
  TTinyDocument* document = SavedDocument("a.tiny", "old");
  document->text = "the only copy";
  // The old file disappears while the temporary one is being written, before the rename that is
  // set to fail.
  document->duringWrite = [&] { std::filesystem::remove(drive.Host("pics/a.tiny")); };
  InjectMoveFault(ERROR_ACCESS_DENIED);
  const CaughtFailure save = CatchAnyFailure([&] { document->SaveByCommand(kSaveCommand); });
  ClearFileFaults();
  EXPECT_TRUE(save.raised);
  EXPECT_EQ(save.message, kSaveFailedMessage);
  const std::vector<std::string> files = FilesInPics();
  // The next lines use the first entry, so the test has to stop here if the folder is empty.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("~KQ", 0), 0u);
  EXPECT_EQ(Host(files[0]), "the only copy");
  // The user can find the contents only by the temporary name, so its full path has to be in the
  // alert's text.
  EXPECT_NE(FailureContextText().find(drive.Path("pics\\" + files[0])), std::string::npos) << FailureContextText();
}

// A name whose links lead round in a loop names no file: the save stops
// with the loop's error before it writes, and the links stay links.
TEST_F(DocumentTest, SavingThroughALoopOfLinksIsRefused) {
  namespace fs = std::filesystem;
  TTinyDocument* document = NewDocument("photo");
  // A link may point to a name that does not exist yet, so the first can be made before the second
  // closes the loop.
  fs::create_symlink("loop-b.tiny", drive.Host("pics/loop-a.tiny"));
  fs::create_symlink("loop-a.tiny", drive.Host("pics/loop-b.tiny"));
  chosen = drive.Path("pics\\loop-a.tiny");
  const CaughtFailure save = CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); });
  EXPECT_TRUE(save.raised);
  EXPECT_EQ(save.error, kLinkLoopErr);
  EXPECT_TRUE(fs::is_symlink(drive.Host("pics/loop-a.tiny")));
  EXPECT_TRUE(fs::is_symlink(drive.Host("pics/loop-b.tiny")));
  EXPECT_EQ(FilesInPics(), (std::vector<std::string>{"loop-a.tiny", "loop-b.tiny"}));
}

// A save that cannot make its file says why: the folder takes no new files,
// or a folder has the name. Nothing is written there.
TEST_F(DocumentTest, ASaveIntoAWriteProtectedFolderOrOntoAFolderSaysWhy) {
  namespace fs = std::filesystem;
  fs::create_directory(drive.Host("pics/locked"));
  fs::create_directory(drive.Host("pics/taken.tiny"));
  // The owner may list and enter the folder but not add entries to it. The test can thus still
  // look inside afterwards.
  fs::permissions(drive.Host("pics/locked"), fs::perms::owner_read | fs::perms::owner_exec);
  const struct {
    const char* name;
    ErrorCode error;
  } cases[] = {
      {"pics\\locked\\a.tiny", kFolderWriteProtectedErr},
      {"pics\\taken.tiny", kNameIsFolderErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTinyDocument* document = NewDocument("photo");
    chosen = drive.Path(c.name);
    const CaughtFailure save = CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); });
    EXPECT_TRUE(save.raised);
    EXPECT_EQ(save.error, c.error);
    // Freed here because a failed Save As leaves the document open.
    document->Free();
  }
  EXPECT_TRUE(fs::is_empty(drive.Host("pics/locked")));
  EXPECT_TRUE(fs::is_empty(drive.Host("pics/taken.tiny")));
  fs::permissions(drive.Host("pics/locked"), fs::perms::owner_all);
}

TEST_F(DocumentTest, AFileChangedOnDiskAsksBeforeRevert) {
  TTinyDocument* document = SavedDocument("a.tiny", "saved");
  // Right after a save the handler knows the file's present state, so it reports no change.
  EXPECT_EQ(document->GetFileHandler()->CheckFileChanged(), 0);
  drive.WriteHostFile("pics/a.tiny", "changed elsewhere");
  Touch("a.tiny", 10);
  EXPECT_EQ(document->GetFileHandler()->CheckFileChanged(), kFileChangedOnDiskErr);
  alertAnswer = 2;
  const CaughtFailure cancelled = CatchAnyFailure([&] { document->DoMenuCommand(kRevertCommand); });
  EXPECT_EQ(cancelled.error, 0);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].id, kFileChangedAlert);
  // This alert shows the shortened path, whereas the one that asks to make room gives the full
  // path.
  EXPECT_EQ(alerts[0].first, AbbreviatePath(drive.Path("pics\\a.tiny")));
  // Declining leaves the text in memory alone, although the file already holds something else.
  EXPECT_EQ(document->text, "saved");
  alertAnswer = 1;
  document->SetChangeCount(2);
  document->DoMenuCommand(kRevertCommand);
  EXPECT_EQ(document->text, "changed elsewhere");
  EXPECT_EQ(document->GetChangeCount(), 0);
  // The revert takes over the state of the file it has read. Otherwise the same change would be
  // reported again at the next check.
  EXPECT_EQ(document->GetFileHandler()->CheckFileChanged(), 0);
}

TEST_F(DocumentTest, RevertOfAMissingFileClosesTheDocumentWithItsOwnError) {
  TTinyDocument* document = SavedDocument("a.tiny", "saved");
  document->AddTestWindow();
  std::filesystem::remove(drive.Host("pics/a.tiny"));
  const CaughtFailure revert = CatchAnyFailure([&] { document->Revert(); });
  EXPECT_EQ(revert.error, kRevertFileMissingErr);
  EXPECT_EQ(revert.message, kRevertFailedMessage);
  // The path has to be kept for the alert, since the document that knew it is closed by the time
  // the failure arrives.
  EXPECT_EQ(FailureContextText(), drive.Path("pics\\a.tiny"));
  EXPECT_EQ(app->Documents().GetSize(), 0);
}

TEST_F(DocumentTest, TheApplicationWalksItsDocumentsAndTheirWindows) {
  TTinyDocument* a = NewDocument("a");
  TTinyDocument* b = NewDocument("b");
  TWindow* first = a->AddTestWindow();
  b->AddTestWindow();
  b->AddTestWindow();
  std::vector<TBaseDocument*> seen;
  app->ForEachDocument([&](TBaseDocument* document) { seen.push_back(document); });
  // The walk follows the order in which the documents were made.
  EXPECT_EQ(seen, (std::vector<TBaseDocument*>{a, b}));
  std::vector<TWindow*> windows;
  app->ForEachDocumentElement([&](TWindow* window) { windows.push_back(window); });
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0], first);
  EXPECT_EQ(app->GetPortWindowObject(first->GetDrawingPort()), first);
  EXPECT_EQ(app->GetPortWindowObject(nullptr), nullptr);
  // A procedure that closes the document it is given does not skip the next.
  seen.clear();
  app->ForEachDocument([&](TBaseDocument* document) {
    seen.push_back(document);
    // Frees the document in the middle of the walk, so the walk cannot rely on positions that
    // shift when one leaves the list. Afterwards the pointer is compared but not used.
    if (document == a) a->Free();
  });
  EXPECT_EQ(seen, (std::vector<TBaseDocument*>{a, b}));
}

// The failure reaches the alert with the program's own error text.
TEST_F(DocumentTest, RevertingADeletedFileSaysTheFileIsMissing) {
  BuiltResources resources;
  // The wording compared below comes from the built resources, so without them the test could not
  // say anything.
  ASSERT_TRUE(resources.Loaded());
  TTinyDocument* document = SavedDocument("gone.tiny", "saved");
  document->AddTestWindow();
  std::filesystem::remove(drive.Host("pics/gone.tiny"));
  // The record is shared by all tests, so it is emptied to make the one alert expected below this
  // test's own.
  RecordedFailureAlerts().clear();
  FailureFrame outermost;
  // An outermost frame handles the failure here instead of CatchAnyFailure, because the alert it
  // leads to is what the test examines.
  if (!outermost.Try([&] { document->Revert(); })) outermost.Catch();
  outermost.Pop();
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  const RecordedAlert& alert = RecordedFailureAlerts().back();
  EXPECT_EQ(alert.id, 128);
  // The parameters used are the reason at 0, the action that failed at 2 and the file at 3.
  EXPECT_EQ(alert.params[0], "the file is missing.");
  EXPECT_EQ(alert.params[2], "revert to the saved document");
  EXPECT_EQ(alert.params[3], drive.Path("pics\\gone.tiny"));
}

TEST_F(DocumentTest, SaveCommandsGoThroughTheQueueAndTheMenusFollowTheChangeCount) {
  TTinyDocument* document = NewDocument("queued");
  chosen = drive.Path("pics\\q.tiny");
  std::vector<int32_t> enabled;
  // Keeps just the commands that are switched on, in the order of the calls, so the comparisons
  // below depend on that order too.
  GetMenuServices().setCommandEnabled = [&](int32_t command, bool on) {
    if (on) enabled.push_back(command);
  };
  document->DoSetupMenus();
  EXPECT_EQ(enabled, (std::vector<int32_t>{32, 31, 33}));
  enabled.clear();
  document->SetChangeCount(1);
  document->DoSetupMenus();
  // Commands 30 and 34 join the list because the count is no longer zero. The other three do not
  // depend on it.
  EXPECT_EQ(enabled, (std::vector<int32_t>{32, 31, 33, 30, 34}));
  // The lambda refers to a local vector and must be gone before the test ends.
  GetMenuServices().setCommandEnabled = nullptr;

  document->DoMenuCommand(kSaveCommand);
  EXPECT_FALSE(Exists("q.tiny"));  // posted, not yet performed
  EXPECT_EQ(app->ProcessPendingCommands(), 1);
  EXPECT_EQ(Host("q.tiny"), "queued");
  EXPECT_EQ(document->GetLastCommand(), nullptr);  // nothing to undo
}

TEST_F(DocumentTest, OpenFilesStopsAtTheFirstFailureAndNamesIt) {
  drive.WriteHostFile("pics/one.tiny", "one");
  // The contents of this file make its document fail while reading, so the list breaks off at its
  // second entry.
  drive.WriteHostFile("pics/two.tiny", "FAIL two");
  drive.WriteHostFile("pics/three.tiny", "three");
  auto* list = new TFileObjectList;
  for (const char* name : {"one.tiny", "two.tiny", "three.tiny"}) {
    TFileObject* file = app->NewFileObject(kOpenCommand);
    file->SetName(drive.Path(std::string("pics\\") + name));
    list->Append(file);
  }
  const CaughtFailure opened = CatchAnyFailure([&] { app->OpenFiles(kOpenCommand, list); });
  EXPECT_EQ(opened.error, kEofErr);
  EXPECT_EQ(opened.message, kOpenFailedMessage);
  EXPECT_EQ(FailureContextText(), drive.Path("pics\\two.tiny"));
  // The document begun for the second file is not left in the application: only the first one
  // remains.
  ASSERT_EQ(app->Documents().GetSize(), 1);
  // Documents are counted from 1.
  EXPECT_EQ(app->DocumentAt(1)->text, "one");
  // The list is used up as files are taken from it. Of three, the first was opened and the second
  // failed, and both are gone.
  EXPECT_EQ(list->Count(), 1);  // the third is left unopened

  // A file already open is shown again, not opened twice.
  list->Free();
  list = new TFileObjectList;
  TFileObject* again = app->NewFileObject(kOpenCommand);
  again->SetName(drive.Path("pics\\one.tiny"));
  list->Append(again);
  app->OpenFiles(kOpenCommand, list);
  EXPECT_EQ(app->Documents().GetSize(), 1);
  // The open document is told which command asked for it again, and no second document is made for
  // the path.
  EXPECT_EQ(app->DocumentAt(1)->shownAgain, (std::vector<CommandNumber>{kOpenCommand}));
  list->Free();
}

}  // namespace

namespace {

// Counts what the document and its commands do with the link, so a test can see that what is taken
// is given back. References start at 1 for the holder, and the object never deletes itself, so it
// can live on the stack.
class TFakeOleLink : public TDocumentOleLink {
 public:
  void AddReference() override { ++references; }
  void ReleaseReference() override { --references; }
  // Null means that there is no connection to a container, in which case an update has nothing to
  // do.
  void* AcquireConnection() override { return connected ? &connection : nullptr; }
  void ReleaseConnection(void*) override { ++released; }
  int references = 1;
  bool connected = false;
  int connection = 0;
  int released = 0;
};

class TEmbeddedDocument : public TTinyDocument {
 public:
  TDocumentOleLink* GetOleLink() const override { return link; }
  TFakeOleLink* link = nullptr;
};

TEST_F(DocumentTest, UpdatingTheContainerSavesWithTheTimerPausedAndReleasesTheConnection) {
  TFakeOleLink link;
  auto* document = new TEmbeddedDocument;
  document->link = &link;
  // The document is created directly and not by the application's MakeDocument, so the test has to
  // initialise it itself. It starts without a file.
  document->InitFileBasedDocument(nullptr);
  document->text = "embedded";
  chosen = drive.Path("pics\\embedded.tiny");
  document->SaveByCommand(kSaveCommand);
  std::vector<std::string> boxes;
  // Answers the message box at once, so the test does not wait for a user, and keeps its text. It
  // refers to a local vector and is therefore removed at the end.
  SetMessageBoxAnswerer([&](const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(caption + ": " + text);
    return IDOK;
  });
  int pauses = 0, resumes = 0;
  GetDocumentServices().pausePeriodicTimer = [&] { ++pauses; };
  GetDocumentServices().resumePeriodicTimer = [&] { ++resumes; };

  document->DoMenuCommand(kUpdateContainerCommand);
  // The command waits in the queue and may outlast other holders of the link, so it keeps a
  // reference of its own until it is done.
  EXPECT_EQ(link.references, 2);  // the queued command holds one
  app->ProcessPendingCommands();
  EXPECT_EQ(link.references, 1);
  EXPECT_EQ(pauses, 0);  // not embedded: nothing
  EXPECT_TRUE(boxes.empty());

  link.connected = true;
  document->text = "updated";
  document->DoMenuCommand(kUpdateContainerCommand);
  app->ProcessPendingCommands();
  EXPECT_EQ(Host("embedded.tiny"), "updated");
  EXPECT_EQ(boxes, (std::vector<std::string>{"X: TFileBasedDocument :: SaveDocumentToOleStream()"}));
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(link.released, 1);

  // The write now fails in the middle of an update. The timer must still be resumed and the
  // connection released, or the timer would stay stopped and the container's connection held.
  document->failWrite = true;
  document->DoMenuCommand(kUpdateContainerCommand);
  const CaughtFailure failed = CatchAnyFailure([&] { app->ProcessPendingCommands(); });
  EXPECT_EQ(failed.error, -36);
  EXPECT_EQ(resumes, 2);
  EXPECT_EQ(link.released, 2);
  EXPECT_EQ(Host("embedded.tiny"), "updated");
  // A command that fails gives up its reference just like one that succeeds.
  EXPECT_EQ(link.references, 1);
  SetMessageBoxAnswerer(nullptr);
}

}  // namespace

namespace {

TEST_F(DocumentTest, TheUntitledNameOfTheNameServiceCountsAboveTheOpenDocuments) {
  TTinyDocument* document = NewDocument();
  CountedString name;
  document->MakeUntitledName(name);
  // The name has to be set on the document, as the name service avoids the names that open
  // documents carry.
  document->SetName(name);
  CountedString next;
  ::MakeUntitledName(next);
  EXPECT_NE(next.ToString(), name.ToString());
  document->Free();
  ::MakeUntitledName(next);
  // Once the document is gone its number is free again. The service therefore goes by the open
  // documents and not by a counter that merely rises.
  EXPECT_EQ(next.ToString(), name.ToString());
}

}  // namespace
