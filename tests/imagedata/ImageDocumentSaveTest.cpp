// The image document's settings ('imgd') and its saves through a format: the
// writer chosen, the preview picture, flat and colour-only modes that do not
// outlive a save, Save a Copy keeping the document changed, and the room
// rules on a nearly full volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "framework/application/Application.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "imagedata/document/ImageFileObject.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/ole/OleStream.h"
#include "tests/imagedata/PlaneTestSupport.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/FileObject.h"
#include "toolbox/ProgressState.h"

namespace {

// What the test formats saw and do.
struct FormatLog {
  // The payload both write paths send out; tests swap it between saves so that a file's contents
  // show which save wrote it.
  std::string bytes = std::string(3000, 'p');
  // Reported as the data side's size whatever the length of bytes, so the room check works from
  // this figure and not from the payload.
  int32_t estimate = 3000;
  // Counts file and stream writes together.
  int writes = 0;
  bool flatWhileWriting = false;
  // Sampled by WriteFile alone; a write to a stream leaves the earlier value.
  bool colorOnlyWhileWriting = false;
  // Stays -1 until a format has written, which keeps "nothing written" apart from format 0.
  int16_t writtenIndex = -1;
  int afterWrites = 0;
  bool cancelBlockedWhileWriting = false;
  // The formats ask for this through the shared log at each call, so a test can flip it between
  // saves and formats already handed out follow.
  bool canRead = true;
};

// A container's stream that has no room left.
class FullStream final : public IStream {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counting alone: Release does not delete at zero, because the test keeps the object on its
  // stack.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT Read(void*, ULONG, ULONG* read) override {
    *read = 0;
    return S_OK;
  }
  // Reports zero bytes taken along with the error. Seek, SetSize and Commit succeed, so it is the
  // write itself that brings the save down.
  HRESULT Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_MEDIUMFULL;
  }
  HRESULT Seek(int64_t, DWORD, uint64_t* position) override {
    if (position != nullptr) *position = 0;
    return S_OK;
  }
  HRESULT SetSize(uint64_t) override { return S_OK; }
  HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    stat->cbSize = 0;
    return S_OK;
  }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }
  // Begins with the test's own reference; a save that balances its AddRef and Release calls brings
  // it back to 1.
  ULONG references = 1;
};

// Reads the whole stream from its start, wherever the writer left the position, and leaves the
// position moved. The size comes from Stat, and STATFLAG_NONAME spares the caller a name string to
// free.
std::string StreamBytes(IStream* stream) {
  STATSTG stat;
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(size_t(stat.cbSize), 0);
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  return bytes;
}

// Formats 0 and 1 of the test registry: they write the log's bytes.
class TTestFormat final : public DocumentFormat {
 public:
  // The log is borrowed: it belongs to the fixture and has to outlive each format made with it.
  TTestFormat(int16_t index, FormatLog* log) : index_(index), log_(log) {}
  int16_t RegistryIndex() const override { return index_; }
  bool CanRead() const override { return log_->canRead; }
  bool CanWriteDocument(TBaseDocument*, bool) override { return true; }
  bool WarnsBeforeWrite(TBaseDocument*) override { return false; }
  void AskWriteOptions(TBaseDocument*, TFileObject*) override {}
  void EstimateWriteSize(TBaseDocument*) override {}
  void PrepareWrite(TFileObject*, int16_t, bool&) override {}
  FourCharCode FileType() const override { return FourCC("TEST"); }
  FourCharCode Creator() const override { return FourCC("VXUT"); }
  // The resource side is zero to agree with UsesResourceSide, so the log's estimate is the whole
  // size.
  void GetSizeEstimates(int32_t& dataSize, int32_t& resourceSize) const override {
    dataSize = log_->estimate;
    resourceSize = 0;
  }
  bool UsesDataSide() const override { return true; }
  bool UsesResourceSide() const override { return false; }
  void ReadFile(TBaseDocument*, TFileObject*) override {}
  void ReadFromSource(TBaseDocument*, TStreamBase&) override {}
  void ReadResourcesOnly(TBaseDocument*, TFileObject*) override {}
  void WriteFile(TBaseDocument* document, TFileObject* file) override {
    // The cast holds because the fixture creates no documents but TImageDocument ones.
    auto* image = static_cast<TImageDocument*>(document);
    ++log_->writes;
    // The document's state is sampled before the bytes go out, so the log has it even when the
    // write then fails.
    log_->cancelBlockedWhileWriting = TheProgressState().cancelBlock > 0;
    log_->flatWhileWriting = image->IsFlat();
    log_->colorOnlyWhileWriting = image->IsColorOnly();
    log_->writtenIndex = index_;
    int32_t count = int32_t(log_->bytes.size());
    // An error code from the file becomes a raised failure here; the injected write fault reaches
    // the save this way.
    FailIfErrorCode(file->Write(log_->bytes.data(), count));
  }
  // The embedded save's counterpart of WriteFile. It checks no result itself: a full stream has to
  // raise from within Write.
  void WriteToTarget(TBaseDocument* document, TStreamBase& stream) override {
    ++log_->writes;
    log_->flatWhileWriting = static_cast<TImageDocument*>(document)->IsFlat();
    log_->cancelBlockedWhileWriting = TheProgressState().cancelBlock > 0;
    log_->writtenIndex = index_;
    stream.Write(log_->bytes.data(), int32_t(log_->bytes.size()));
  }
  void AfterRead() override {}
  void AfterWrite() override { ++log_->afterWrites; }
  // The copy shares the log, so what a duplicate writes is still seen by the test.
  std::unique_ptr<DocumentFormat> Duplicate() const override { return std::make_unique<TTestFormat>(index_, log_); }

