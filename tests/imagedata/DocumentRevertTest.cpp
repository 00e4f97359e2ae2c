// The image document's menu commands: Revert to Last Saved (the saved
// pixels come back, the edits before it cannot be undone, the menu item
// follows the file and the changes), a document of too many layers merged,
// the close of a document its format cannot keep, New Window, Send Mail
// through the mail services, and the untitled number a cancelled New gives
// back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/MenuServices.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/FlattenWhenTooManyLayers.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "imagedata/document/RevertCommand.h"
#include "imagedata/document/SheetOptions.h"
#include "platform/kernel/Profile.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/FileObject.h"

namespace {

// Takes small flat RGB documents through saving, reverting, merging, closing, opening windows and
// mailing, with real files on a temporary drive. SetUp puts callbacks into the global service
// tables: they answer the save dialog and the alerts from the fixture's fields and record the
// alerts and menu states they are given. A test sets the answers first, runs the command, then
// compares pixels, change counts and the recorded alerts. Commands that the menu only queues take
// effect when ProcessPendingCommands is called. TRawFormat writes and reads the files, and
// TPaintCommand supplies an edit that could be undone.
constexpr CommandNumber kNewWindowCommand = 1001;

// A raw RGB format: height and width, then the three composite channels.
// Format 1 writes the same but cannot keep every document whole.
class TRawFormat final : public DocumentFormat {
 public:
  explicit TRawFormat(int16_t index) : index_(index) {}
  int16_t RegistryIndex() const override { return index_; }
  bool CanRead() const override { return true; }
  // Format 1 refuses only when asked about keeping the whole document. Saving with it works, but
  // closing afterwards raises the question.
  bool CanWriteDocument(TBaseDocument*, bool asDocument) override { return index_ == 0 || !asDocument; }
  bool WarnsBeforeWrite(TBaseDocument*) override { return false; }
  void AskWriteOptions(TBaseDocument*, TFileObject*) override {}
  void EstimateWriteSize(TBaseDocument*) override {}
  void PrepareWrite(TFileObject*, int16_t, bool&) override {}
  FourCharCode FileType() const override { return index_ == 0 ? FourCC("8BTG") : FourCC("RAW "); }
  FourCharCode Creator() const override { return FourCC("VXUT"); }
  void GetSizeEstimates(int32_t& dataSize, int32_t& resourceSize) const override {
    dataSize = 1000;
    resourceSize = 0;
  }
  bool UsesDataSide() const override { return true; }
  bool UsesResourceSide() const override { return false; }
  // Reads back exactly what WriteFile lays down: two 32-bit sizes, then one block of height times
  // width bytes for each of the three channels. A failed read raises and ends the revert or open.
  void ReadFile(TBaseDocument* document, TFileObject* file) override {
    auto* image = static_cast<TImageDocument*>(document);
    int32_t size[2] = {};
    int32_t count = sizeof size;
    FailIfErrorCode(file->Read(size, count));
    // Size and mode come first, because AllocateChannels makes the planes from them and the loop
    // below needs those planes.
    image->SetImageAttributes({size[0], size[1]}, kModeRGB, 8, 3, kMemFullErr);
    image->AllocateChannels(false, false);
    std::vector<uint8_t> rows(size_t(size[0]) * size_t(size[1]));
    for (int16_t c = 0; c < 3; ++c) {
      // The count is passed as a variable that still holds the size of the previous block, so it
      // is set before each read.
      count = int32_t(rows.size());
      FailIfErrorCode(file->Read(rows.data(), count));
      CopyPlaneRowsIn(*image->GetChannelRef(c), image->BoundsRef(), rows.data(), size[1]);
    }
  }
  void ReadFromSource(TBaseDocument*, TStreamBase&) override {}
  void ReadResourcesOnly(TBaseDocument*, TFileObject*) override {}
  void WriteToTarget(TBaseDocument*, TStreamBase&) override {}
  void WriteFile(TBaseDocument* document, TFileObject* file) override {
    auto* image = static_cast<TImageDocument*>(document);
    const LongRect& bounds = image->BoundsRef();
    // Bottom and right are the height and width only because these documents start at 0, 0. A 20
    // by 30 document makes a file of 8 + 3 * 600 = 1808 bytes.
    int32_t size[2] = {bounds.bottom, bounds.right};
    int32_t count = sizeof size;
    FailIfErrorCode(file->Write(size, count));
    // The channels are copied from the composite, so it has to be brought up to date first.
    image->EnsureComposite();
    std::vector<uint8_t> rows(size_t(size[0]) * size_t(size[1]));
    for (int16_t c = 0; c < 3; ++c) {
      CopyPlaneRowsOut(*image->GetCompositeChannelRef(c), bounds, rows.data(), size[1]);
      count = int32_t(rows.size());
      FailIfErrorCode(file->Write(rows.data(), count));
    }
  }
  void AfterRead() override {}
  void AfterWrite() override {}
  std::unique_ptr<DocumentFormat> Duplicate() const override { return std::make_unique<TRawFormat>(index_); }

