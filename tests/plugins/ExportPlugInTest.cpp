// Export modules of our own that write Netpbm files: the record they are
// handed, the image they pull (flattened, or the composite when they ask
// for it), the selectors an older module gets, the file they write and the
// document counting as saved when they clear the dirty byte, and a module
// that crashes or hangs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "imagedata/ImageMode.h"
#include "imagedata/document/ImageDocument.h"
#include "plugins/export/ExportPlugIn.h"
#include "plugins/export/ExportRecordLayout.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/ModuleCodeGuard.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/plugins/PlugInTestSupport.h"

namespace {

using ExportRecord = RecordView<std::size(kExportRecordFields)>;

// A Netpbm file as written: its header lines and the samples after them.
struct NetpbmFile {
  // Includes the newline that ends it, so samples starts at the first byte of pixel data.
  std::string header;
  std::string samples;
};

// Reads the whole file as bytes, finds where the header ends and splits there. A file that does
// not exist reads as empty and gives two empty strings, so a comparison fails instead of the
// reader.
NetpbmFile ReadNetpbm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // P5 and P6 end their header at the third line; P7 at "ENDHDR\n".
  size_t end = 0;
  // Searching backwards from position 0 can only match at the start, which makes this a test for
  // the prefix.
  if (bytes.rfind("P7", 0) == 0) {
    // The 7 is the length of "ENDHDR" and its newline.
    end = bytes.find("ENDHDR\n") + 7;
  } else {
    // Each pass steps over one newline. For "P6\n50 37\n255\n" end becomes 3, then 9, then 13,
    // where the samples begin.
    for (int lines = 0; lines < 3 && end != std::string::npos; ++lines) end = bytes.find('\n', end) + 1;
  }
  return {bytes.substr(0, end), bytes.substr(end)};
}

// Each test gets a document factory from CommandTest, a discovered set of export modules and a
// fresh folder for what they write. Export() runs a module the way the command does, and the
// module's persistent word tells afterwards what it was asked.
class ExportPlugInTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    // Has to come before Discover: the modules found must be made as TExportModule, or the cast in
    // Module() gives null.
    InstallExportKind();
    for (const char* module : {"NetpbmExport", "NetpbmExportOld", "NetpbmExportComposite"}) folder_.CopyModule(module);
    list_ = folder_.Discover();
    char pattern[] = "/tmp/lumi-export-XXXXXX";
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and holds the
    // real name afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    output_ = pattern;
    // The modules learn their output folder from the environment, so this is set before any of
    // them runs and removed again in TearDown.
    setenv("LUMI_EXPORT_FOLDER", output_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMI_EXPORT_FOLDER");
    std::filesystem::remove_all(output_);
    list_.reset();
    // The target document is global state, so it is cleared here and does not point at this test's
    // document later on.
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }

  TExportModule* Module(const std::string& name) {
    auto* module = dynamic_cast<TExportModule*>(ModuleNamed(*list_, name));
    EXPECT_NE(module, nullptr) << name;
    return module;
  }
  // The export command's run; the failure code or 1.
  int Export(TImageDocument* document, TExportModule* module) {
    // The word outlives a run, so it is zeroed first. What is in it afterwards comes from this run
    // alone, and it stays 0 when the module is never called.
    module->PersistentData() = 0;
    TExportCommand command;
    command.InitExport(ViewOf(document), module);
    const CaughtFailure caught = CatchAnyFailure([&] { command.DoIt(); });
    // Success is 1 and not 0 because a silent failure carries error 0 and would otherwise look the
    // same.
    return caught.raised ? caught.error : 1;
  }
  // What the module noted of its run: the selectors called, the mode and
  // the plane count it was handed.
  static bool Called(const TExportModule* module, int selector) {
    // Bit n stands for selector n, so a run that called 1 to 4 has 0x1E in its low byte. The cast
    // is there only because PersistentData() is not const.
    return (const_cast<TExportModule*>(module)->PersistentData() >> selector & 1) != 0;
  }
  // The mode sits in bits 8 to 15 and the plane count in bits 16 to 23, so 0x030000 in the word
  // reads as three planes.
  static int ModeHanded(TExportModule* module) { return int(module->PersistentData() >> 8 & 0xFF); }
  static int PlanesHanded(TExportModule* module) { return int(module->PersistentData() >> 16 & 0xFF); }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  std::filesystem::path output_;
};

