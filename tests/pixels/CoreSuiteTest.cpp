/*
 * Drives the engine's core, colour management, maths and noise routines mostly through their
 * callable slots, the way other code reaches them. Pixel routines start once for the suite, and
 * the tests swap lambdas into the fixture's services to play the host, count polls or raise
 * failures. Raised failures are caught and compared by code. The INI path, random seed and
 * replaced routine cell outlive a test, so whoever changes one puts it back.
 */
#include "pixels/CoreSuite.h"

#include <gtest/gtest.h>

#include <string>

#include "pixels/ArithmeticTables.h"
#include "pixels/MathRoutines.h"
#include "pixels/NoiseBuffer.h"
#include "tests/pixels/PixelTestSupport.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/GeometryBezier.h"
#include "toolbox/IniFile.h"
#include "toolbox/PortUtilities.h"

namespace {

class CoreSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
  ScopedPixelServices services_;
};

// Both parameters are arrays of five: four characters and the terminator, so a literal of any
// other length fails to compile.
bool Query(const char (&signature)[5], const char (&key)[5], PropertyValue* answer) {
  return core::QueryEngineProperty::Call(FourCC(signature), FourCC(key), answer);
}

TEST_F(CoreSuite, SuitePropertyAnswersDescriptorOrNothing) {
  PropertyValue answer = 0;
  ASSERT_TRUE(Query("8BXM", "rast", &answer));
  const auto* descriptor = reinterpret_cast<const SuiteDescriptor*>(answer);
  EXPECT_EQ(descriptor->code, FourCC("rast"));
  EXPECT_EQ(descriptor->version, 2);
  EXPECT_EQ(descriptor->slotCount, 4);

  // The odd value shows that a refused query leaves the caller's variable untouched.
  answer = 12345;
  EXPECT_FALSE(Query("8BXM", "xxxx", &answer));
  EXPECT_EQ(answer, 12345);
  EXPECT_FALSE(Query("abcd", "memo", &answer));
  EXPECT_EQ(answer, 12345);
}

TEST_F(CoreSuite, EnginePropertiesAnswerTablesAndAlignment) {
  PropertyValue answer = 0;
  ASSERT_TRUE(Query("8RUZ", "mul1", &answer));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(answer), PixelTables().mul1);
  ASSERT_TRUE(Query("8RUZ", "mul2", &answer));
  EXPECT_EQ(reinterpret_cast<uint16_t*>(answer), PixelTables().mul2);
  ASSERT_TRUE(Query("8RUZ", "div1", &answer));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(answer), PixelTables().div1);
  ASSERT_TRUE(Query("8RUZ", "mema", &answer));
  EXPECT_EQ(answer, 4);
}

TEST_F(CoreSuite, IniSwitchesAnswerCompressionAndTags) {
  PropertyValue answer = -1;
  ASSERT_TRUE(Query("8RUZ", "vmcp", &answer));  // no INI entry
  EXPECT_EQ(answer, 1);
  ASSERT_TRUE(Query("8RUZ", "tRGB", &answer));
  EXPECT_EQ(answer, 0);

  // The INI path is shared state, so it is put back before the checks. The first answer is copied
  // because the second query reuses the variable. The two switches differ: 7 turns compression
  // into 0, while the tag value 3 comes through as it is.
  TempDrive drive('T');
  const std::string savedPath = IniFilePath();
  SetIniFilePath(drive.Path("Lumicraft.ini"));
  PutIniInt("DisableVMCompression", 7);
  PutIniInt("DisableRGBTags", 3);
  const bool compression = Query("8RUZ", "vmcp", &answer);
  const PropertyValue compressionAnswer = answer;
  const bool tags = Query("8RUZ", "tRGB", &answer);
  SetIniFilePath(savedPath);
  EXPECT_TRUE(compression && tags);
  EXPECT_EQ(compressionAnswer, 0);
  EXPECT_EQ(answer, 3);
}