 private:
  int16_t index_;
};

// Paints a rectangle of the first channel; undo paints the old bytes back.
class TPaintCommand final : public TImageCommand {
 public:
  void InitPaint(TImageDocument* document, uint8_t value) {
    InitForDocument(7000, document, true, true);
    value_ = value;
  }

 protected:
  // The old bytes are taken before the fill, 100 of them for the 10 by 10 area. The document must
  // be at least that large.
  void DoImage() override {
    const PlaneRef& plane = Document()->GetChannelRef(0);
    old_.resize(100);
    CopyPlaneRowsOut(*plane, kArea, old_.data(), 10);
    plane->FillRect(kArea, value_);
  }
  // Relies on DoImage having run, since the saved bytes are empty until then.
  void UndoImage() override { CopyPlaneRowsIn(*Document()->GetChannelRef(0), kArea, old_.data(), 10); }

 private:
  static constexpr LongRect kArea{0, 0, 10, 10};
  uint8_t value_ = 0;
  std::vector<uint8_t> old_;
};

// The fields below fall into two groups: chosen, chosenFormat and alertAnswer are what the
// callbacks answer, while alerts, firstParameters and enabledItems are what they record. Both are
// read at the moment of the call, so a test may change an answer between two commands.
class DocumentRevertTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Every save goes into this folder, so it has to exist before the first one.
    std::filesystem::create_directories(drive.Host("pics"));
    SetWindowsDirectory(drive.Path().c_str());
    app = new TApplication;
    app->Init(FourCC("VXUT"));
    // Only indexes 0 and 1 name a format; any other gives null.
    GetDocumentFormatRegistry().duplicateRegistered = [](int16_t index) -> std::unique_ptr<DocumentFormat> {
      if (index < 0 || index > 1) return nullptr;
      return std::make_unique<TRawFormat>(index);
    };
    DocumentServices& services = GetDocumentServices();
    // Answers the save dialog with the path and format that SaveAs stored just before; true means
    // the user accepted.
    services.chooseFileToSave = [this](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
      path = chosen;
      format = chosenFormat;
      return true;
    };
    services.runAlert = [this](int16_t alert, const std::array<std::string, 4>& parameters) {
      alerts.push_back(alert);
      firstParameters.push_back(parameters[0]);
      return alertAnswer;
    };
    GetMenuServices().setCommandEnabled = [this](int32_t command, bool enabled) { enabledItems[command] = enabled; };
    SetImageDocDefaults(ImageDocPrefs());
  }
  void TearDown() override {
    // The documents go before the application that lists them.
    for (TImageDocument* document : documents_) document->Free();
    // The base TearDown walks this list too, and would free the documents a second time if it were
    // not emptied.
    documents_.clear();
    app->Free();
    // The tables are global and their callbacks hold pointers to this fixture or to locals of a
    // test, so they are emptied before the fixture goes away.
    GetDocumentFormatRegistry() = DocumentFormatRegistry{};
    GetDocumentServices() = DocumentServices{};
    GetMenuServices() = MenuServices{};
    SetWindowsDirectory(nullptr);
    CommandTest::TearDown();
  }

  // A flat RGB document with a pattern in every channel.
  TImageDocument* Flat(int32_t height = 20, int32_t width = 30) {
    // Row y of channel c gets y * 10 + c, so row 19 of channel 2 holds 192 and each row and
    // channel can be told apart. Values stay within a byte up to row 25; a taller document would
    // wrap and repeat.
    TImageDocument* document = Document(height, width, false);
    for (int16_t c = 0; c < 3; ++c)
      for (int32_t y = 0; y < height; ++y)
        document->GetChannelRef(c)->FillRect({y, 0, y + 1, width}, uint8_t(y * 10 + c));
    return document;
  }
  // Hands the caught failure back, so the caller decides whether an error is expected.
  CaughtFailure SaveAs(TImageDocument* document, const std::string& name, int16_t format = 0) {
    chosen = drive.Path("pics\\" + name);
    chosenFormat = format;
    return CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); });
  }
  // Lays the three channels one after another, 1800 bytes for the default size, so that one
  // comparison covers the whole document.
  static std::vector<uint8_t> Pixels(TImageDocument* document) {
    std::vector<uint8_t> pixels;
    const LongRect& bounds = document->BoundsRef();
    const int32_t width = bounds.right - bounds.left;
    std::vector<uint8_t> rows(size_t(bounds.bottom - bounds.top) * size_t(width));
    for (int16_t c = 0; c < 3; ++c) {
      CopyPlaneRowsOut(*document->GetChannelRef(c), bounds, rows.data(), width);
      pixels.insert(pixels.end(), rows.begin(), rows.end());
    }
    return pixels;
  }
  bool Enabled(CommandNumber command, TImageDocument* document) {
    // Clearing first means that a command the menu setup does not mention reads as disabled, since
    // looking up a missing key gives false.
    enabledItems.clear();
    document->DoSetupMenus();
    return enabledItems[command];
  }

  TempDrive drive{'D'};
  TApplication* app = nullptr;
  std::string chosen;
  int16_t chosenFormat = 0;
  std::vector<int16_t> alerts;
  std::vector<std::string> firstParameters;
  // Answer 1 agrees to a question. The tests use 2 to decline or cancel, and 3 to close without
  // saving.
  int alertAnswer = 1;
  std::map<int32_t, bool> enabledItems;
};

