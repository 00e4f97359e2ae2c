// Extension modules: started in the list's order with the engine's suites
// (which they call), a start that fails shows its alert and is not stopped,
// the others stop in the opposite order; afterwards the noise table is
// made and the memory alignment raised to what the property query answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "imagedata/MemoryAlignment.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/PixelServices.h"
#include "plugins/extensions/ExtensionModule.h"
#include "plugins/host/HostPropertyQuery.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInKinds.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/plugins/modules/ModuleInterface.h"

namespace {

// The extensions report their starts and stops through the host property query, which this fixture
// replaces. log_ therefore holds the order in which they really ran.
class ExtensionTest : public PlugInFolderTest {
 protected:
  void SetUp() override {
    PlugInFolderTest::SetUp();
    InstallExtensionKind();
    SetUpPlugInSuites();
    // Takes three kinds of query: the modules' log entries, the alignment when a test supplies
    // one, and the rest, which go on to the real query. It captures the fixture, so TearDown must
    // remove it.
    PixelServices().queryHostProperty = [this](uint32_t signature, uint32_t key, PropertyValue* value) {
      if (signature == module::kExtensionLogSignature) {
        log_.emplace_back(key, *value);
        return true;
      }
      // An alignment_ of 0 means that the test has no answer of its own, and the query falls
      // through to the host's.
      if (signature == FourCC("8RUZ") && key == FourCC("mema") && alignment_ != 0) {
        *value = alignment_;
        return true;
      }
      return QueryHostProperty(signature, key, value);
    };
    // The recorded alerts are shared between tests, so the ones left by earlier tests are dropped.
    RecordedFailureAlerts().clear();
  }
  void TearDown() override {
    // The order matters: stopping calls into modules that list_ owns, and they log through the
    // hook. So the modules stop first, then the list goes and the hook last.
    StopAllExtensions();
    list_.reset();
    PixelServices().queryHostProperty = nullptr;
    SetPlugInModuleFactory(FourCC("8BXM"), nullptr);
    ResetMemoryAlignment();
  }

  // Started as at start-up, inside the program's frames.
  static void StartAll(const PlugInList& list) {
    EXPECT_FALSE(CatchAnyFailure([&] { StartAllExtensions(list); }).raised);
  }

  std::unique_ptr<PlugInList> list_;
  std::vector<std::pair<uint32_t, intptr_t>> log_;
  PropertyValue alignment_ = 0;
};

TEST_F(ExtensionTest, ExtensionsStartInListOrderAndStopInReverse) {
  std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/test-plugins/ExtensionSet.8BX",
                             folder_.HostPath("ExtensionSet.8BX"));
  list_ = folder_.Discover();
  const PlugInList& list = *list_;
  EXPECT_EQ(ModuleNames(list), (std::vector<std::string>{"Alpha", "Beta", "Failing"}));
  StartAll(list);
  using Entry = std::pair<uint32_t, intptr_t>;
  // The third entry is from the failing module: it was called and logged itself before it refused,
  // yet no stop entry for it appears below.
  const Entry started[] = {{module::kStartedKey, 1}, {module::kStartedKey, 2}, {module::kStartedKey, 3}};
  EXPECT_EQ(log_, std::vector<Entry>(std::begin(started), std::end(started)));

  // The failing one: its alert names it, it is unloaded and not started.
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  const RecordedAlert& alert = RecordedFailureAlerts()[0];
  EXPECT_EQ(alert.error, kMemFullErr);
  EXPECT_EQ(alert.params[2], "start the extension module");
  EXPECT_EQ(alert.params[3], "Failing");
  EXPECT_FALSE(ModuleNamed(list, "Failing")->IsLoaded());
  ExtensionModule* first = FirstStartedExtension();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, ModuleNamed(list, "Beta")) << "the last started first";
  // The chain runs from the newest to the oldest, Beta then Alpha, so walking it from its head
  // gives the reverse order for stopping.
  EXPECT_EQ(first->NextStarted(), ModuleNamed(list, "Alpha"));
  EXPECT_EQ(first->NextStarted()->NextStarted(), nullptr);
  EXPECT_TRUE(first->IsLoaded()) << "from start to stop";
  EXPECT_EQ(first->UseCount(), 1);

  // Emptied so that the comparison below sees only what the stops add.
  log_.clear();
  StopAllExtensions();
  const Entry stopped[] = {{module::kStoppedKey, 2}, {module::kStoppedKey, 1}};
  EXPECT_EQ(log_, std::vector<Entry>(std::begin(stopped), std::end(stopped)));
  EXPECT_EQ(FirstStartedExtension(), nullptr);
  EXPECT_FALSE(ModuleNamed(list, "Alpha")->IsLoaded());
  // All three modules live in one file, so it closes only when the last of them has been unloaded.
  EXPECT_EQ(ModuleNamed(list, "Alpha")->File()->OpenCount(), 0) << "the module file is closed";
  EXPECT_EQ(RecordedFailureAlerts().size(), 1u);
}

TEST_F(ExtensionTest, TheSuitesRecordNamesFiveEngineSuites) {
  EXPECT_EQ(kExtensionSuitesLayout.size, 88);
  EXPECT_TRUE(kExtensionSuitesLayout.Consistent32());
  std::array<uint8_t, kExtensionSuitesLayout.size> record{};
  WriteExtensionSuitesRecord(record.data());
  RecordView r(kExtensionSuitesLayout, record.data());
  EXPECT_EQ(r.Get(1), 5);
  const std::pair<const char*, int> suites[] = {{"core", 14}, {"prss", 5}, {"vide", 16}, {"memo", 46}, {"disp", 44}};
  // The suites take four fields each from field 2 on: code, a 1, a number and an address. The
  // second suite thus has fields 6 to 9, and the fifth ends at field 21.
  for (size_t i = 0; i < 5; ++i) {
    const char code[5] = {suites[i].first[0], suites[i].first[1], suites[i].first[2], suites[i].first[3], 0};
    EXPECT_EQ(uint32_t(r.Get(2 + 4 * i)), FourCC(code));
    EXPECT_EQ(r.Get(3 + 4 * i), 1);
    EXPECT_EQ(r.Get(4 + 4 * i), suites[i].second);
    // The address is that of the suite's first cell, not of its descriptor.
    EXPECT_EQ(r.Address(5 + 4 * i), uintptr_t(FindSuiteDescriptor(FourCC(code))->firstCell));
  }
}

TEST_F(ExtensionTest, WithoutExtensionsTheNoiseTableAndTheAlignmentStillComeAfter) {
  const PlugInList none;
  // 24 drops to 16, the power of two below it, and 1000 ends at 256. Answers that are too small or
  // negative leave 4.
  const std::pair<PropertyValue, int32_t> cases[] = {{24, 16}, {1000, 256}, {2, 4}, {-8, 4}};
  for (auto [answer, wanted] : cases) {
    // The alignment is only ever raised by a start, so without this the 256 of one case would
    // still stand in the next.
    ResetMemoryAlignment();
    alignment_ = answer;
    StartAll(none);
    EXPECT_EQ(MemoryAlignment(), wanted) << answer;
  }
  EXPECT_NE(CurrentNoiseBuffer().base, nullptr);
  EXPECT_EQ(CurrentNoiseBuffer().wrapLength, kNoiseWrapLength);
}

}  // namespace