 private:
  int16_t index_;
  FormatLog* log_;
};

class ImageDocumentSaveTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    std::filesystem::create_directories(drive.Host("pics"));
    app = new TApplication;
    app->Init(FourCC("VXUT"));
    // This hook and those below capture the fixture, so TearDown has to replace them before the
    // fixture goes away.
    GetDocumentFormatRegistry().duplicateRegistered = [this](int16_t index) -> std::unique_ptr<DocumentFormat> {
      // Indices 0 and 1 exist; any other gives null, as for a format that is not registered.
      if (index < 0 || index > 1) return nullptr;
      return std::make_unique<TTestFormat>(index, &log);
    };
    GetDocumentFormatRegistry().formatName = [](int16_t index) { return index == 1 ? "Second" : "First"; };
    GetDocumentServices().chooseFileToSave = [this](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
      // An empty path plays the user cancelling the dialog.
      if (chosen.empty()) return false;
      path = chosen;
      format = chosenFormat;
      return true;
    };
    // Notes which alert came up and answers with alertAnswer: in the room test 1 goes ahead and 2
    // declines.
    GetDocumentServices().runAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts.push_back(alert);
      return alertAnswer;
    };
    // The settings are shared by the whole program, so each test puts the defaults back and does
    // not inherit the boxes ticked by an earlier one.
    SetImageDocDefaults(ImageDocPrefs());
  }
  void TearDown() override {
    // Documents go first, while the application and the service hooks they may call are still
    // there; the hooks are cleared after both.
    for (TImageDocument* document : documents_) document->Free();
    app->Free();
    GetDocumentFormatRegistry() = DocumentFormatRegistry{};
    GetDocumentServices() = DocumentServices{};
    // Lifts the limit the room test sets, so that it does not outlast the test.
    SetDriveFreeSpaceLimit(drive.Letter(), std::nullopt);
    PlaneTest::TearDown();
  }

  // A layered RGB document (one transparent layer, as File New makes it)
  // with an extra channel.
  TImageDocument* Layered(int32_t height = 40, int32_t width = 50) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    // Listed before it is filled, so TearDown frees it even if making the image fails.
    documents_.push_back(document);
    // Stands in for the New dialog: it sets the size and mode on the document itself, and its
    // return value picks the transparent contents.
    GetImageViewServices().runNewImageDialog = [=](TImageDocument* made) -> int16_t {
      made->SetImageAttributes({height, width}, kModeRGB, 8, 3, kMemFullErr);
      return kNewImageTransparent;
    };
    EXPECT_FALSE(CatchAnyFailure([&] { document->DoNewDocument(); }).raised);
    // The hook serves this one document; clearing it keeps the size captured here from reaching a
    // later one.
    GetImageViewServices() = ImageViewServices{};
    return document;
  }
  // Sets the path the fixture's dialog will return, then runs the command. An error of 0 covers a
  // completed save and also one the user declined, so tests look at the file to tell them apart.
  CaughtFailure Save(TImageDocument* document, CommandNumber command, const std::string& name) {
    chosen = drive.Path("pics\\" + name);
    return CatchAnyFailure([&] { document->SaveByCommand(command); });
  }
  // Reads through the host's own file system, so the check does not lean on the file code under
  // test.
  std::string Host(const std::string& name) const { return drive.ReadHostFile("pics/" + name); }

  TempDrive drive{'D'};
  TApplication* app = nullptr;
  FormatLog log;
  std::string chosen;
  int16_t chosenFormat = 1;
  std::vector<int16_t> alerts;
  int alertAnswer = 1;
  // Owned here as plain pointers: TearDown frees them, and a test must not free one itself.
  std::vector<TImageDocument*> documents_;
};

