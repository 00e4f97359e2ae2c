// The property suite and the host property query: the document's
// properties (mode numbers, channel names through the layer's channels,
// big-nudge distances), the host's constants and addresses, the engine
// suites' descriptors, and the two INI keys read before the query.
#include <gtest/gtest.h>

#include <string>

#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "pixels/ArithmeticTables.h"
#include "pixels/PixelServices.h"
#include "plugins/host/HostPropertyQuery.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/host/PropertySuite.h"
#include "plugins/host/RunCallbacks.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/BuiltResources.h"
#include "toolbox/EngineServices.h"
#include "toolbox/IniFile.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// Calls the property suite the way a module does, through its procedure table, and compares that
// with the host's own query below it. Get and Set go through the suite, which deals with INI
// overrides and the target document's properties; Query asks the host directly and sees constants,
// addresses and suite descriptors. The target document is state shared by the whole program, as
// are the INI path and the service hooks. SetUp therefore moves the INI file to a temporary drive
// before setting up the suites, and TearDown clears the target and the hooks and puts the old path
// back.
class PropertySuiteTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    savedIni_ = IniFilePath();
    SetIniFilePath(drive_.Path("Lumicrafter.ini"));
    SetUpPlugInSuites();
  }
  void TearDown() override {
    // The target goes first, while the base class has not yet taken down its part, so the suite is
    // not left pointing at a document of a finished test.
    SetPlugInTargetDocument(nullptr);
    SetIniFilePath(savedIni_);
    PixelServices().queryHostProperty = nullptr;
    GetEngineServiceHooks().getProperty = nullptr;
    CommandTest::TearDown();
  }

  struct Answer {
    int16_t error = 0;
    intptr_t value = 0;
    std::string text;  // of the handle
  };
  // Procedure 1 of the suite reads a property. The handle starts as a non-null dummy, so the
  // procedure has to write it on every path, failures included; one left alone would be read as a
  // real handle. A handle that comes back belongs to the caller, so its text is copied out before
  // it is disposed of.
  static Answer Get(const char (&key)[5], int32_t index = 0, const char (&signature)[5] = "8RUZ") {
    auto get = reinterpret_cast<property_suite::GetProperty>(PropertySuite().Procedure(1));
    Answer answer;
    MemoryHandleRecord* handle = reinterpret_cast<MemoryHandleRecord*>(1);
    answer.error = get(FourCC(signature), FourCC(key), index, &answer.value, &handle);
    if (handle != nullptr) {
      answer.text.assign(HandleData<char>(handle), size_t(GetHandleLogicalSize(handle)));
      DisposeBudgetedHandle(handle);
    }
    return answer;
  }
  // Procedure 2 writes a property. It is given index 0 and no handle, which is enough for the
  // numeric properties set here.
  static int16_t Set(const char (&key)[5], intptr_t value, const char (&signature)[5] = "8RUZ") {
    auto set = reinterpret_cast<property_suite::SetProperty>(PropertySuite().Procedure(2));
    return set(FourCC(signature), FourCC(key), 0, value, nullptr);
  }
  // The key's being known is reported apart from the value, because 0 and other small numbers are
  // proper answers.
  static PropertyValue Query(const char (&signature)[5], const char (&key)[5], bool& known) {
    PropertyValue value = -1;
    known = QueryHostProperty(FourCC(signature), FourCC(key), &value);
    return value;
  }

  BuiltResources resources_;
  TempDrive drive_{'Q'};
  std::string savedIni_;
};

