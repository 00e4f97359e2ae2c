// Acquire modules of our own run into new documents: the image each kind
// and mode gives, transposed and read-back transfers, finalizing and a
// cancel, the blocks the host frees for old modules, the requests the host
// refuses, and a module that crashes or hangs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/application/Application.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ImageDocument.h"
#include "plugins/acquire/AcquirePlugIn.h"
#include "plugins/acquire/AcquireRecord.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/ModuleCodeGuard.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/plugins/PlugInTestSupport.h"

// SANE's test backend reads in a thread of its own, whose buffer may still
// be out when a finished scan is let go: the library's, not counted. Its
// files stay loaded (below) so that the leak report can name them. What a
// module held when it was stopped for a fault stays held: the faulting
// modules' (modules/FaultPlan.h) are not counted either.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane\nleak:Faulty\n"; }

namespace {

// Keeps libsane and its test backend loaded for the rest of the run.
void KeepSaneLoaded() {
  void* library = dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
  if (library == nullptr) return;
  Dl_info info{};
  if (dladdr(dlsym(library, "sane_init"), &info) == 0 || info.dli_fname == nullptr) return;
  const std::filesystem::path backend =
      std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
  dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE);
}

// Documents that count their windows instead of opening them.
class TAcquiredDocument final : public TImageDocument {
 public:
  void MakeWindows(int16_t) override { ++windows; }
  bool ShowDocument(bool keepHidden) override {
    shown = !keepHidden;
    return keepHidden;
  }
  int windows = 0;
  bool shown = false;
};

class TAcquireApplication final : public TApplication {
 public:
  TBaseDocument* MakeDocument(CommandNumber command, TFileObject*) override {
    commands.push_back(command);
    auto* document = new TAcquiredDocument;
    document->Initialize(nullptr, -1);
    return document;
  }
  void ShowError(ErrorCode error, MessageNumber) override { errors.push_back(error); }
  std::vector<CommandNumber> commands;
  std::vector<ErrorCode> errors;
};

class AcquirePlugInTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    InstallAcquireKinds();
    gApplication = &app_;
    std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/test-plugins/AcquireSource.8BA",
                               folder_.HostPath("AcquireSource.8BA"));
    std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/Plug-Ins/ScannerAcquire.8BA",
                               folder_.HostPath("ScannerAcquire.8BA"));
    list_ = folder_.Discover();
    log_ = std::filesystem::temp_directory_path() / ("acquire-" + std::to_string(::getpid()) + ".log");
    setenv("LUMI_ACQUIRE_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMI_ACQUIRE_LOG");
    unsetenv("SANE_CONFIG_DIR");
    std::filesystem::remove(log_);
    std::filesystem::remove_all(sane_);
    while (app_.Documents().GetSize() > 0) app_.Documents().At(1)->Free();
    list_.reset();
    gApplication = nullptr;
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }

  struct Outcome {
    CaughtFailure caught;
    TAcquiredDocument* document = nullptr;  // the one document made, when it stayed
    std::string log;                        // the selectors the module saw
  };
  Outcome Acquire(const std::string& name) {
    Outcome out;
    auto* module = dynamic_cast<TAcquireModule*>(ModuleNamed(*list_, name));
    EXPECT_NE(module, nullptr) << name;
    if (module == nullptr) return out;
    std::filesystem::remove(log_);
    const int32_t before = app_.Documents().GetSize();
    out.caught = CatchAnyFailure([&] {
      PlugInCallContext context(*module);
      module->Acquire();
    });
    if (app_.Documents().GetSize() > before)
      out.document = static_cast<TAcquiredDocument*>(app_.Documents().At(app_.Documents().GetSize()));
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    out.log = text.str();
    return out;
  }
  static Samples Plane(const TImageDocument& document, int16_t channel) {
    return Rows(*document.GetChannelRef(channel));
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  TAcquireApplication app_;
  std::filesystem::path log_;
  std::filesystem::path sane_ = std::filesystem::temp_directory_path() / ("sane-" + std::to_string(::getpid()));
};