TEST_F(DocumentRevertTest, RevertGivesTheSavedPixelsBackAndTheEditsCannotBeUndone) {
  TImageDocument* document = Flat();
  ASSERT_EQ(SaveAs(document, "saved.raw").error, 0);
  const std::vector<uint8_t> saved = Pixels(document);

  auto* paint = new TPaintCommand;
  // The area held 0 to 90 before, so painting it with 250 is sure to change the pixels.
  paint->InitPaint(document, 250);
  document->PerformCommand(paint);
  ASSERT_EQ(document->GetLastCommand(), paint);
  ASSERT_NE(Pixels(document), saved);
  // Saving left the count at 0 and the paint added one.
  ASSERT_EQ(document->GetChangeCount(), 1);

  // Declining the question changes nothing.
  alertAnswer = 2;
  document->DoMenuCommand(kRevertCommand);
  // Nothing was queued, because the question is asked before the revert command is posted.
  EXPECT_EQ(app->ProcessPendingCommands(), 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{3008});
  EXPECT_EQ(firstParameters.back(), "saved.raw") << "the title";
  EXPECT_NE(Pixels(document), saved);

  alertAnswer = 1;
  document->DoMenuCommand(kRevertCommand);
  // The command is only queued so far. The reverting flag is set while it runs and is down again
  // after the next call.
  EXPECT_FALSE(IsReverting());
  EXPECT_EQ(app->ProcessPendingCommands(), 1);
  EXPECT_FALSE(IsReverting());
  EXPECT_EQ(Pixels(document), saved);
  EXPECT_EQ(document->GetChangeCount(), 0);
  EXPECT_FALSE(document->ModifiedSinceOpen());
  // The paint was committed before the file was read again, and the revert
  // itself is no command to undo.
  EXPECT_EQ(document->GetLastCommand(), nullptr);
  // The revert runs through the application's queue, so the application is checked for a leftover
  // command as well as the document.
  EXPECT_EQ(app->GetLastCommand(), nullptr);
  EXPECT_FALSE(Enabled(kRevertCommand, document));
}