TEST_F(ImageDocumentSaveTest, SettingsStartAt480By308RgbAndReadBackWithTheFirstFormatProposed) {
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  // With no stored block to read, the unit falls back to its defaults.
  prefs.ReadBlock(nullptr);
  const NewImageRecord& record = prefs.newImage;
  // Sizes are 16.16 fixed point: the whole number sits in the upper half, so 480 is stored as 480
  // << 16.
  EXPECT_EQ(record.width, 480 << 16);
  EXPECT_EQ(record.height, 308 << 16);
  EXPECT_EQ(record.widthUnit, 1);
  EXPECT_EQ(record.heightUnit, 1);
  // 0x48 is 72, so this is 72.0 in the same fixed point.
  EXPECT_EQ(record.resolution, 0x480000);
  EXPECT_EQ(record.mode, 3);
  EXPECT_EQ(record.contents, kNewImageWhite);
  EXPECT_EQ(prefs.saveOptions, (SaveOptions{1, 1, 0}));
  EXPECT_EQ(prefs.saveAsFormat, 0);

  // Nearly every field gets a value unlike its default, so a field that is skipped or swapped on
  // the way shows up.
  prefs.newImage = NewImageRecord{9, 100 << 16, 2, 200 << 16, 3, 300 << 16, 2, kNewImageTransparent};
  prefs.saveOptions = {0, 0, 1};
  prefs.dialogChecks = {1, 0};
  prefs.saveAsFormat = 1;
  MemoryHandle handle = NewMemoryHandle(0);
  std::unique_ptr<TStreamWriter> writer(NewHandleWriteStream(handle));
  prefs.WriteBlock(*writer);
  // The writer goes before the handle is examined, so nothing it might still hold back is missed.
  writer.reset();
  // Field by field, big-endian, with the format's name in between.
  const uint8_t* bytes = HandleData<uint8_t>(handle);
  // The first eight terms add up to 22 bytes of fixed fields; the 7 is the format's name with its
  // length byte, and the total is 40.
  ASSERT_EQ(GetHandleLogicalSize(handle), 4 + 2 + 4 + 2 + 4 + 2 + 2 + 2 + 7 + 3 + 6 + 2);
  // The width comes first: 100 << 16 is 00 64 00 00 in big-endian order, which puts the 100 in the
  // second byte.
  EXPECT_EQ(bytes[1], 100);
  // Right after the 22 fixed bytes comes the length of "Second", and its letters start at 23.
  EXPECT_EQ(bytes[22], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 23), 6), "Second");

  // A registry without that format any more: the block still reads.
  GetDocumentFormatRegistry().formatName = nullptr;
  // Back to the defaults first, so the values checked below can only have come from the block.
  SetImageDocDefaults(prefs);
  std::unique_ptr<TStreamReader> reader(NewHandleReadStream(handle));
  prefs.ReadBlock(reader.get());
  // The reader works on the handle's memory, so it goes before the handle is disposed of.
  reader.reset();
  DisposeMemoryHandle(handle);
  EXPECT_EQ(prefs.newImage.mode, 9);
  EXPECT_EQ(prefs.newImage.height, 200 << 16);
  EXPECT_EQ(prefs.newImage.heightUnit, 3);
  EXPECT_EQ(prefs.newImage.contents, kNewImageTransparent);
  EXPECT_EQ(prefs.saveOptions, (SaveOptions{0, 0, 1}));
  EXPECT_EQ(prefs.dialogChecks[0], 1);
  // Format 1 was written by name; with no names to match, the proposal falls back to the first
  // format.
  EXPECT_EQ(prefs.saveAsFormat, 0);
}

