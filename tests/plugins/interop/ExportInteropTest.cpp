// The Netpbm export module run through the host on a photo and on layers:
// Netpbm's own tools read back the files it writes, sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "imagedata/document/ImageDocument.h"
#include "plugins/export/ExportPlugIn.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/plugins/PlugInTestSupport.h"

namespace {

// A file that can't be opened gives an empty string, not a failure, so the checks on the contents
// have to catch it.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The samples after a PNM header of three lines or a PAM header.
std::string Raster(const std::string& bytes) {
  // The 7 is the length of "ENDHDR\n", so the samples start right after that line.
  if (bytes.rfind("P7", 0) == 0) return bytes.substr(bytes.find("ENDHDR\n") + 7);
  size_t end = 0;
  // Each pass moves `end` just past the next newline: "P6\n71 53\n255\n" gives 3, 9 and then 13,
  // the first sample.
  for (int lines = 0; lines < 3; ++lines) end = bytes.find('\n', end) + 1;
  return bytes.substr(end);
}

class ExportInteropTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // A skip leaves here before `output_` is set, yet TearDown still runs.
    for (const char* tool : {"/usr/bin/ppmtoppm", "/usr/bin/pamtopam"})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << "Netpbm is missing (see devtools/packages.txt)";
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    InstallExportKind();
    folder_.CopyModule("NetpbmExport");
    folder_.CopyModule("NetpbmExportComposite");
    list_ = folder_.Discover();
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/lumi-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    output_ = pattern;
    setenv("LUMI_EXPORT_FOLDER", output_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMI_EXPORT_FOLDER");
    // `output_` stays empty when SetUp stopped early, and then there is no folder to remove.
    if (!output_.empty()) std::filesystem::remove_all(output_);
    list_.reset();
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }
  // The ASSERT returns from this helper only; the calling test goes on.
  void Export(TImageDocument* document, const char* moduleName) {
    auto* module = dynamic_cast<TExportModule*>(ModuleNamed(*list_, moduleName));
    ASSERT_NE(module, nullptr);
    TExportCommand command;
    command.InitExport(ViewOf(document), module);
    EXPECT_FALSE(CatchAnyFailure([&] { command.DoIt(); }).raised);
  }
  // The file as the Netpbm tool reads and writes it again.
  std::string ThroughNetpbm(const char* tool, const std::string& name) const {
    // The shell empties the output file before the tool reads, so it needs a name other than the
    // input's.
    const std::filesystem::path in = output_ / name, out = output_ / ("peer-" + name);
    const std::string command = std::string(tool) + " < '" + in.string() + "' > '" + out.string() + "'";
    // EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadAll(out);
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  std::filesystem::path output_;
};

TEST_F(ExportInteropTest, NetpbmReadsThePhotoTheModuleWrote) {
  TImageDocument* document = Document(53, 71, false);
  document->SetName(CountedString("Sunset.kqd"));
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  Samples channels[3];
  // Each plane gets its own number (70, 71, 72), so that swapped channels would show.
  for (int16_t c = 0; c < 3; ++c) channels[c] = FillNoise(*planes[c], 70 + uint32_t(c));
  Export(document, "Netpbm Test");
  const std::string peer = ThroughNetpbm("/usr/bin/ppmtoppm", "Sunset.ppm");
  // PNM puts the width first: 53 rows of 71 columns read "71 53".
  ASSERT_EQ(peer.rfind("P6\n71 53\n255\n", 0), 0u) << peer.substr(0, 20);
  const std::string samples = Raster(peer);
  // 11289 bytes; checked first so that the loop can't index past the end.
  ASSERT_EQ(samples.size(), 53u * 71u * 3u);
  // Pixel 72 is row 1, column 1, and its samples are bytes 216 to 218.
  for (size_t i = 0; i < 53u * 71u; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(uint8_t(samples[i * 3 + size_t(c)]), channels[c][i]) << i;
}

TEST_F(ExportInteropTest, NetpbmReadsTheCompositeWithItsTransparency) {
  TImageDocument* document = Layers({-1}, 33);
  document->SetName(CountedString("Layers"));
  Export(document, "Netpbm Composite Test");
  const std::string ours = ReadAll(output_ / "Layers.pam");
  const std::string peer = ThroughNetpbm("/usr/bin/pamtopam", "Layers.pam");
  EXPECT_NE(peer.find("DEPTH 4"), std::string::npos);
  EXPECT_NE(peer.find("TUPLTYPE RGB_ALPHA"), std::string::npos);
  // Only the rasters are compared, as the tool may word the header differently.
  EXPECT_EQ(Raster(peer), Raster(ours));
  // 4356 bytes; without this, two empty rasters would pass as equal.
  EXPECT_EQ(Raster(peer).size(), 33u * 33u * 4u);
}

}  // namespace