TEST_F(DocumentRevertTest, RevertIsOfferedForAChangedDocumentWithASavedFile) {
  TImageDocument* document = Flat();
  EXPECT_FALSE(Enabled(kRevertCommand, document)) << "never saved";
  // Changes alone are not enough; there must also be a file to go back to.
  document->SetChangeCount(1);
  EXPECT_FALSE(Enabled(kRevertCommand, document)) << "never saved, changed";
  ASSERT_EQ(SaveAs(document, "menu.raw").error, 0);
  // Saving does not clear this flag, so Revert is offered right after the save even though the
  // document matches its file.
  ASSERT_TRUE(document->ModifiedSinceOpen());
  EXPECT_TRUE(Enabled(kRevertCommand, document)) << "changed at an earlier save";
  EXPECT_TRUE(Enabled(kSaveCommand, document)) << "Save too";
  document->SetModifiedSinceOpen(false);
  EXPECT_FALSE(Enabled(kRevertCommand, document)) << "saved, unchanged";
  EXPECT_FALSE(Enabled(kSaveCommand, document));
  // With the flag cleared, the change count alone is enough to offer Revert.
  document->SetChangeCount(2);
  EXPECT_TRUE(Enabled(kRevertCommand, document));
  // The text is 5 bytes long, below the limit of 10.
  drive.WriteHostFile("pics/menu.raw", "short");
  EXPECT_FALSE(Enabled(kRevertCommand, document)) << "a file of fewer than 10 bytes";
  std::filesystem::remove(drive.Host("pics/menu.raw"));
  EXPECT_TRUE(Enabled(kRevertCommand, document)) << "a missing file is reported by the revert";
  EXPECT_TRUE(Enabled(kSaveAsCommand, document));
  EXPECT_TRUE(Enabled(kNewWindowCommand, document));
  EXPECT_FALSE(Enabled(kSendMailCommand, document)) << "no mail on this system";
  // Until this callback is set, the system counts as having no mail.
  GetDocumentServices().mailAvailable = [] { return true; };
  EXPECT_TRUE(Enabled(kSendMailCommand, document));
}

TEST_F(DocumentRevertTest, RevertingAVanishedFileClosesTheDocumentAndSaysTheFileIsMissing) {
  TImageDocument* document = Flat();
  ASSERT_EQ(SaveAs(document, "gone.raw").error, 0);
  document->SetChangeCount(1);
  std::filesystem::remove(drive.Host("pics/gone.raw"));
  documents_.clear();  // the failed revert frees it
  // The command is run directly, without menu or queue. No question is asked, the failure arrives
  // here, and the test has to free the command itself.
  auto* revert = new TRevertCommand;
  revert->InitRevertCommand(document);
  const CaughtFailure failure = CatchAnyFailure([&] { revert->DoIt(); });
  revert->Free();
  EXPECT_EQ(failure.error, kRevertFileMissingErr);
  EXPECT_FALSE(IsReverting());
  // The document pointer is dead by now, so its closing is checked through the application's list.
  EXPECT_EQ(app->Documents().GetSize(), 0);
}