TEST_F(ImageDocumentSaveTest, PreviewsHaveTheirLongerSideAt128) {
  struct Case {
    int32_t height, width, previewHeight, previewWidth;
  };
  // 500 x 1000 scales by 128/1000 to 64 x 128. For 1000 x 1 the short side would be 0.128 and is
  // held at 1, as is the 0.384 of 3 x 1000. An empty image gives 0 x 0 and not a sliver.
  for (const Case& c : {Case{500, 1000, 64, 128}, Case{1000, 1, 128, 1}, Case{3, 1000, 1, 128},
                        Case{128, 128, 128, 128}, Case{0, 50, 0, 0}}) {
    // Neither side can be -1 in a result, so a size left unset would fail, even in the empty case.
    int32_t height = -1, width = -1;
    PreviewSizeFor(c.height, c.width, height, width);
    EXPECT_EQ(height, c.previewHeight) << c.height << " x " << c.width;
    EXPECT_EQ(width, c.previewWidth) << c.height << " x " << c.width;
  }
  // A save with the preview option makes the picture from the composite.
  TImageDocument* document = Layered(500, 1000);
  ASSERT_EQ(Save(document, kSaveAsCommand, "wide.tst").error, 0);
  EXPECT_EQ(document->Preview().height, 64);
  EXPECT_EQ(document->Preview().width, 128);
  // Three bytes a pixel with no padding between rows: 24576 in all.
  EXPECT_EQ(document->Preview().rgb.size(), size_t(64 * 128 * 3));
  EXPECT_EQ(document->Preview().rgb[0], 255) << "a transparent layer shows white";
}

TEST_F(ImageDocumentSaveTest, FlattenAndColourOnlyHoldOnlyForTheSave) {
  TImageDocument* document = Layered();
  // The extra channel borrows the first channel's description; index 3 places it behind the three
  // colours.
  ChannelInfo extra = *document->GetChannelInfo(0);
  PlaneRef plane = Plane(document->BoundsRef());
  document->InsertChannel(3, plane, extra);
  ASSERT_FALSE(document->IsFlat());
  ImageDocPrefs().flatten = true;
  ImageDocPrefs().colorOnly = true;
  // The save dialog sets both after the save began.
  GetDocumentServices().chooseFileToSave = [this](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
    ImageDocPrefs().flatten = ImageDocPrefs().colorOnly = true;
    path = drive.Path("pics\\flat.tst");
    format = 0;
    return true;
  };
  ASSERT_EQ(CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); }).error, 0);
  EXPECT_EQ(log.writes, 1);
  EXPECT_TRUE(log.flatWhileWriting);
  EXPECT_TRUE(log.colorOnlyWhileWriting);
  // The dialog's choice of 0 wins over the fixture's usual 1.
  EXPECT_EQ(log.writtenIndex, 0);
  EXPECT_FALSE(document->IsFlat()) << "the layers stay";
  EXPECT_FALSE(document->IsColorOnly());
  EXPECT_EQ(document->GetStoredChannelCount(), 4) << "the extra channel stays";
  EXPECT_EQ(Host("flat.tst"), log.bytes);
  EXPECT_FALSE(ImageDocPrefs().formatInUse);
  EXPECT_EQ(ImageDocPrefs().chosenFormat, 0);

  // A failing save leaves the same state behind.
  document->SetChangeCount(3);
  // The fault stays armed until cleared, so it is lifted right after the save and before other
  // file work.
  InjectWriteFault(ERROR_NOT_READY);
  EXPECT_TRUE(CatchAnyFailure([&] { document->SaveByCommand(kSaveAsCommand); }).raised);
  ClearFileFaults();
  EXPECT_FALSE(document->IsFlat());
  EXPECT_FALSE(document->IsColorOnly());
  // A failed save must not pass for a saved document: the three changes still count.
  EXPECT_EQ(document->GetChangeCount(), 3);
  EXPECT_FALSE(ImageDocPrefs().formatInUse);
}