TEST_F(PropertySuiteTest, TheHostAnswersItsConstantsAndAddresses) {
  struct Case {
    const char* key;
    PropertyValue value;
  };
  // Addresses and the alignment answer are worked out here at run time, since they differ from run
  // to run or between builds; the rest are fixed numbers that modules can see, so changing one
  // changes what a module is told.
  const Case cases[] = {
      {"CBMS", 4194304},
      {"LGWs", 1},
      {"pidy", 1},
      {"vmcp", 1},
      {"PiBS", PropertyValue(BufferSuite().Address())},
      {"PiHS", PropertyValue(HandleSuite().Address())},
      {"arch", PropertyValue(FourCC("wx86"))},
      {"vers", 196612},
      {"prev", 512},
      {"opdg", 1700},
      {"kref", 25},
      {"dgff", 1400},
      {"pevt", PropertyValue(AddressOf(&ProcessModuleEvent))},
      {"mul1", PropertyValue(PixelTables().mul1)},
      {"div1", PropertyValue(PixelTables().div1)},
      {"mema", WideAlignment() ? 16 : 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const char key[5] = {c.key[0], c.key[1], c.key[2], c.key[3], 0};
    // No case expects -1, so a query that said yes without writing a value would fail the
    // comparison.
    PropertyValue value = -1;
    EXPECT_TRUE(QueryHostProperty(FourCC("8RUZ"), FourCC(key), &value));
    EXPECT_EQ(value, c.value);
  }
  bool known = true;
  // These keys are not the host's to answer, and the query has to say so instead of giving a
  // value.
  for (const char* key : {"NoHP", "PIrd", "prbl", "zoom"}) {
    const char k[5] = {key[0], key[1], key[2], key[3], 0};
    PropertyValue value = 0;
    EXPECT_FALSE(QueryHostProperty(FourCC("8RUZ"), FourCC(k), &value)) << key;
  }
  // The engine suites by identifier; the letters must match exactly.
  EXPECT_EQ(Query("8BXM", "vm  ", known), PropertyValue(FindSuiteDescriptor(FourCC("vm  "))));
  EXPECT_TRUE(known);
  // For a suite identifier the value is the address of its descriptor, so it is cast back and its
  // fields are read. Checking that the key was known comes first, as the starting value -1 is no
  // address.
  const auto* hilv = reinterpret_cast<const SuiteDescriptor*>(Query("8BXM", "hilv", known));
  ASSERT_TRUE(known);
  EXPECT_EQ(hilv->code, FourCC("hilv"));
  EXPECT_EQ(hilv->slotCount, 20);
  Query("8BXM", "VM  ", known);
  EXPECT_FALSE(known);
  Query("QQQQ", "CBMS", known);
  EXPECT_FALSE(known) << "another signature";
  // The engine's own option questions go the same way.
  int32_t preview = 0;
  ASSERT_TRUE(GetEngineServiceHooks().getProperty);
  // The hook takes the key first and the signature second, the other way round from
  // QueryHostProperty. Swapped arguments would still compile, since both are four-letter codes.
  EXPECT_TRUE(GetEngineServiceHooks().getProperty(FourCC("prev"), FourCC("8RUZ"), &preview));
  EXPECT_EQ(preview, 512);
}

// The suite looks at the INI file on each call, so values written between two calls take effect at
// once. The keys work in opposite senses: DisableRGBTags turns "tRGB" from 0 to 1, while
// DisableVMCompression turns "vmcp" from the host's 1 to 0.
TEST_F(PropertySuiteTest, TheIniFileOverridesTwoKeysBeforeTheQuery) {
  EXPECT_EQ(Get("tRGB").value, 0);
  EXPECT_EQ(Get("vmcp").value, 1);
  PutIniInt("DisableRGBTags", 1);
  PutIniInt("DisableVMCompression", 1);
  const Answer tags = Get("tRGB");
  EXPECT_EQ(tags.error, 0);
  EXPECT_EQ(tags.value, 1);
  EXPECT_EQ(Get("vmcp").value, 0);
}

TEST_F(PropertySuiteTest, TheDocumentsPropertiesAndWhatFallsThrough) {
  // Without a document only the preferences answer.
  EXPECT_EQ(Get("mode").error, kPropertyNotDefined);
  // The preference counts interpolation from 0 and the property from 1. Ruler units are passed on
  // as they are.
  EXPECT_EQ(Get("intp").value, CurrentPreferences().interpolation + 1);
  EXPECT_EQ(Get("rulr").value, CurrentPreferences().rulerUnits);
  EXPECT_EQ(Set("bndH", 655360), kPropertyNotDefined);

  TImageDocument* document = Document(10, 10, false, kModeGrayscale);
  SetPlugInTargetDocument(document);
  struct Case {
    ImageMode mode;
    int16_t depth;
    int16_t error;
    intptr_t answer;
  };
  // The number depends on mode and depth together: grayscale is 1 at 8 bits and 10 at 16, RGB is 3
  // and 11. Bitmap's proper answer is 0, the same as an unset value, so only the error tells it
  // from RGB at depth 1, which has no number.
  const Case cases[] = {{kModeGrayscale, 8, 0, 1},  {kModeGrayscale, 16, 0, 10}, {kModeRGB, 8, 0, 3},
                        {kModeRGB, 16, 0, 11},      {kModeBitmap, 1, 0, 0},      {kModeLab, 8, 0, 9},
                        {kModeRGB, 1, kPropertyNotDefined, 0}};
  for (const Case& c : cases) {
    document->SetMode(c.mode);
    document->SetDepth(c.depth);
    const Answer mode = Get("mode");
    EXPECT_EQ(mode.error, c.error) << c.mode << "/" << c.depth;
    EXPECT_EQ(mode.value, c.answer) << c.mode << "/" << c.depth;
  }
  document->SetMode(kModeGrayscale);
  document->SetDepth(8);

  // The document keeps the nudge in 1/32 pixel and the property is 16.16 fixed point, so the two
  // differ by 11 bits: 320 is 10 pixels, and 320 << 11 = 655360 = 10 * 65536.
  EXPECT_EQ(Get("bndH").value, 320 << 11);
  EXPECT_EQ(Set("bndH", 655360), 0);
  EXPECT_EQ(document->NudgeStep().h, 320);
  EXPECT_EQ(Set("bndV", 0x18400), 0);  // 1.515625 pixels: 48.5 rounds up
  EXPECT_EQ(document->NudgeStep().v, 49);
  // A property that can be read need not be writable: the mode is refused with the same error as
  // an unknown key, and so is a good key under a foreign signature.
  EXPECT_EQ(Set("mode", 3), kPropertyNotDefined);
  EXPECT_EQ(Set("bndH", 1, "QQQQ"), kPropertyNotDefined);
}

TEST_F(PropertySuiteTest, ChannelNamesFollowTheLayersChannels) {
  TImageDocument* document = Document(10, 10, true);  // one transparent layer
  SetPlugInTargetDocument(document);
  EXPECT_EQ(Get("nuch").value, 4) << "three colours and the transparency";
  std::vector<std::string> names;
  // The index runs over the layer's channels, with the transparency last at 3. The document itself
  // finds that name under kTransparencySlot, so the suite has to translate between the two.
  for (int32_t i = 0; i < 4; ++i) {
    const Answer name = Get("nmch", i);
    EXPECT_EQ(name.error, 0);
    names.push_back(name.text);
  }
  CountedString red, transparency;
  document->GetChannelName(0, red);
  document->GetChannelName(kTransparencySlot, transparency);
  EXPECT_EQ(names[0], red.ToString());
  EXPECT_EQ(names[3], transparency.ToString());
  EXPECT_FALSE(names[3].empty());
  const Answer past = Get("nmch", 4);
  EXPECT_EQ(past.error, kPropertyNotDefined);
  EXPECT_TRUE(past.text.empty());

  // With no place for the handle the name is made and let go again.
  const int64_t before = VMScratchStore()->Reserve();
  auto get = reinterpret_cast<property_suite::GetProperty>(PropertySuite().Procedure(1));
  EXPECT_EQ(get(FourCC("8RUZ"), FourCC("nmch"), 1, nullptr, nullptr), 0);
  EXPECT_EQ(VMScratchStore()->Reserve(), before);
}

TEST_F(PropertySuiteTest, ADocumentThatGoesIsNoTargetAnyMore) {
  // Made by hand and not with Document(), since the test has to free it itself halfway through.
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 document->SetImageAttributes({4, 4}, kModeRGB, 8, 3, -108);
                 document->AllocateChannels(true, false);
               }).raised);
  PlugInHostRecord host;
  // Filling in the host record also makes the document the target: the next line gets its mode
  // though SetPlugInTargetDocument was not called.
  SetUpHostRecordForDocument(document, kFilterHostError, host, nullptr, nullptr, true);
  EXPECT_EQ(Get("mode").value, 3);
  // Freeing the document has to clear both the target and its view. Otherwise a module that still
  // holds the suite would reach a deleted document through its next call.
  document->Free();
  EXPECT_EQ(PlugInTargetDocument(), nullptr);
  EXPECT_EQ(PlugInTargetView(), nullptr);
  // A module calling back now finds no document.
  EXPECT_EQ(Get("mode").error, kPropertyNotDefined);
  EXPECT_EQ(Set("bndH", 655360), kPropertyNotDefined);
  // Another document that goes leaves the target alone.
  TImageDocument* kept = Document(4, 4, false);
  SetPlugInTargetDocument(kept);
  auto* other = new TImageDocument;
  other->Initialize(nullptr, -1);
  // Only the document that is the target may clear it; here a different one goes and the target
  // has to stay.
  other->Free();
  EXPECT_EQ(PlugInTargetDocument(), kept);
}

}  // namespace
