// The records shared with modules laid out for this machine, the host record
// as set up for a run, and the host procedure's selectors that need no
// document.
#include <gtest/gtest.h>

#include <array>

#include "color/MonitorCalibration.h"
#include "framework/prefs/GeneralPreferences.h"
#include "pixels/PixelServices.h"
#include "platform/comdlg/CommonDialog.h"
#include "plugins/host/HostProcedure.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/PixelMapRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StandardFileDialog.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/BuiltResources.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/EngineServices.h"
#include "toolbox/IniFile.h"
#include "toolbox/Memory.h"

namespace {

// Reads the offsets stored with the fields themselves, in field order. As whole vectors they are
// compared and printed in one go when a check fails.
template <size_t N>
std::vector<uint16_t> Offsets32(const RecordLayout<N>& layout) {
  std::vector<uint16_t> out;
  for (const RecordField& field : layout.fields) out.push_back(field.offset32);
  return out;
}
// Reads the layout's own offsets array, the one that holds for this machine, where Offsets32 reads
// the fields.
template <size_t N>
std::vector<uint16_t> Offsets64(const RecordLayout<N>& layout) {
  return {layout.offsets.begin(), layout.offsets.end()};
}

TEST(RecordLayoutTest, EveryRecordWidensTheOffsetsItIsDocumentedWith) {
  struct Case {
    const char* record;
    // Two pairs to compare: actual must equal documented, and widened must equal wanted. The
    // layout supplies actual and widened, the table below the other two.
    std::vector<uint16_t> documented, actual, widened, wanted;
    bool consistent;
    uint16_t size, wantedSize;
  };
  // The parameter called widened is the expected list and lands in the field wanted, while the
  // field widened is filled from the layout. Swapping them would still compile, but a failure
  // would then name the wrong side as expected.
  auto make = [](const char* name, const auto& layout, std::vector<uint16_t> documented, std::vector<uint16_t> widened,
                 uint16_t size) {
    return Case{name,        documented, Offsets32(layout), Offsets64(layout), widened, layout.Consistent32(),
                layout.size, size};
  };
  // An offset moves when a field before it grows to 8 bytes or when an 8-byte field needs
  // alignment. In the suite the two 2-byte fields stay at 0 and 2, and the first address goes from
  // 4 to 8. In the query the last field moves from 12 to 16 and ends at 20, which rounds up to a
  // size of 24.
  const Case cases[] = {
      make("host record", kHostRecordLayout, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48},
           {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}, 104),
      make("suite", kHostSuiteLayout, {0, 2, 4, 8, 12, 16, 20, 24, 28}, {0, 2, 8, 16, 24, 32, 40, 48, 56}, 64),
      make("host procedure parameters", kHostParameterLayout, {0, 4}, {0, 8}, 16),
      make("display request (selector 10)", kDisplayRequestLayout, {0, 4, 8, 12, 16, 20, 24, 28},
           {0, 8, 12, 16, 20, 24, 28, 32}, 40),
      make("display request (selector 19)", kDisplayRequestRectFirstLayout, {0, 4, 8, 12, 16, 20, 24, 28},
           {0, 4, 8, 12, 16, 20, 24, 32}, 40),
      make("file reply", kFileReplyLayout, {0, 4, 8, 12, 16, 17}, {0, 4, 8, 12, 16, 17}, 276),
      make("nudge point", kNudgePointLayout, {0, 4}, {0, 4}, 8),
      make("1-D sampling", kSampling1DLayout, {0, 4, 8, 12, 14, 16, 20, 24, 28, 32, 34, 36},
           {0, 8, 16, 24, 26, 28, 32, 36, 40, 44, 46, 48}, 56),
      make("2-D sampling", kSampling2DLayout, {0, 4, 8, 12, 14, 16, 20, 24, 28, 32, 34, 36, 38, 40},
           {0, 8, 16, 24, 26, 28, 32, 36, 40, 44, 46, 48, 50, 52}, 56),
      make("query", kQueryRecordLayout, {0, 4, 8, 12}, {0, 4, 8, 16}, 24),
      make("sample", kSampleRecordLayout, {0, 2, 4, 8, 9, 10, 13}, {0, 2, 4, 8, 9, 10, 13}, 16),
      make("pixel map", kPixelMapLayout, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52},
           {0, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 68}, 72),
      make("mask description", kMaskDescriptionLayout, {0, 4, 8, 12, 16}, {0, 8, 16, 20, 24}, 32),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(c.actual, c.documented);
    EXPECT_TRUE(c.consistent) << "the 32-bit offsets follow from the field kinds";
    EXPECT_EQ(c.widened, c.wanted);
    EXPECT_EQ(c.size, c.wantedSize);
  }
}