TEST_F(ImageDocumentSaveTest, CreatePagerlyFileWritesACopyAndLeavesTheDocumentAsItWas) {
  TImageDocument* document = Layered();
  ASSERT_EQ(Save(document, kSaveAsCommand, "photo.tst").error, 0);
  const int16_t ownFormat = document->OwnFormat()->RegistryIndex();
  // Create Pagerly File: its dialog offers the PDF export alone, and only it.
  bool exporting = false;
  // Once with unsaved changes and once without, since a copy must neither clear the count nor
  // raise it.
  for (const int32_t changes : {2, 0}) {
    SCOPED_TRACE(changes);
    document->SetChangeCount(changes);
    chosen = drive.Path("pics\\copy.tst");
    // The format the document does not use, so a copy that left its own format behind on the
    // document would be noticed.
    chosenFormat = ownFormat == 1 ? 0 : 1;
    GetDocumentServices().chooseFileToSave = [&](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
      // Sampled inside the dialog because the mode is off again by the time the command returns.
      exporting = GetFileFormatState().pdfExportMode;
      path = chosen;
      format = chosenFormat;
      return true;
    };
    document->DoMenuCommand(kSaveACopyCommand);
    // The menu command is queued; the save happens here, and the checks below depend on it.
    app->ProcessPendingCommands();
    EXPECT_TRUE(exporting);
    EXPECT_FALSE(GetFileFormatState().pdfExportMode);
    EXPECT_EQ(Host("copy.tst"), log.bytes);
    EXPECT_EQ(document->FullName().ToString(), drive.Path("pics\\photo.tst"));
    EXPECT_EQ(document->OwnFormat()->RegistryIndex(), ownFormat);
    EXPECT_EQ(document->GetChangeCount(), changes);
    EXPECT_FALSE(ImageDocPrefs().saveACopy);
  }

  // A plain save goes to the document's own file, without asking.
  document->SetChangeCount(1);
  // A dialog could now hand back no more than an empty path, so photo.tst gets the new bytes only
  // if the save uses the document's own name.
  chosen.clear();
  log.bytes = "saved again";
  document->DoMenuCommand(kSaveCommand);
  app->ProcessPendingCommands();
  EXPECT_EQ(document->GetChangeCount(), 0);
  EXPECT_EQ(Host("photo.tst"), "saved again");
}

// A save through a format that cannot read its files leaves a document whose
// file cannot be read back; an export leaves the document's file as it was.
TEST_F(ImageDocumentSaveTest, TheDocumentKnowsWhenItsFileCannotBeReadBack) {
  TImageDocument* document = Layered();
  log.canRead = false;
  // The export's format cannot read either, but the document keeps its earlier file, so its flag
  // stays clear.
  ASSERT_EQ(Save(document, kExportCommand, "export.tst").error, 0);
  EXPECT_FALSE(document->FileUnreadable());
  ASSERT_EQ(Save(document, kSaveAsCommand, "written.tst").error, 0);
  EXPECT_TRUE(document->FileUnreadable());
  log.canRead = true;
  // The flag follows the latest file: saving through a readable format clears it again.
  ASSERT_EQ(Save(document, kSaveAsCommand, "readable.tst").error, 0);
  EXPECT_FALSE(document->FileUnreadable());
}

