// Loading and calling modules: one load shared by nested contexts, the
// persistent data word across unloads, results mapped to failures, modules
// that cannot be loaded here, the guard around every callback and the
// progress titles of runs.
#include <gtest/gtest.h>

#include <cfenv>

#include "pixels/PixelServices.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Resource.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/PlugInFile.h"
#include "appframe/FloatingWindowEnabling.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/plugins/modules/ModuleInterface.h"
#include "tests/toolbox/DrawingPortFixture.h"
#include "toolbox/FileObject.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ResourceModules.h"

namespace {

// Discovers once per test, after the three module files have been copied in; list_ keeps the
// modules that Module() hands out by reference.
class EntryCallTest : public PlugInFolderTest {
 protected:
  void SetUp() override {
    PlugInFolderTest::SetUp();
    folder_.CopyModule("ProbeFilter");
    folder_.CopyModule("OldStyleFilter");
    folder_.CopyModule("SixteenBitFilter");
    list_ = folder_.Discover();
  }
  PlugInModule& Module(const std::string& name) {
    PlugInModule* module = ModuleNamed(*list_, name);
    EXPECT_NE(module, nullptr) << name;
    return *module;
  }
  std::unique_ptr<PlugInList> list_;
};

TEST_F(EntryCallTest, NestedContextsShareOneLoadAndTheFileStaysOpenUntilTheLast) {
  PlugInModule& probe = Module("Probe");
  PlugInModule& exporter = Module("Probe Export");
  PlugInFile& file = *probe.File();
  const int16_t before = CurrentResourceModule();
  // A running total, so only its difference counts and files opened before this test do no harm.
  const uint32_t opened = CodeModuleFilesOpened();
  {
    PlugInCallContext outer(probe);
    EXPECT_TRUE(probe.IsLoaded());
    EXPECT_EQ(file.OpenCount(), 1);
    EXPECT_NE(file.ResourceModule(), kNoResourceSide);
    EXPECT_EQ(CurrentResourceModule(), file.ResourceModule()) << "the module's resources are current";
    {
      // The file counts its loaded modules, not the contexts: a second context on probe raises
      // probe's use count to 2 but leaves the open count at 1. The exporter, a different module,
      // makes it 2.
      PlugInCallContext inner(probe);
      EXPECT_EQ(probe.UseCount(), 2);
      EXPECT_EQ(file.OpenCount(), 1);
      PlugInCallContext sibling(exporter);
      EXPECT_EQ(file.OpenCount(), 2) << "another module of the file shares it";
    }
    EXPECT_TRUE(probe.IsLoaded());
    EXPECT_EQ(probe.UseCount(), 1);
    EXPECT_FALSE(exporter.IsLoaded());
  }
  EXPECT_FALSE(probe.IsLoaded());
  EXPECT_EQ(probe.UseCount(), 0);
  EXPECT_EQ(file.OpenCount(), 0);
  // Holds only once the outermost context is gone, which puts back the resource module that was
  // current before it.
  EXPECT_EQ(CurrentResourceModule(), before);
  EXPECT_EQ(CodeModuleFilesOpened() - opened, 1u);
}

TEST_F(EntryCallTest, ThePersistentWordOutlivesAnUnload) {
  PlugInModule& probe = Module("Probe");
  module::ProbeBlock block;
  // With this command the block returns the selector, the persistent word and a counter that lives
  // in the module's own code, so the host's memory and the module's can be told apart.
  block.command = module::kCount;
  {
    PlugInCallContext context(probe);
    probe.CallEntry(1, &block, true);
    probe.CallEntry(2, &block, true);
  }
  EXPECT_EQ(block.selector, 2);
  EXPECT_EQ(block.data, 2);
  EXPECT_EQ(block.callsSinceLoad, 2);
  {
    PlugInCallContext context(probe);
    // The closing brace above dropped the only context and so unloaded the code. The word goes on
    // from 2 to 3, while the module's own counter starts again at 1.
    probe.CallEntry(3, &block, true);
  }
  EXPECT_EQ(block.data, 3) << "the word is the host's";
  EXPECT_EQ(block.callsSinceLoad, 1) << "the code was loaded afresh";
  EXPECT_EQ(probe.PersistentData(), 3);
}

TEST_F(EntryCallTest, ABuiltModuleExportsItsEntryAlone) {
  // Loaded straight through the system, past the host's module classes, so that the export table
  // itself can be looked at.
  HMODULE module = LoadLibrary((folder_.Folder() + "\\ProbeFilter.8BF").c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResource(module, MAKEINTRESOURCE(16001), "PiPL"), nullptr);
  EXPECT_NE(GetProcAddress(module, "ProbeEntry"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "UseHost"), nullptr) << "the rest of its code is its own";
  // Reads the error left by the failed lookup of UseHost, so no other system call may come between
  // the two.
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(module);
}

TEST_F(EntryCallTest, ResultsAreMappedToFailures) {
  PlugInModule& probe = Module("Probe");
  PlugInCallContext context(probe);
  struct Case {
    int16_t result;
    bool raised;
    // Zero is success. A positive result and -128 raise a silent failure with error 0, and the
    // other negative results tried here are raised under their own number, so -108 arrives as
    // -108.
    ErrorCode error;
  } cases[] = {{0, false, 0}, {1, true, 0}, {-128, true, 0}, {-108, true, -108}, {-30100, true, -30100}};
  for (const Case& c : cases) {
    module::ProbeBlock block;
    block.answer = c.result;
    // Emptied for each case, or the name left by one error would still be there when a silent case
    // expects no text.
    SetFailureContextText("");
    const CaughtFailure caught = CatchAnyFailure([&] { probe.CallEntry(1, &block, true); });
    EXPECT_EQ(caught.raised, c.raised) << c.result;
    EXPECT_EQ(caught.error, c.error) << c.result;
    // The alert of an error the module gives names the module.
    EXPECT_EQ(FailureContextText(), c.error < 0 ? "Probe" : "") << c.result;
    EXPECT_FALSE(CatchAnyFailure([&] { probe.CallEntry(1, &block, false); }).raised) << "not asked to raise";
  }
}

TEST_F(EntryCallTest, ModulesThatCannotBeLoadedHereFailCleanly) {
  PlugInModule& sixteen = Module("Sixteen");
  SetFailureContextText("");
  // The context is built inside the lambda because its constructor is what fails. Its destructor
  // then never runs, so the zero counts below show that the failed load took back its own steps.
  const CaughtFailure caught = CatchAnyFailure([&] { PlugInCallContext context(sixteen); });
  EXPECT_EQ(caught.error, kMemFullErr);
  // The alert says which module could not be loaded.
  EXPECT_EQ(caught.message, MakeMessage(kLoadModuleMessageList, kLoadModuleMessageItem));
  EXPECT_EQ(FailureContextText(), "Sixteen");
  EXPECT_FALSE(sixteen.IsLoaded());
  EXPECT_EQ(sixteen.UseCount(), 0);
  EXPECT_EQ(sixteen.File()->OpenCount(), 0);

  // A module of the program's own resources has no file to load code from.
  PropertyList list = FilterList("Built In");
  auto builtIn = CreateModuleFromPiPL(nullptr, std::make_shared<PlugInFile>(nullptr, 0), list);
  ASSERT_NE(builtIn, nullptr);
  EXPECT_FAILURE(kMemFullErr, builtIn->Load());
  EXPECT_EQ(builtIn->File()->OpenCount(), 0);
}

TEST_F(EntryCallTest, AnOldStyleModuleIsCalledThroughItsCodeResourceEntry) {
  PlugInModule& old = Module("Old Probe");
  PlugInCallContext context(old);
  // No block is passed, so the persistent word is the only trace of the call: 1004 after selector
  // 4.
  old.CallEntry(4, nullptr, true);
  EXPECT_EQ(old.PersistentData(), 1004);
}

TEST_F(EntryCallTest, AFailingCallbackLeavesTheHostAndTheModuleAsTheyWere) {
  InitScreenDevice();
  InitDefaultAppPalette();
  DrawingPort* modulePort = NewTestOffscreenPort({0, 0, 10, 10});
  DrawingPort* otherPort = NewTestOffscreenPort({0, 0, 10, 10});
  SetUpPlugInSuites();
  PlugInHostRecord record;
  SetUpHostRecord(kFilterHostError, record, nullptr, nullptr, true);
  module::ProbeBlock block;
  block.command = module::kQueryDownward;
  // The module finds the host's callbacks in this copy of the record, so it must be written before
  // the call.
  record.WriteTo(block.host);

  bool inBracket = false, progressSuspended = false, defaultRounding = false;
  // The lambda holds references to locals of this test, so the hook is cleared again before they
  // go out of scope.
  PixelServices().queryHostProperty = [&](uint32_t, uint32_t, PropertyValue*) -> bool {
    // The three states are noted before anything is disturbed and checked after the call, when the
    // module has returned.
    inBracket = IsExternalCallRunning();
    progressSuspended = IsProgressSuspended();
    defaultRounding = std::fegetround() == FE_TONEAREST;
    // The callback disturbs what it can, then fails.
    SetCurrentPort(otherPort);
    UseResourceModule(ReferenceOfModule(FirstResourceLibrary()));
    std::fesetround(FE_UPWARD);
    RaiseFailure(-50, 0);
  };
  PlugInModule& probe = Module("Probe");
  {
    PlugInCallContext context(probe);
    const int16_t moduleResources = CurrentResourceModule();
    SetCurrentPort(modulePort);
    // Nothing here catches failures: if the guard let the -50 through, the test would end at this
    // line.
    probe.CallEntry(1, &block, true);
    // Checked while the context is still alive, since leaving it switches the resource module as
    // well and would hide a missing restore.
    EXPECT_EQ(CurrentResourceModule(), moduleResources);
  }
  PixelServices().queryHostProperty = nullptr;
  EXPECT_TRUE(inBracket);
  EXPECT_TRUE(progressSuspended);
  EXPECT_TRUE(defaultRounding) << "the host works with the default rounding";
  EXPECT_TRUE(block.roundingKept) << "the module's own rounding is back";
  EXPECT_EQ(GetCurrentPort(), modulePort);
  EXPECT_FALSE(IsProgressSuspended());
  EXPECT_FALSE(IsExternalCallRunning());
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);