TEST_F(DocumentRevertTest, TheRevertCommandMergesADocumentOfTooManyLayers) {
  TImageDocument* document = Flat();
  ASSERT_EQ(SaveAs(document, "layers.raw").error, 0);
  document->SetChangeCount(1);
  std::vector<uint8_t> flags;
  // Called in the middle of the revert, which is why the reverting flag is up. It only records the
  // value passed in and leaves it unchanged.
  GetDocumentServices().flattenWhenTooManyLayers = [&](TBaseDocument* d, bool forced, uint8_t& makeUntitled) {
    EXPECT_EQ(d, document);
    EXPECT_FALSE(forced);
    EXPECT_TRUE(IsReverting());
    flags.push_back(makeUntitled);
  };
  auto* revert = new TRevertCommand;
  revert->InitRevertCommand(document);
  EXPECT_FALSE(CatchAnyFailure([&] { revert->DoIt(); }).raised);
  revert->Free();
  // A single entry shows that the callback ran exactly once, and that the revert passes 1, asking
  // for an untitled document after a merge.
  EXPECT_EQ(flags, std::vector<uint8_t>{1});
}

TEST_F(DocumentRevertTest, SevenLayersAreMergedIntoOneAndTheDocumentBecomesUntitled) {
  struct Case {
    int16_t layers;
    bool forced;
    bool merged;
    std::vector<int16_t> alerts;
  };
  // Six layers are kept and seven are merged with an alert. A forced merge takes even two layers
  // and shows no alert.
  for (const Case& c : {Case{6, false, false, {}}, Case{7, false, true, {kLayersMergedAlert}},
                        Case{2, true, true, {}}}) {
    SCOPED_TRACE(testing::Message() << c.layers << " layers" << (c.forced ? ", forced" : ""));
    // Cleared before the save, so the comparison further down also shows that saving raised no
    // alert.
    alerts.clear();
    TImageDocument* document = Flat(16, 16);
    const std::string name = "many" + std::to_string(c.layers) + ".raw";
    ASSERT_EQ(SaveAs(document, name).error, 0);
    TView* view = ViewOf(document);
    TLayeredImage* image = document->GetLayeredImage();
    ASSERT_FALSE(CatchAnyFailure([&] {
                   for (int16_t i = 0; i < c.layers; ++i) {
                     SheetOptions options;
                     MakeDefaultLayerName(options, i, false);
                     SheetRef layer;
                     NewSheetFromOptions(layer, *document, options, true, false, false);
                     // Layer i is filled with 20 * i, so the composite tells which layer shows.
                     // Only layers 0 and 1 are opaque; the higher ones are clear and cannot hide
                     // them.
                     layer->GetColorRef(0, kLivePlanes)->FillAll(uint8_t(20 * i));
                     layer->GetTransparencyRef(kLivePlanes)->FillAll(i <= 1 ? 255 : 0);
                     image->InsertLayer(i, layer, 0);
                   }
                   // Layer 1 is hidden on purpose: a merge that left hidden layers out would give
                   // 0, the value of layer 0, instead of 20.
                   image->SetLayerVisible(1, false);
                 }).raised);
    ASSERT_EQ(image->CountLayers(), c.layers);
    // Starts from an unchanged document, so the count checked at the end comes from the merge.
    document->SetChangeCount(0);
    // Goes in as 1 and comes back as 0 once the merge has made the document untitled; without a
    // merge it stays 1.
    uint8_t makeUntitled = 1;
    const CaughtFailure caught = CatchAnyFailure([&] { FlattenWhenTooManyLayers(*document, c.forced, makeUntitled); });
    EXPECT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(alerts, c.alerts);
    if (!c.merged) {
      EXPECT_EQ(image->CountLayers(), c.layers);
      EXPECT_EQ(makeUntitled, 1);
      EXPECT_TRUE(document->GetFileHandler()->HasFile());
      continue;
    }
    // Hidden layers are shown first, so all of them go into the one layer:
    // the opaque layer 1 covers layer 0.
    EXPECT_EQ(image->CountLayers(), 1);
    document->EnsureComposite();
    uint8_t pixel = 0;
    // The rectangle covers a single pixel, so one byte and a row width of 1 are enough.
    CopyPlaneRowsOut(*document->GetCompositeChannelRef(0), {5, 5, 6, 6}, &pixel, 1);
    EXPECT_EQ(pixel, 20);
    EXPECT_EQ(view->GetLastCommand(), nullptr) << "the merge is committed";
    EXPECT_EQ(makeUntitled, 0);
    // The merged document is cut off from its file, and the file's name must be gone from its
    // title too.
    EXPECT_FALSE(document->GetFileHandler()->HasFile());
    EXPECT_EQ(document->GetChangeCount(), kUntitledChangeCount);
    EXPECT_EQ(document->FullName().ToString().find(name), std::string::npos);
  }
}