TEST_F(ImageDocumentSaveTest, ANearlyFullVolumeRefusesOrAsksBeforeWritingOverTheOldFile) {
  // With 512-byte sectors the 3000 bytes of a save round up to 6 sectors, or 3072 bytes.
  SetDriveSectorSize(drive.Letter(), 512);
  TImageDocument* document = Layered();
  ASSERT_EQ(Save(document, kSaveAsCommand, "a.tst").error, 0);
  drive.WriteHostFile("pics/b.tst", std::string(4096, 'b'));
  const std::string old = Host("a.tst");
  // Same length as before, so the estimate still fits, but other letters, so an overwritten file
  // can be told from the old one.
  log.bytes = std::string(3000, 'n');
  // Three sectors free and one kept back: the new file (6 sectors) fits
  // only in place of an old one.
  SetDriveFreeSpaceLimit(drive.Letter(), 1536);
  struct Case {
    CommandNumber command;
    const char* target;
  };
  // Two sectors are usable against the 6 needed. Replacing a.tst gives back 6, making 8; replacing
  // b.tst, 4096 bytes, gives back 8, making 10. Both fit, but the old file has to go first, hence
  // the question.
  for (const Case& c : {Case{kSaveCommand, "a.tst"}, Case{kSaveAsCommand, "b.tst"}}) {
    SCOPED_TRACE(c.target);
    const std::string before = Host(c.target);
    alerts.clear();
    alertAnswer = 2;
    EXPECT_EQ(Save(document, c.command, c.target).error, 0);  // declined: silent
    EXPECT_EQ(alerts, std::vector<int16_t>{kReplaceToMakeRoomAlert});
    // Declining must come before the old file is touched.
    EXPECT_EQ(Host(c.target), before);
    alertAnswer = 1;
    EXPECT_FALSE(Save(document, c.command, c.target).raised);
    EXPECT_EQ(Host(c.target), log.bytes);
  }
  // No old file to give room: the save is refused with -34.
  alerts.clear();
  // There is no c.tst to give back sectors, so 2 stand against 6 and no question could help.
  const CaughtFailure full = Save(document, kSaveAsCommand, "c.tst");
  EXPECT_EQ(full.error, kDiskFullErr);
  EXPECT_TRUE(alerts.empty());
  // The refusal comes without leaving an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(drive.Host("pics/c.tst")));
}

TEST_F(ImageDocumentSaveTest, TheSaveDialogOfEachCommandAndItsOptionBoxes) {
  TImageDocument* document = Layered();
  ASSERT_EQ(Save(document, kSaveAsCommand, "photo.tst").error, 0);
  SaveDialogOptions seen;
  GetDocumentServices().chooseFileToSave = [&](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
    SaveDialogOptions& options = GetSaveDialogOptions();
    // Copied before the user's changes below, so the checks see what the program put into the
    // dialog.
    seen = options;
    // The user ticks Flatten in a dialog that shows it.
    options.flatten = options.showOptions;
    options.checks = {1, 0};
    path = drive.Path("pics\\out.tst");
    format = 0;
    return true;
  };
  struct Case {
    CommandNumber menuCommand;
    int16_t dialog;
    bool options;
    const char* proposed;
  };
  // An export proposes the name with the copy word of the program's texts
  // ("photo copy"); Save As proposes the document's own.
  for (const Case& c : {Case{kExportCommand, kExportDialogTemplate, true, "photo "},
                        Case{kExportVariantCommand, kSaveDialogTemplate, true, "photo "},
                        Case{kSaveAsCommand, kSaveDialogTemplate, false, ""}}) {
    SCOPED_TRACE(c.menuCommand);
    log.flatWhileWriting = false;
    document->DoMenuCommand(c.menuCommand);
    app->ProcessPendingCommands();
    EXPECT_EQ(seen.dialogId, c.dialog);
    EXPECT_EQ(seen.showOptions, c.options);
    // Six characters take in the blank after "photo", so the bare name would not pass for an
    // export. For Save As the proposal itself has to be empty.
    EXPECT_EQ(seen.proposedName.substr(0, 6), c.proposed);
    EXPECT_EQ(log.flatWhileWriting, c.options) << "the Flatten box flattens the save";
    EXPECT_FALSE(document->IsFlat());
    // The dialog ticks the box in each case, but it is stored only where the options were shown.
    EXPECT_EQ(ImageDocPrefs().dialogChecks[0], c.options ? 1 : 0) << "the boxes are remembered";
    // Cleared so that the next case cannot pass on boxes remembered from this one.
    ImageDocPrefs().dialogChecks = {0, 0};
  }
  // The guided activities may choose another dialog and the path it proposes.
  GetDocumentServices().guideFileDialogHook = [](int32_t, SaveDialogOptions& options) {
    options.dialogId = 77;
    options.proposedName = "Z:\\held\\photo";
  };
  // Run directly, without the queue; the hook's changes have to reach the options before the
  // dialog reads them.
  document->SaveByCommand(kSaveAsCommand);
  EXPECT_EQ(seen.dialogId, 77);
  EXPECT_EQ(seen.proposedName, "Z:\\held\\photo");
}