  // Procedures turn a failure into its code, or -128 without one.
  EXPECT_EQ(RunGuarded([] { RaiseFailure(-50, 0); }), -50);
  EXPECT_EQ(RunGuarded([] { RaiseFailure(0, 0); }), -128);
  EXPECT_EQ(RunGuarded([] {}), 0);

  // modulePort is still the current port here, so it is deselected before it is disposed of.
  SetCurrentPort(nullptr);
  DisposePort(modulePort);
  DisposePort(otherPort);
  ShutdownAppPalettes();
  ShutdownDrawingPortCore();
}

TEST_F(EntryCallTest, RunsAreTitledByKind) {
  EXPECT_EQ(ReportPlugInActivity(Module("Probe")), "Probe");
  EXPECT_EQ(ReportPlugInActivity(Module("Probe Export")), "Exporting with Probe Export");

  int16_t answered = 0;
  AdvanceStateRecord* seen = nullptr;
  {
    // The record makes itself the current one for its lifetime; after the block there is none
    // again.
    AdvanceStateRecord record([](void* data) -> int16_t { return *static_cast<int16_t*>(data); }, &answered);
    seen = const_cast<AdvanceStateRecord*>(CurrentAdvanceStateRecord());
    // Set only after the record was built, so the answer 7 shows that the procedure reads its data
    // through the pointer at the time of the call.
    answered = 7;
    EXPECT_EQ(CallAdvanceState(0, CurrentAdvanceStateRecord()), 7);
  }
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(CurrentAdvanceStateRecord(), nullptr);
  PlugInHostRecord record;
  SetUpHostRecord(kExportHostError, record, nullptr, nullptr, false);
  AdvanceStateRecord empty(nullptr, nullptr);
  // A record without a procedure cannot be called, so the answer is the host error that was handed
  // to SetUpHostRecord above.
  EXPECT_EQ(CallAdvanceState(0, &empty), kExportHostError);
}

}  // namespace