TEST_F(ExportPlugInTest, TheRecordDescribesTheDocumentBeforeTheModuleIsCalled) {
  TImageDocument* document = Document(30, 70, false);
  document->SetName(CountedString("Beach Day.kqd"));
  // Reaches past the top (-5) and past the right edge (90 in an image 70 wide), so the clipped
  // rectangle differs from it on two sides.
  PlaneRef selection = Plane(LongRect{-5, 10, 20, 90});
  selection->FillAll(255);
  document->SetSelection(selection);
  // Filled with a marker instead of zeros, so that a field the host forgets to clear shows up.
  std::vector<uint8_t> bytes(kExportRecordLayout.size, 0xEE);
  // Only a view of these bytes, so it can be made first and still reads what the fill writes
  // afterwards.
  const ExportRecord record(kExportRecordLayout, bytes.data());
  FillExportPlugInRecord(*Module("Netpbm Test"), ViewOf(document), bytes.data());
  EXPECT_EQ(record.Get(kErImageMode), kModeRGB);
  EXPECT_EQ(record.Get(kErImageHeight), 30);
  EXPECT_EQ(record.Get(kErImageWidth), 70);
  EXPECT_EQ(record.Get(kErDepth), 8);
  EXPECT_EQ(record.Get(kErFileReference), 0) << "a document without a file";
  EXPECT_EQ(record.Get(kErDirty), 1);
  EXPECT_EQ(record.Get(kErTargetChannel), -1) << "the composite is targeted";
  EXPECT_EQ(record.Get(kErHandle), 0);
  EXPECT_EQ(record.Get(kErMaxData), 0);
  EXPECT_EQ((LongRect{int32_t(record.Get(kErSelTop)), int32_t(record.Get(kErSelLeft)),
                      int32_t(record.Get(kErSelBottom)), int32_t(record.Get(kErSelRight))}),
            (LongRect{0, 10, 20, 70}))
      << "the selection clipped to the image";
  // A counted string: the first byte is the length, 13 here, and the characters follow without a
  // terminator.
  const uint8_t* name = record.Bytes(kErFileName);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Beach Day.kqd");
  EXPECT_EQ(record.Get(kErHostSignature), int64_t(FourCC("8RUZ")));
  EXPECT_NE(record.Get(kErAdvanceState), 0);
  EXPECT_NE(record.Get(kErHandleSuite), 0);
  EXPECT_EQ(record.Bytes(kErReserved1212)[0], 0) << "cleared before it is filled";
}