TEST_F(DocumentRevertTest, ClosingADocumentItsFormatCannotKeepAsksToSaveIt) {
  struct Case {
    int16_t format;
    int changes;
    int answer;
    std::vector<int16_t> alerts;
    bool closed;
  };
  // Format 0 closes an unchanged document without a question. Format 1 asks even with no changes:
  // answer 3 closes it, answer 2 keeps it open.
  for (const Case& c : {Case{0, 0, 2, {}, true}, Case{1, 0, 3, {3003}, true}, Case{1, 0, 2, {3003}, false},
                        Case{1, 4, 2, {3003}, false}}) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", answer " << c.answer);
    TImageDocument* document = Flat();
    // Flat has already added the document to the list, so the number in the name grows with each
    // case and no file is written twice.
    ASSERT_EQ(SaveAs(document, "close" + std::to_string(documents_.size()) + ".raw", c.format).error, 0);
    // Set after the save, which changes the count itself.
    document->SetChangeCount(c.changes);
    alerts.clear();
    alertAnswer = c.answer;
    const CaughtFailure caught = CatchAnyFailure([&] { document->CloseDocument(); });
    EXPECT_EQ(alerts, c.alerts);
    EXPECT_EQ(caught.raised, !c.closed);
    if (!c.closed) {
      EXPECT_EQ(caught.error, 0) << "a cancel is silent";
      // Both cancelled cases are covered, one with a count of 0 and one with 4, so a fixed value
      // put back would not pass.
      EXPECT_EQ(document->GetChangeCount(), c.changes) << "the count is put back";
    }
  }
}

TEST_F(DocumentRevertTest, NewWindowMakesAnotherViewAndEndsSilently) {
  TImageDocument* document = Flat();
  std::vector<bool> made;
  GetImageViewServices().makeViews = [&](TImageDocument* d, bool forPrinting) {
    EXPECT_EQ(d, document);
    made.push_back(forPrinting);
  };
  const CaughtFailure caught = CatchAnyFailure([&] { document->DoMenuCommand(kNewWindowCommand); });
  // The command ends by raising the silent failure, code 0, even though the view was made.
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, 0);
  // One entry shows that the views were made once, and false that they were not for printing.
  EXPECT_EQ(made, std::vector<bool>{false});
  EXPECT_TRUE(alerts.empty());

  // From elsewhere the user is asked first.
  alertAnswer = 2;
  // Calling OpenNewWindow directly brings up alert 3001. Declining it also ends silently, and no
  // further view is made.
  EXPECT_EQ(CatchAnyFailure([&] { document->OpenNewWindow(0); }).error, 0);
  EXPECT_EQ(alerts, std::vector<int16_t>{3001});
  EXPECT_EQ(made.size(), 1u);
}

// The data size of a file, -1 when it is missing.
int32_t FileSize(const std::string& path) {
  TFileObject file;
  file.Init(0, 0, true, kResourceUnused, false, false);
  file.SetSpec(FileSpec{kNoFolder, 0, path});
  int32_t data = 0, resource = 0;
  // An existing empty file gives 0, so -1 is left to mean that the file could not be found.
  return file.GetForkSizes(data, resource) == 0 ? data : -1;
}