TEST_F(CoreSuite, OtherPropertiesGoToTheHostWhenItIsThere) {
  int asked = 0;
  // Echoes the key, so an answer equal to the key proves that the host gave it.
  services_->queryHostProperty = [&](uint32_t, uint32_t key, PropertyValue* answer) {
    ++asked;
    *answer = key;
    return true;
  };
  PropertyValue answer = 0;
  EXPECT_TRUE(Query("8RUZ", "dmid", &answer));
  EXPECT_EQ(answer, PropertyValue(FourCC("dmid")));
  EXPECT_TRUE(Query("8RUZ", "vmcp", &answer));  // the INI switch is the engine's own
  EXPECT_EQ(asked, 1);
}

TEST_F(CoreSuite, ModeFlagStaysClearWhileSwitchingIsDisabled) {
  EXPECT_EQ(core::SetModeFlag::Call(1), 0);
  EXPECT_EQ(core::GetModeFlag::Call(), 0);
}

TEST_F(CoreSuite, CheckCancelOutsideLongOperationDoesNotPoll) {
  int polls = 0;
  services_->isLongOperationOpen = [] { return false; };
  services_->pollEventsAndCheckCancel = [&](bool) { ++polls; };
  EXPECT_EQ(core::CheckCancel::Call(), 0);
  core::PollLongOperation::Call();
  EXPECT_EQ(polls, 0);
}

TEST_F(CoreSuite, CheckCancelAnswersTheCodeRaisedWhilePolling) {
  services_->isLongOperationOpen = [] { return true; };
  struct Case {
    bool raises;
    ErrorCode raised, expected;
  };
  // No raise gives 0, a raise with code 0 still counts as a cancel, and -108 is passed on
  // unchanged.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0, kUserCancelled}, Case{true, -108, -108}}) {
    std::vector<bool> allowed;
    services_->pollEventsAndCheckCancel = [&](bool allowCancel) {
      allowed.push_back(allowCancel);
      if (c.raises) RaiseFailure(c.raised, 0);
    };
    ErrorCode answer = 1;
    EXPECT_FALSE(CatchAnyFailure([&] { answer = core::CheckCancel::Call(); }).raised);
    EXPECT_EQ(answer, c.expected);
    // Exactly one poll, with cancel allowed. This has to be checked before the next call, which
    // polls again into the same vector.
    EXPECT_EQ(allowed, std::vector<bool>{true});

    // Slot 10 raises what slot 11 reports.
    CaughtFailure caught = CatchAnyFailure([] { core::CheckCancelAndRaise::Call(); });
    EXPECT_EQ(caught.raised, c.expected != 0);
    EXPECT_EQ(caught.error, c.expected);
  }
  // The plain poll does not allow cancel.
  std::vector<bool> allowed;
  // Replaces the loop's lambda, which refers to a vector and a case that no longer exist.
  services_->pollEventsAndCheckCancel = [&](bool allowCancel) { allowed.push_back(allowCancel); };
  core::PollLongOperation::Call();
  EXPECT_EQ(allowed, std::vector<bool>{false});
}

bool PollingDisabled() { return false; }

TEST_F(CoreSuite, NothingIsRaisedWhilePollingIsDisabled) {
  const RoutineCell saved = core::IsPollingEnabled::Cell();
  core::IsPollingEnabled::Install(&PollingDisabled);
  services_->isLongOperationOpen = [] { return true; };
  services_->pollEventsAndCheckCancel = [](bool) { RaiseFailure(0, 0); };
  // Had the first call raised, the second would never run, so one clear flag covers both.
  const CaughtFailure caught = CatchAnyFailure([] {
    core::RaiseRoutineFailure::Call(-108);
    core::CheckCancelAndRaise::Call();
  });
  // Restored before the last check, which needs polling enabled for -108 to be raised.
  core::IsPollingEnabled::Cell() = saved;
  EXPECT_FALSE(caught.raised);
  EXPECT_FAILURE(-108, core::RaiseRoutineFailure::Call(-108));
}

TEST_F(CoreSuite, FatalVMFailureChoosesItsAlertByKind) {
  std::vector<std::pair<ErrorCode, int16_t>> reports;
  services_->reportVMFailure = [&](ErrorCode error, int16_t alert) { reports.push_back({error, alert}); };
  // The second argument picks the alert: 1 gives 3002 and 0 gives 0, while the error passes
  // through.
  core::ReportFatalVMFailure::Call(-34, 1);
  core::ReportFatalVMFailure::Call(-36, 0);
  EXPECT_EQ(reports, (std::vector<std::pair<ErrorCode, int16_t>>{{-34, 3002}, {-36, 0}}));
}