TEST_F(ExportPlugInTest, AFlatPhotoIsWrittenWholeAndTheDocumentCountsAsSaved) {
  TImageDocument* document = Document(37, 50, false);
  document->SetName(CountedString("Beach Day.kqd"));
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  Samples channels[3];
  // Every channel gets its own seed, so planes delivered in the wrong order cannot pass the
  // comparison below.
  for (int16_t c = 0; c < 3; ++c) channels[c] = FillNoise(*planes[c], 40 + uint32_t(c));
  // Changes have to be pending, or the count of 0 after the export would prove nothing.
  document->SetChangeCount(3);
  TExportModule* module = Module("Netpbm Test");
  ASSERT_EQ(Export(document, module), 1);
  for (int selector : {1, 2, 3, 4}) EXPECT_TRUE(Called(module, selector)) << selector;
  EXPECT_EQ(PlanesHanded(module), 3);

  // The space and the old extension are gone from the name: "Beach Day.kqd" becomes
  // "BeachDay.ppm".
  const NetpbmFile file = ReadNetpbm(output_ / "BeachDay.ppm");
  // Netpbm puts the width first, while Document() takes the height first, hence 50 before 37.
  EXPECT_EQ(file.header, "P6\n50 37\n255\n") << "the short name of the title";
  ASSERT_EQ(file.samples.size(), 37u * 50u * 3u);
  // The file interleaves the channels: sample c of pixel i is at i * 3 + c, with no padding
  // between rows.
  for (size_t i = 0; i < 37u * 50u; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(uint8_t(file.samples[i * 3 + size_t(c)]), channels[c][i]) << i << " " << c;
  EXPECT_EQ(document->GetChangeCount(), 0);
  // Resetting the change count must not wipe out that the document was edited since it was opened;
  // the two are kept apart.
  EXPECT_TRUE(document->ModifiedSinceOpen()) << "it had changes";

  // Nothing changed since: exported again, it is not marked as changed.
  TImageDocument* unchanged = Document(8, 8, false);
  ASSERT_EQ(Export(unchanged, module), 1);
  EXPECT_EQ(unchanged->GetChangeCount(), 0);
  EXPECT_FALSE(unchanged->ModifiedSinceOpen());
}

TEST_F(ExportPlugInTest, LayersAreFlattenedUnlessTheModuleAsksForTheComposite) {
  // One fully transparent layer: flattened it is white; its composite is
  // transparent.
  TImageDocument* document = Layers({0}, 24);
  document->SetName(CountedString("layers"));
  TExportModule* flattened = Module("Netpbm Test");
  ASSERT_EQ(Export(document, flattened), 1);
  EXPECT_EQ(PlanesHanded(flattened), 3);
  const NetpbmFile white = ReadNetpbm(output_ / "layers.ppm");
  // 24 x 24 pixels of three samples make 1728 bytes, all of them 255.
  EXPECT_EQ(white.samples, std::string(24 * 24 * 3, char(255)));

  TExportModule* composite = Module("Netpbm Composite Test");
  ASSERT_EQ(Export(document, composite), 1);
  EXPECT_EQ(PlanesHanded(composite), 4) << "colour and transparency";
  const NetpbmFile pam = ReadNetpbm(output_ / "layers.pam");
  EXPECT_NE(pam.header.find("TUPLTYPE RGB_ALPHA"), std::string::npos);
  ASSERT_EQ(pam.samples.size(), 24u * 24u * 4u);
  // The fourth sample of each pixel is its transparency, and 0 means that nothing covers it.
  for (size_t i = 0; i < 24u * 24u; ++i) ASSERT_EQ(pam.samples[i * 4 + 3], 0) << i;
}

TEST_F(ExportPlugInTest, AnOlderModuleGetsNoPrepareCallAndDuotoneAsIndexed) {
  struct Case {
    const char* module;
    bool prepared;
    int mode;
    const char* file;
  };
  // Both documents have the same name, but the files differ in extension, so the file written in
  // the first round cannot satisfy the check in the second.
  for (const Case& c : {Case{"Netpbm Test", true, kModeDuotone, "duo.pgm"},
                        Case{"Netpbm Old Test", false, kModeIndexed, "duo.ppm"}}) {
    SCOPED_TRACE(c.module);
    TImageDocument* document = Document(10, 12, false, kModeDuotone);
    document->SetName(CountedString("duo"));
    TExportModule* module = Module(c.module);
    ASSERT_EQ(Export(document, module), 1);
    // Selector 4 is the prepare call, which only the newer module receives.
    EXPECT_EQ(Called(module, 4), c.prepared);
    EXPECT_TRUE(Called(module, 1));
    EXPECT_EQ(ModeHanded(module), c.mode);
    EXPECT_TRUE(std::filesystem::exists(output_ / c.file));
  }
}

TEST_F(ExportPlugInTest, AnUnsupportedModeIsReportedWithTheDocumentsMode) {
  TExportModule* module = Module("Netpbm Test");
  TImageDocument* grey = Document(4, 4, false, kModeGrayscale);
  // MapResult consults the document's mode, so the document must be set first; for a greyscale one
  // -30201 turns into -30202.
  module->SetDocument(grey);
  EXPECT_EQ(module->MapResult(-30201), -30202);
  EXPECT_EQ(module->MapResult(-128), 1) << "a cancel stays silent";
  EXPECT_EQ(module->MapResult(-30200), -30200);
}

// File > Export changes no document: the last change stays undoable.
TEST_F(ExportPlugInTest, ExportingLeavesTheLastChangeUndoable) {
  // Does nothing when performed; it only has to stand as the last undoable command, so that an
  // export pushing it aside would be noticed.
  struct Change final : TUndoableCommand {
    explicit Change(THandlerNode* context) { InitUndoableCommand(1000, context, true, true, nullptr); }
  };
  auto* app = new TApplication;
  gApplication = app;
  TImageDocument* document = Document(12, 16, false);
  document->SetName(CountedString("Kept.kqd"));
  app->AddDocument(document);
  TView* view = ViewOf(document);
  auto* change = new Change(view);
  change->GetPerformer()->PerformCommand(change);
  ASSERT_EQ(change->GetPerformer()->GetLastCommand(), change);
  EXPECT_FALSE(CatchAnyFailure([&] {
                 PostExportCommand(view, *Module("Netpbm Test"));
                 // Posting only queues the export. It runs here, which is why both calls are
                 // inside the catch and the file is looked for afterwards.
                 app->ProcessPendingCommands();
               }).raised);
  EXPECT_TRUE(std::filesystem::exists(output_ / "Kept.ppm")) << "the export ran";
  EXPECT_EQ(change->GetPerformer()->GetLastCommand(), change);
  EXPECT_TRUE(change->CanUndo());
  // The document came from the fixture, so it is taken out of the application before that is
  // freed.
  app->RemoveDocument(document);
  gApplication = nullptr;
  app->Free();
}

// A module that faults in any of its calls, or stops calling back, ends
// the export there; the alert names it and it is not called again.
TEST_F(ExportPlugInTest, AModuleThatCrashesOrHangsEndsTheExportAndStaysOff) {
  // The faulty file offers a module under the same name, so the sound one must go or Module()
  // might find it instead.
  std::filesystem::remove(folder_.HostPath("NetpbmExport.8BE"));
  folder_.CopyModule("FaultyExport");
  KeepModuleLoaded(folder_.HostPath("FaultyExport.8BE"));
  const auto limit = ModuleHangLimit();
  // Shortened so that the hanging plan ends after 300 ms; the limit is shared by the whole program
  // and is put back at the end.
  SetModuleHangLimit(std::chrono::milliseconds(300));
  // Each plan gives the selector in which the module goes wrong and the way it does so.
  for (const char* plan : {"4 segv", "1 segv", "2 segv", "3 segv", "2 hang"}) {
    SCOPED_TRACE(plan);
    // A module that went wrong stays unusable, so every plan starts from newly made module
    // objects.
    list_ = folder_.Discover();
    TExportModule* module = Module("Netpbm Test");
    ASSERT_NE(module, nullptr);
    TImageDocument* document = Document(20, 30, false);
    const int16_t error = std::string(plan).ends_with("hang") ? kModuleHungError : kModuleCrashedError;
    setenv("LUMI_FAULT", plan, 1);
    SetFailureContextText("");
    EXPECT_EQ(Export(document, module), error);
    // Removed before the second export, so the error that one gives comes from the host refusing
    // the module and not from a new fault.
    unsetenv("LUMI_FAULT");
    EXPECT_EQ(FailureContextText(), "Netpbm Test");
    EXPECT_FALSE(module->IsUsable());
    EXPECT_EQ(Export(document, module), error);
    // Export() zeroed the word before this second try, and any call would have set a selector bit.
    EXPECT_EQ(module->PersistentData(), 0) << "not called again";
  }
  SetModuleHangLimit(limit);
}

}  // namespace