TEST_F(AcquirePlugInTest, AGradientArrivesInStripsAsAnRGBDocument) {
  const Outcome out = Acquire("Gradient");
  ASSERT_FALSE(out.caught.raised) << out.caught.error;
  ASSERT_NE(out.document, nullptr);
  const TAcquiredDocument& d = *out.document;
  EXPECT_EQ(app_.commands, std::vector<CommandNumber>{kAcquireCommand});
  EXPECT_EQ(d.Mode(), kModeRGB);
  EXPECT_EQ(d.Depth(), 8);
  EXPECT_EQ(d.BoundsRef().Size(), (LongPoint{40, 24}));
  EXPECT_EQ(d.Resolution(), 72 << 16);
  EXPECT_EQ(d.GetChangeCount(), 1);
  EXPECT_EQ(d.windows, 1);
  EXPECT_TRUE(d.shown);
  EXPECT_EQ(LastAcquiredDocument(), &d);
  for (int16_t p = 0; p < 3; ++p) {
    const Samples s = Plane(d, p);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 24; ++c) {
        const int want = p == 0 ? c * 10 : p == 1 ? r * 6 : (r + c) * 3;
        ASSERT_EQ(s[size_t(r * 24 + c)], want) << p << " " << r << " " << c;
      }
  }
  // Prepare, start (which asks the space procedure), three strips and the
  // empty continue, finish.
  const int64_t space = TileGeometryFor(40, 24, 8) * 3;
  EXPECT_EQ(out.log, "4 1 space=" + std::to_string(space) + " 2 2 2 2 3 ");
  EXPECT_EQ(AcquireSpaceProcedure(), -1) << "no acquire runs";
}