TEST_F(CoreSuite, ColorManagementPlaceholderKeepsItsFlag) {
  EXPECT_FALSE(cms::Reserved0::Call());
  EXPECT_FALSE(cms::Reserved7::Call());
  // Any nonzero value such as 9 reads back as true; the later 0 leaves the flag clear again.
  cms::SetColorManagementFlag::Call(9);
  EXPECT_TRUE(cms::GetColorManagementFlag::Call());
  cms::SetColorManagementFlag::Call(0);
  EXPECT_FALSE(cms::GetColorManagementFlag::Call());
}

TEST_F(CoreSuite, StartUpHandsTheToolboxItsMathsRoutines) {
  // Positions are fixed point with 1 << 30 as one, so 1 << 29 is halfway: 150 between 100 and 200.
  EXPECT_EQ(BezierRoutines().interpolate(100, 200, 1 << 29), 150);
  EXPECT_EQ(BezierRoutines().findExtremum(1000, 0, -1000), 1 << 29);
  const int32_t saved = RandomSeed();
  SetRandomSeed(1);
  EXPECT_EQ(NextRandomNumber(), 16807);
  // The second draw is 16807 squared, still below the modulus 2147483647.
  EXPECT_EQ(CallRandom(), 282475249);
  SetRandomSeed(saved);
}

// Park-Miller written out independently of the engine.
int32_t NextRandom(int64_t& seed) {
  // The seed is 64 bits wide because the product can far exceed 32 bits before the remainder is
  // taken.
  seed = seed * 16807 % 2147483647;
  return int32_t(seed);
}

TEST_F(CoreSuite, NoiseBufferIsThereFromStartUp) {
  const NoiseBufferState& noise = CurrentNoiseBuffer();
  ASSERT_NE(noise.base, nullptr);
  EXPECT_EQ(noise.end - noise.base, 12281);
  EXPECT_EQ(noise.limit - noise.base, 16384);
  // Two draws from seed 4 are thrown away; each byte is then bits 8 to 15 of the next draw.
  int64_t seed = 4;
  NextRandom(seed);
  NextRandom(seed);
  for (int i = 0; i < 16384; ++i) ASSERT_EQ(noise.base[i], uint8_t(NextRandom(seed) >> 8)) << i;
}

TEST_F(CoreSuite, NoiseRowsOfAnyWidthStayInsideTheBuffer) {
  // Rewinds the read position, so the expected offset can start at 0.
  InstallNoiseBuffer();
  const NoiseBufferState& noise = CurrentNoiseBuffer();
  const uint8_t* base = noise.base;

  // Short rows read exactly as they always have: straight on, and back by
  // the wrap length once a row has passed the end.
  std::vector<uint8_t> row(4000);
  size_t offset = 0;
  for (int r = 0; r < 12; ++r) {
    CopyNoise(row.data(), int32_t(row.size()));
    EXPECT_TRUE(std::equal(row.begin(), row.end(), base + offset)) << r;
    offset += row.size();
    // Rows start at 4000, 8000 and 12000, then 16000 wraps to 3719. A start is at most 12281, so
    // 4000 bytes end by 16281, inside the 16384.
    if (offset > 12281) offset -= 12281;
    EndNoiseRow();
  }

  // A row far longer than the buffer wraps inside the row.
  InstallNoiseBuffer();
  std::vector<uint8_t> wide(40000);
  CopyNoise(wide.data(), int32_t(wide.size()));
  EXPECT_TRUE(std::equal(wide.begin(), wide.begin() + 16384, base));
  // After 16384 bytes the read steps back by 12281 to offset 4103, and the next 12281 bytes reach
  // the limit again.
  EXPECT_TRUE(std::equal(wide.begin() + 16384, wide.begin() + 16384 + 12281, base + 4103));
  // Within a row the position may lie past the end mark, up to the limit; finishing the row brings
  // it back.
  EXPECT_GE(noise.current, noise.base);
  EXPECT_LE(noise.current, noise.limit);
  EndNoiseRow();
  EXPECT_LE(noise.current, noise.end);
}

}  // namespace