// The INI path and the engine hooks are shared by the whole process, so the fixture points the
// path at a temporary drive and undoes both after each test.
class HostRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.Loaded());
    savedIni_ = IniFilePath();
    SetIniFilePath(drive_.Path("host.ini"));
    SetUpPlugInSuites();
  }
  void TearDown() override {
    SetIniFilePath(savedIni_);
    // Tests install these hooks themselves. They are cleared even for tests that set none, so that
    // no answer carries over into the next test.
    GetEngineServiceHooks().getProperty = nullptr;
    PixelServices().queryHostProperty = nullptr;
  }
  // One selector with a parameter record of a value and word 1.
  static std::array<intptr_t, 2> Call(int16_t selector, intptr_t value, intptr_t word1 = 0) {
    // The procedure answers by writing over the words it was given, so both are returned: most
    // selectors here answer in word 0, selector 18 in word 1.
    std::array<intptr_t, 2> parameters{value, word1};
    HostProcedure(selector, parameters.data());
    return parameters;
  }

  BuiltResources resources_;
  // Members are destroyed after TearDown, so the drive still exists when the old INI path is put
  // back.
  TempDrive drive_{'H'};
  std::string savedIni_;
};

TEST_F(HostRecordTest, SetUpFillsTheWordsAndTheSwitchTurnsTheProcedureOff) {
  PlugInHostRecord record;
  // Both start at 1, so a write that did not happen would show in the comparisons with the
  // services' own values.
  uintptr_t abort = 1, progress = 1;
  // The result tells whether the host procedure is switched off, so false means that it is
  // available.
  EXPECT_FALSE(SetUpHostRecord(kFilterHostError, record, &abort, &progress, true));
  EXPECT_EQ(HostErrorCode(), kFilterHostError);
  EXPECT_EQ(record.Signature(), FourCC("8RUZ"));
  EXPECT_EQ(record.Word(kHostProcedureWord), AddressOf(&HostProcedure));
  EXPECT_EQ(record.Word(kHandleSuiteWord), HandleSuite().Address());
  EXPECT_EQ(record.Word(kBufferSuiteWord), BufferSuite().Address());
  EXPECT_EQ(record.Word(kPseudoResourceSuiteWord), PseudoResourceSuite().Address());
  EXPECT_EQ(record.Word(kPropertySuiteWord), PropertySuite().Address());
  EXPECT_EQ(record.Word(kImageServicesSuiteWord), ImageServicesSuite().Address());
  EXPECT_EQ(record.Word(kDisplayPixelsWord), AddressOf(&DisplayModulePixels));
  EXPECT_EQ(record.Word(kReservedWord8), 0u);
  EXPECT_EQ(record.Word(kReservedWord9), 0u);
  EXPECT_EQ(abort, HostServices().abortProcedure);
  EXPECT_EQ(progress, HostServices().progressProcedure);
  EXPECT_EQ(HandleSuite().Version(), 1);
  EXPECT_EQ(HandleSuite().Count(), 7);
  EXPECT_EQ(BufferSuite().Version(), 2);
  EXPECT_EQ(BufferSuite().Count(), 5);
  EXPECT_EQ(PseudoResourceSuite().Version(), 3);
  EXPECT_EQ(PseudoResourceSuite().Count(), 4);
  for (int16_t n = 1; n <= 7; ++n) EXPECT_NE(HandleSuite().Procedure(n), 0u) << n;

  // Written field by field at this machine's offsets.
  std::array<uint8_t, kHostRecordLayout.size> bytes{};
  record.WriteTo(bytes.data());
  // The signature is a 32-bit number stored low byte first, so its characters appear in memory in
  // reverse.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZUR8");
  uintptr_t handles = 0;
  // The handle suite is word 4 and words are 8 bytes wide here, hence 4 * 8 = 32. With 32-bit
  // words it would lie at 16.
  std::memcpy(&handles, bytes.data() + 32, 8);
  EXPECT_EQ(handles, HandleSuite().Address());

  // Without filling only the signature is written.
  PlugInHostRecord bare;
  // Null places for the abort and progress procedures are accepted here, and the error code is set
  // although the words are not filled.
  SetUpHostRecord(kAcquireHostError, bare, nullptr, nullptr, false);
  EXPECT_EQ(bare.Signature(), FourCC("8RUZ"));
  EXPECT_EQ(bare.Word(kHandleSuiteWord), 0u);
  EXPECT_EQ(HostErrorCode(), kAcquireHostError);

  // The INI switch leaves word 1 null and word 0 four blanks, and fills the rest.
  PutIniInt("DisableHostProc", 1);
  PlugInHostRecord off;
  EXPECT_TRUE(SetUpHostRecord(kExportHostError, off, nullptr, nullptr, true));
  EXPECT_EQ(off.Signature(), FourCC("    "));
  EXPECT_EQ(off.Word(kHostProcedureWord), 0u);
  EXPECT_EQ(off.Word(kHandleSuiteWord), HandleSuite().Address());
  // The internal option, when the engine answers it, goes before the INI key.
  GetEngineServiceHooks().getProperty = [](uint32_t key, uint32_t, int32_t* value) {
    *value = 0;
    // The return value says whether the engine knows the key and the value carries the setting, so
    // this answers "not disabled" for one key and leaves other keys unanswered.
    return key == FourCC("NoHP");
  };
  // The INI key still holds 1, so a result of false can only come from the option's 0.
  EXPECT_FALSE(SetUpHostRecord(kExportHostError, off, nullptr, nullptr, true));
}