TEST_F(AcquirePlugInTest, SixteenBitModesGiveGreyscaleAndRGBDocuments) {
  struct Case {
    const char* source;
    ImageMode mode;
    int16_t planes;
    int rows, columns;
  } cases[] = {{"Grey Sixteen", kModeGrayscale, 1, 6, 5}, {"Colour Sixteen", kModeRGB, 3, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Outcome out = Acquire(c.source);
    ASSERT_FALSE(out.caught.raised) << out.caught.error;
    ASSERT_NE(out.document, nullptr);
    EXPECT_EQ(out.document->Mode(), c.mode);
    EXPECT_EQ(out.document->Depth(), 16);
    EXPECT_EQ(out.document->BoundsRef().Size(), (LongPoint{c.rows, c.columns}));
    for (int16_t p = 0; p < c.planes; ++p) {
      const Samples s = Plane(*out.document, p);
      for (int r = 0; r < c.rows; ++r)
        for (int col = 0; col < c.columns; ++col) {
          const size_t at = size_t(r * c.columns + col) * 2;
          ASSERT_EQ(s[at] << 8 | s[at + 1], r * 1000 + col * 7 + p * 20000) << p << " " << r << " " << col;
        }
    }
  }
}

TEST_F(AcquirePlugInTest, TransposedRowsBecomeColumns) {
  const Outcome out = Acquire("Sideways");
  ASSERT_FALSE(out.caught.raised) << out.caught.error;
  ASSERT_NE(out.document, nullptr);
  // The module's 10 rows of 30 give a document 30 high and 10 wide.
  ASSERT_EQ(out.document->BoundsRef().Size(), (LongPoint{30, 10}));
  const Samples s = Plane(*out.document, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(s[size_t(y * 10 + x)], x * 20 + y) << y << " " << x;
}

TEST_F(AcquirePlugInTest, AModuleReadsBackWhatItWrote) {
  const Outcome out = Acquire("Read Back");
  ASSERT_FALSE(out.caught.raised) << out.caught.error;
  ASSERT_NE(out.document, nullptr);
  const Samples s = Plane(*out.document, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s[size_t(i)], 255 - i) << "the module got its ramp back at " << i;
}

TEST_F(AcquirePlugInTest, FinalizingNamesTheDocumentAndACancelEndsSilently) {
  const Outcome named = Acquire("Finalize");
  ASSERT_FALSE(named.caught.raised) << named.caught.error;
  ASSERT_NE(named.document, nullptr);
  CountedString title;
  named.document->GetName(title);
  EXPECT_EQ(title, "Scanned Page");
  EXPECT_EQ(named.document->GetChangeCount(), 0) << "the module left it clean";
  EXPECT_FALSE(AcquiringDocument());
  EXPECT_EQ(named.log, "4 1 2 2 2 3 5 ");

  // A cancel at the first continue: finish and finalize still run, no
  // document stays and nothing is shown or raised.
  const Outcome cancelled = Acquire("Cancelled");
  EXPECT_FALSE(cancelled.caught.raised) << cancelled.caught.error;
  EXPECT_EQ(cancelled.document, nullptr);
  EXPECT_EQ(LastAcquiredDocument(), nullptr);
  EXPECT_TRUE(app_.errors.empty());
  EXPECT_EQ(cancelled.log, "4 1 2 3 5 ");
}

TEST_F(AcquirePlugInTest, AnOldModuleIsNotPreparedAndItsBlocksAreFreed) {
  // Each strip is a global block the host frees (the leak checker of the
  // test build finds one that is not).
  const Outcome out = Acquire("Old Interface");
  ASSERT_FALSE(out.caught.raised) << out.caught.error;
  ASSERT_NE(out.document, nullptr);
  EXPECT_EQ(out.log, "1 2 2 2 3 ");
  const Samples s = Plane(*out.document, 0);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 6; ++c) ASSERT_EQ(s[size_t(r * 6 + c)], r * 20 + c);
}

TEST_F(AcquirePlugInTest, RefusedRequestsLeaveNoDocumentAndStillFinish) {
  struct Case {
    const char* source;
    const char* log;
  } cases[] = {
      {"Inks", "4 1 3 "},           // CMYK is not acquired
      {"Many Planes", "4 1 2 3 "},  // a last plane past 25
      {"Overhang", "4 1 2 3 "},     // a strip below the image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Outcome out = Acquire(c.source);
    EXPECT_TRUE(out.caught.raised);
    EXPECT_EQ(out.caught.error, kAcquireHostError);
    EXPECT_EQ(out.document, nullptr);
    EXPECT_EQ(LastAcquiredDocument(), nullptr);
    EXPECT_EQ(out.log, c.log);
  }
}

TEST_F(AcquirePlugInTest, SingleCallScannersInvertGreyAndKeepBits) {
  const Outcome grey = Acquire("Grey Scanner");
  ASSERT_FALSE(grey.caught.raised) << grey.caught.error;
  ASSERT_NE(grey.document, nullptr);
  EXPECT_EQ(grey.document->Mode(), kModeGrayscale);
  EXPECT_EQ(grey.document->BoundsRef().Size(), (LongPoint{12, 20}));
  EXPECT_EQ(grey.document->Resolution(), 150 << 16);
  EXPECT_TRUE(grey.document->shown);
  const Samples g = Plane(*grey.document, 0);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 20; ++c) ASSERT_EQ(g[size_t(r * 20 + c)], 255 - (r * 10 + c)) << r << " " << c;

  const Outcome bits = Acquire("Line Art Scanner");
  ASSERT_FALSE(bits.caught.raised) << bits.caught.error;
  ASSERT_NE(bits.document, nullptr);
  EXPECT_EQ(bits.document->Mode(), kModeBitmap);
  EXPECT_EQ(bits.document->Depth(), 1);
  EXPECT_EQ(bits.document->Resolution(), 72 << 16);
  const TTiledPlane& plane = *bits.document->GetChannelRef(0);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 13; ++c) ASSERT_EQ(plane.GetPixel(r, c) != 0, (r + c) % 3 == 0) << r << " " << c;

  // Bounds that do not start at the top, and a grey pixel size other than 8.
  for (const char* refused : {"Shifted Scanner", "Deep Scanner"}) {
    SCOPED_TRACE(refused);
    const Outcome out = Acquire(refused);
    EXPECT_TRUE(out.caught.raised);
    EXPECT_EQ(out.caught.error, kAcquireHostError);
    EXPECT_EQ(out.document, nullptr);
  }
}