// A message that keeps what it was asked to send.
struct SentMail {
  std::string path;
  std::string title;
  int32_t size = -1;
  int sends = 0;
};
// The mail command owns the message and destroys it, so what was sent is written to a SentMail
// that belongs to the test and must outlive the message.
class TTestMailMessage final : public DocumentMailMessage {
 public:
  explicit TTestMailMessage(SentMail* sent) : sent_(sent) {}
  void Send(const std::string& path, const CountedString& title) override {
    ++sent_->sends;
    sent_->path = path;
    sent_->title = title.ToString();
    // The size is measured during the sending, because the temporary file is deleted before the
    // command is finished.
    sent_->size = FileSize(path);
  }

 private:
  SentMail* sent_;
};

TEST_F(DocumentRevertTest, SendMailAttachesTheSavedDocumentAndDeletesTheTemporaryFile) {
  TImageDocument* document = Flat(4, 5);
  ASSERT_EQ(SaveAs(document, "Holiday").error, 0);
  SentMail sent;
  bool available = false;
  DocumentServices& services = GetDocumentServices();
  // The flag is captured by reference, so changing it later in the test turns mail on without a
  // new callback.
  services.mailAvailable = [&] { return available; };
  services.newMailMessage = [&] { return std::make_unique<TTestMailMessage>(&sent); };
  document->DoMenuCommand(kSendMailCommand);
  app->ProcessPendingCommands();
  EXPECT_EQ(sent.sends, 0) << "no mail system";

  available = true;
  document->SetChangeCount(3);
  document->DoMenuCommand(kSendMailCommand);
  app->ProcessPendingCommands();
  ASSERT_EQ(sent.sends, 1);
  EXPECT_EQ(sent.title, "Holiday.KQD") << "the native type gets its extension";
  // The height and width take 8 bytes and the three 4 by 5 channels 60, which makes 68.
  EXPECT_EQ(sent.size, 8 + 4 * 5 * 3);
  EXPECT_NE(sent.path.find("\\TEMP\\mail.tmp"), std::string::npos) << sent.path;
  // The file was there during the sending, as the size above shows, and is gone now.
  EXPECT_EQ(FileSize(sent.path), -1);
  EXPECT_EQ(document->GetChangeCount(), 3) << "mailing is no save";
  // The extension is added only to the title of the mail; the document keeps its own name and
  // path.
  EXPECT_EQ(document->FullName().ToString(), drive.Path("pics\\Holiday"));

  // A message that cannot be made is out of memory; the file stays unwritten.
  services.newMailMessage = [] { return std::unique_ptr<DocumentMailMessage>(); };
  // Called directly and not through the menu and the queue, so the failure reaches this catch.
  EXPECT_EQ(CatchAnyFailure([&] { document->SaveByCommand(kSendMailCommand); }).error, kMemFullErr);
}

TEST_F(DocumentRevertTest, ACancelledNewImageGivesItsUntitledNumberBack) {
  // Numbers used by earlier tests would otherwise carry over into this one.
  ResetUntitledCounter();
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  documents_.push_back(document);
  CountedString first;
  // Both rounds below must give this same name again, so neither the cancelled New nor asking for
  // a name may use up a number.
  document->MakeUntitledName(first);
  // Cancel ends the dialog with the silent failure; an answer of no
  // contents counts the same.
  for (bool raises : {true, false}) {
    // The loop variable is captured by value, as the callback stays installed after the round
    // ends. One round raises code 0 and the other returns 0, and the caller sees the same silent
    // failure from both.
    GetImageViewServices().runNewImageDialog = [raises](TImageDocument*) -> int16_t {
      if (raises) RaiseFailure(kNoErr, 0);
      return 0;
    };
    const CaughtFailure caught = CatchAnyFailure([&] { document->DoNewDocument(); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, 0);
    CountedString again;
    document->MakeUntitledName(again);
    EXPECT_EQ(again.ToString(), first.ToString()) << (raises ? "cancelled" : "no contents");
  }
}

}  // namespace