TEST_F(ImageDocumentSaveTest, AGuidedSaveBringsItsOptionsAndASaveLetsTheSavedVersionGo) {
  TImageDocument* document = Layered(10, 20);
  // The document's own options ask for nothing, so the preview below can only come from the guided
  // ones.
  document->SetSaveOptions({0, 0, 0});
  document->SetSavedVersion(LayeredImageRef(new TLayeredImage));
  ASSERT_TRUE(document->SavedVersion());
  GetDocumentServices().guidedSaveOptions = [](std::array<uint8_t, 3>& options) {
    options = {0, 1, 0};
    return true;
  };
  ASSERT_EQ(Save(document, kSaveAsCommand, "guided.tst").error, 0);
  EXPECT_EQ(document->GetSaveOptions(), (SaveOptions{0, 1, 0}));
  // Small images are scaled up too: 10 x 20 becomes 64 x 128.
  EXPECT_EQ(document->Preview().width, 128) << "the guided options ask for a preview";
  EXPECT_FALSE(document->SavedVersion());
  EXPECT_FALSE(log.cancelBlockedWhileWriting) << "a save through a new file can be cancelled";
}

TEST_F(ImageDocumentSaveTest, AnEmbeddedSaveWritesTheContainersStream) {
  TImageDocument* document = Layered();
  document->SetChangeCount(2);
  IStream* stream = nullptr;
  // With no memory passed in and TRUE for the second argument, the stream allocates its own block
  // and frees it on the last Release, so the bytes are compared before that.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_FALSE(CatchAnyFailure([&] { document->SaveDocumentToOleStream(kEmbeddedSaveCommand, stream); }).raised);
  EXPECT_EQ(StreamBytes(stream), log.bytes);
  stream->Release();
  // The fixture's dialog would have chosen 1, so its choice played no part here.
  EXPECT_EQ(log.writtenIndex, 0);
  EXPECT_EQ(log.afterWrites, 1);
  EXPECT_TRUE(log.cancelBlockedWhileWriting) << "the container's only copy is being written";
  EXPECT_EQ(document->GetChangeCount(), 0);
  // Saving clears the change count but not this flag, which looks back to the opening and not to
  // the last save.
  EXPECT_TRUE(document->ModifiedSinceOpen());
  EXPECT_FALSE(ImageDocPrefs().formatInUse);

  // A stream without room: -34, and the document stays changed.
  document->SetChangeCount(1);
  FullStream full;
  EXPECT_EQ(CatchAnyFailure([&] { document->SaveDocumentToOleStream(kEmbeddedSaveCommand, &full); }).error,
            kDiskFullErr);
  EXPECT_EQ(document->GetChangeCount(), 1);
  // References taken during the save are given back on the failing path as well.
  EXPECT_EQ(full.references, 1u);
  EXPECT_FALSE(ImageDocPrefs().formatInUse);
}

TEST_F(ImageDocumentSaveTest, AKeptImageFileObjectIsNotDeleted) {
  TImageDocument* document = Layered();
  // The caller owns the file object, so the test deletes it through the unique_ptr.
  std::unique_ptr<TFileObject> made(document->MakeFileObject(kSaveAsCommand));
  auto* file = dynamic_cast<TImageFileObject*>(made.get());
  ASSERT_NE(file, nullptr);
  drive.WriteHostFile("pics/kept.tst", "old");
  file->SetSpec(FileSpec{kNoFolder, 0, drive.Path("pics\\kept.tst")});
  file->SetKeep(true);
  // Keeping the file is reported as success, so a caller cannot tell from the result whether the
  // file is gone.
  EXPECT_EQ(file->Delete(), 0);
  EXPECT_EQ(Host("kept.tst"), "old");
  file->SetKeep(false);
  EXPECT_EQ(file->Delete(), 0);
  EXPECT_FALSE(std::filesystem::exists(drive.Host("pics/kept.tst")));

  const std::unique_ptr<TImageFileObject> picture = NewImageFileObject();
  EXPECT_EQ(picture->GetFileType(), FourCC("8RUZ"));
  EXPECT_EQ(picture->GetCreator(), FourCC("VXUT"));
  // Keep has to be asked for: a new object deletes its file as usual.
  EXPECT_FALSE(picture->Keep());
}

}  // namespace