TEST_F(HostRecordTest, SelectorsThatAnswerValues) {
  // Each pair is a selector number handed to selector 0 and the answer expected. An answer of 0
  // does not mean that the selector does nothing: 11 and 17 answer 0, yet both are run by tests in
  // this file.
  struct Case {
    int16_t asked;
    intptr_t answer;
  } known[] = {{0, 1}, {1, 1}, {3, 1}, {10, 1}, {11, 0}, {12, 1}, {17, 0}, {19, 1}, {21, 0}, {22, 1}, {99, 0}};
  for (const Case& c : known) EXPECT_EQ(Call(0, c.asked)[0], c.answer) << "selector " << c.asked;

  // The challenge's answer depends on every byte of it.
  const intptr_t answer = Call(1, 0x01020304)[0];
  // The answer is a 32-bit number in a wider word, so only the low half is compared.
  EXPECT_EQ(uint32_t(answer), HostChallengeAnswer(0x01020304));
  // Each value differs from 0x01020304 by one in a single byte, so together they cover all four
  // bytes.
  for (uint32_t changed : {0x01020305u, 0x01020404u, 0x01030304u, 0x02020304u})
    EXPECT_NE(HostChallengeAnswer(changed), uint32_t(answer)) << std::hex << changed;

  // The interpolation is answered one higher than the preference stores it, 1 becoming 2, whereas
  // the ruler units below come back unchanged.
  CurrentPreferences().interpolation = 1;
  EXPECT_EQ(Call(2, 0)[0], 2);
  CurrentPreferences().rulerUnits = 3;
  EXPECT_EQ(Call(14, 0)[0], 3);
  // The preferences are global, so the defaults go back before anything later can read the changed
  // values.
  CurrentPreferences() = DefaultPreferences();
  // These selectors leave word 0 as it was, so the 77 passed in comes back.
  for (int16_t quiet : {3, 4, 5, 21, -1}) EXPECT_EQ(Call(quiet, 77)[0], 77) << "selector " << quiet;

  MemoryHandle handle = NewMemoryHandle(37);
  EXPECT_EQ(Call(18, reinterpret_cast<intptr_t>(handle))[1], 37);
  DisposeMemoryHandle(handle);

  // Three channels of 256 bytes each, compared as one block with the tables the host copies for
  // itself.
  std::array<uint8_t, 768> tables{};
  Call(17, reinterpret_cast<intptr_t>(tables.data()));
  MonitorTableSet expected;
  CopyMonitorTables(expected);
  EXPECT_EQ(std::memcmp(tables.data(), &expected.channel[0][0], tables.size()), 0);

  // Without a current document the nudge reads (0, 0) and is not set.
  SetPlugInTargetDocument(nullptr);
  // Starts away from zero, so that the zeros expected after the call must have been written by it.
  std::array<int32_t, 2> point{5, 5};
  Call(12, reinterpret_cast<intptr_t>(point.data()));
  EXPECT_EQ(point, (std::array<int32_t, 2>{0, 0}));
  point = {0x10000, 0x10000};
  // With no document there is no step to read back, so the call only has to return.
  Call(13, reinterpret_cast<intptr_t>(point.data()));
}