TEST_F(AcquirePlugInTest, TheScannerModuleReadsTheDesktopsScanners) {
  // SANE's test backend as the only scanner: 40 x 30 mm at 25.4 dots per
  // inch, in the mode and picture of each case.
  struct Case {
    const char* settings;
    ImageMode mode;
    int16_t depth;
    uint8_t value;
  } cases[] = {
      {"mode Gray\ndepth 8\ntest-picture \"Solid black\"\n", kModeGrayscale, 8, 0},
      {"mode Color\ndepth 8\nthree-pass true\ntest-picture \"Solid white\"\n", kModeRGB, 8, 255},
      {"mode Color\ndepth 16\ntest-picture \"Solid white\"\n", kModeRGB, 16, 255},
      {"mode Gray\ndepth 1\ntest-picture \"Solid black\"\n", kModeGrayscale, 8, 0},
  };
  KeepSaneLoaded();
  std::filesystem::create_directories(sane_);
  setenv("SANE_CONFIG_DIR", sane_.c_str(), 1);
  std::ofstream(sane_ / "dll.conf") << "test\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    std::ofstream(sane_ / "test.conf") << "number_of_devices 1\nresolution 25.4\ntl_x 0\ntl_y 0\nbr_x 40\nbr_y 30\n"
                                       << c.settings;
    const Outcome out = Acquire("Scanner or Camera");
    ASSERT_FALSE(out.caught.raised) << out.caught.error;
    ASSERT_NE(out.document, nullptr);
    EXPECT_EQ(out.document->Mode(), c.mode);
    EXPECT_EQ(out.document->Depth(), c.depth);
    EXPECT_EQ(out.document->BoundsRef().Size(), (LongPoint{29, 39}));
    EXPECT_EQ(out.document->Resolution(), int32_t(25.4 * 65536 + 0.5));
    for (int16_t p = 0; p < ModeColorChannels(c.mode); ++p) {
      const Samples s = Plane(*out.document, p);
      EXPECT_EQ(std::count(s.begin(), s.end(), c.value), std::ptrdiff_t(s.size())) << "channel " << p;
    }
  }
  // Without a device the module says so.
  std::ofstream(sane_ / "dll.conf") << "\n";
  const Outcome none = Acquire("Scanner or Camera");
  EXPECT_TRUE(none.caught.raised);
  EXPECT_EQ(none.caught.error, -30001);
  EXPECT_EQ(none.document, nullptr);
}

// A module that faults in any of its calls, or stops calling back, ends
// the acquire there: no document stays, the alert names the module, and it
// is not called again.
TEST_F(AcquirePlugInTest, AModuleThatCrashesOrHangsEndsTheAcquireAndStaysOff) {
  std::filesystem::remove(folder_.HostPath("AcquireSource.8BA"));
  std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/test-plugins/FaultyAcquire.8BA",
                             folder_.HostPath("FaultyAcquire.8BA"));
  KeepModuleLoaded(folder_.HostPath("FaultyAcquire.8BA"));
  const auto limit = ModuleHangLimit();
  SetModuleHangLimit(std::chrono::milliseconds(300));
  for (const char* plan : {"4 segv", "1 segv", "2 segv", "3 segv", "1 fpe", "2 hang"}) {
    SCOPED_TRACE(plan);
    list_ = folder_.Discover();
    const int16_t error = std::string(plan).ends_with("hang") ? kModuleHungError : kModuleCrashedError;
    setenv("LUMI_FAULT", plan, 1);
    SetFailureContextText("");
    const int32_t documents = app_.Documents().GetSize();
    const Outcome out = Acquire("Gradient");
    unsetenv("LUMI_FAULT");
    EXPECT_TRUE(out.caught.raised);
    EXPECT_EQ(out.caught.error, error);
    EXPECT_EQ(app_.Documents().GetSize(), documents) << "no document stays";
    EXPECT_EQ(FailureContextText(), "Gradient");
    const Outcome again = Acquire("Gradient");
    EXPECT_EQ(again.caught.error, error);
    EXPECT_EQ(again.log, "") << "not called again";
  }
  SetModuleHangLimit(limit);
}

}  // namespace