TEST_F(HostRecordTest, TheQueryAsksTheEngine) {
  // The number returned needs more than 32 bits, so an answer cut to 32 bits on its way into the
  // record would fail the check.
  PixelServices().queryHostProperty = [](uint32_t signature, uint32_t key, PropertyValue* answer) {
    if (signature != FourCC("8RUZ") || key != FourCC("abcd")) return false;
    *answer = PropertyValue(0x123456789);
    return true;
  };
  // Must match kQueryRecordLayout at 0, 4, 8 and 16 with a size of 24. The padding member fills
  // the last 4 bytes.
  struct Query {
    uint32_t signature, key;
    intptr_t value;
    int32_t result, padding;
  };
  // The result starts at 7, neither of the two possible answers, so both the 1 and the 0 must be
  // written.
  Query known{FourCC("8RUZ"), FourCC("abcd"), 0, 7, 0}, unknown{FourCC("8RUZ"), FourCC("none"), 0, 7, 0};
  Call(20, reinterpret_cast<intptr_t>(&known));
  Call(20, reinterpret_cast<intptr_t>(&unknown));
  EXPECT_EQ(known.value, 0x123456789);
  EXPECT_EQ(known.result, 1);
  EXPECT_EQ(unknown.result, 0);
}

TEST_F(HostRecordTest, SamplingWithNoImageWindowUnderThePointFindsNothing) {
  // The indices are byte offsets from kSampleRecordLayout: 4, 8 and 9 are its third, fourth and
  // fifth fields.
  std::array<uint8_t, 16> sample{};
  sample[4] = 3;  // RGB
  sample[8] = 1;
  sample[9] = 0xEE;  // the found byte stays as it was
  EXPECT_EQ(Call(22, reinterpret_cast<intptr_t>(sample.data()))[0], 0);
  EXPECT_EQ(sample[9], 0xEE);
}

// The open dialog of selector 11, on a frame window of the application frame.
class HostFileDialogTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    // Saved after the base set-up and restored before the base tear-down, so the base class finds
    // the state as it left it.
    saved_ = AppFrameState();
    AppFrameState().library1 = kq1_;
    AppFrameState().frameWindow = frame_;
    AppFrameState().windows95 = true;
    ResetFileDialogState();
  }
  void TearDown() override {
    // The script captures locals of the test by reference, so it must not stay installed once the
    // test body has returned.
    SetFileDialogScript(nullptr);
    ResetFileDialogState();
    AppFrameState() = saved_;
    MenuAppFrameFixture::TearDown();
  }
  AppFrameStartupState saved_;
  TempDrive drive_{'H'};
};

TEST_F(HostFileDialogTest, TheOpenDialogFillsTheReplyOrWritesOnlyItsFirstByte) {
  const std::string path = drive_.Path("photo.kqd");
  drive_.WriteHostFile("photo.kqd", "x");
  for (const bool press : {true, false}) {
    SCOPED_TRACE(press ? "chosen" : "cancelled");
    SetFileDialogScript([&](FileDialogSession& session) {
      session.TypeName(path);
      if (press)
        session.PressOK();
      else
        session.PressCancel();
    });
    std::array<uint8_t, kFileReplyLayout.size> reply;
    // The fill shows which bytes the dialog wrote. After a cancel, byte 4 must still be 0xEE.
    reply.fill(0xEE);
    HostProcedure(11, reply.data());
    if (!press) {
      EXPECT_EQ(reply[0], 0);
      EXPECT_EQ(reply[4], 0xEE) << "only the first byte is written";
      continue;
    }
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&reply[4]), 4), "GTB8");
    // Joined with OR, so one comparison covers six bytes. Bytes 10 and 11 are not checked.
    EXPECT_EQ(reply[8] | reply[9] | reply[12] | reply[13] | reply[14] | reply[15], 0);
    // The path is both counted, at byte 16, and ended by a zero, since the next check reads it
    // from byte 17 as a C string.
    EXPECT_EQ(reply[16], path.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&reply[17])), path);
  }
}

}  // namespace
