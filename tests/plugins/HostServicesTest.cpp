// The host's services on a run's document: the handle and buffer suites
// charged to the engine's budget, the nudge, display and sampling selectors
// of the host procedure, and the probe module using them from its own code.
#include <gtest/gtest.h>

#include <array>

#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "pixels/ArithmeticTables.h"
#include "pixels/ResampleSuite.h"
#include "plugins/DisplayPixels.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/host/HostProcedure.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/PixelMapRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/resources/PseudoResourceList.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/plugins/modules/ModuleInterface.h"
#include "tests/toolbox/DrawingPortFixture.h"

namespace {

class HostServicesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetUpPlugInSuites();
  }
  void TearDown() override {
    // The target document is global. It is cleared before the base tear-down, so no pointer to
    // this test's document stays behind.
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }
  // The suite stores its procedures as plain addresses numbered from 1. The caller names the type,
  // and the compiler cannot check that it belongs to the number, so type and number must be
  // changed together.
  template <class Procedure>
  static Procedure Handles(int16_t n) {
    return reinterpret_cast<Procedure>(HandleSuite().Procedure(n));
  }
  template <class Procedure>
  static Procedure Buffers(int16_t n) {
    return reinterpret_cast<Procedure>(BufferSuite().Procedure(n));
  }
  // Tests compare this with a value taken at their start rather than with a fixed number, since
  // the fixture may already have charged something.
  static int64_t Reserve() { return VMScratchStore()->Reserve(); }
};

TEST_F(HostServicesTest, HandlesAreChargedToTheBudget) {
  const int64_t before = Reserve();
  MemoryHandleRecord* empty = Handles<handle_suite::NewHandle>(1)(0);
  ASSERT_NE(empty, nullptr) << "an empty handle is a handle";
  EXPECT_EQ(Handles<handle_suite::GetSize>(3)(empty), 0);
  MemoryHandleRecord* handle = Handles<handle_suite::NewHandle>(1)(1000);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Reserve() - before, 1000);
  EXPECT_EQ(Handles<handle_suite::SetSize>(4)(handle, 400), 0);
  EXPECT_EQ(Reserve() - before, 400) << "a smaller size gives the difference back";
  // Byte 399 is the last one of the shrunken handle. It is written here and read again after the
  // failed growth, to show that the contents survive as well as the size.
  auto* data = static_cast<uint8_t*>(Handles<handle_suite::Lock>(5)(handle, 1));
  data[399] = 9;
  Handles<handle_suite::Unlock>(6)(handle);
  // More than the budget holds: the code comes back and the old size stays.
  EXPECT_EQ(Handles<handle_suite::SetSize>(4)(handle, 64 << 20), kMemFullErr);
  EXPECT_EQ(Handles<handle_suite::GetSize>(3)(handle), 400);
  EXPECT_EQ(HandleData(handle)[399], 9);
  EXPECT_EQ(Handles<handle_suite::NewHandle>(1)(64 << 20), nullptr);
  EXPECT_EQ(Handles<handle_suite::NewHandle>(1)(-1), nullptr);
  EXPECT_EQ(Handles<handle_suite::SetSize>(4)(handle, -1), kMemFullErr);
  EXPECT_EQ(Reserve() - before, 400) << "sizes below 0 do not reach the budget";
  EXPECT_EQ(Handles<handle_suite::GetSize>(3)(nullptr), 0);
  // A negative amount has no result to check, but anything it left charged would show in the last
  // comparison of the test.
  Handles<handle_suite::RecoverSpace>(7)(-5);
  Handles<handle_suite::DisposeHandle>(2)(handle);
  Handles<handle_suite::DisposeHandle>(2)(empty);
  Handles<handle_suite::DisposeHandle>(2)(nullptr);
  // Balances only if the disposals give back the remaining 400 bytes and the refused requests
  // charged nothing.
  EXPECT_EQ(Reserve(), before);
}

TEST_F(HostServicesTest, BuffersComeFromTheVirtualMemory) {
  const int64_t before = Reserve();
  // Starts as a non-null dummy, so the pointer has to be written by the call. The failing request
  // below uses the same trick to show that null is stored.
  TVMBlock* buffer = reinterpret_cast<TVMBlock*>(1);
  ASSERT_EQ(Buffers<buffer_suite::Allocate>(1)(5000, &buffer), 0);
  ASSERT_NE(buffer, nullptr);
  // Only a lower bound, as a buffer may be charged more than it was asked for. Handles are charged
  // to the byte.
  EXPECT_GE(Reserve() - before, 5000);
  auto* bytes = static_cast<uint8_t*>(Buffers<buffer_suite::Lock>(2)(buffer, 0));
  bytes[4999] = 0x33;
  Buffers<buffer_suite::Unlock>(3)(buffer);
  // The address is fetched again instead of reusing the earlier one, as nothing here promises that
  // an unlocked buffer stays where it was. The byte must survive the unlock in between.
  bytes = static_cast<uint8_t*>(Buffers<buffer_suite::Lock>(2)(buffer, 1));
  EXPECT_EQ(bytes[4999], 0x33);
  Buffers<buffer_suite::Unlock>(3)(buffer);
  Buffers<buffer_suite::Free>(4)(buffer);  // the module's reference was the last
  EXPECT_EQ(Reserve(), before);
  Buffers<buffer_suite::Free>(4)(nullptr);

  TVMBlock* none = reinterpret_cast<TVMBlock*>(1);
  EXPECT_EQ(Buffers<buffer_suite::Allocate>(1)(64 << 20, &none), kMemFullErr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Buffers<buffer_suite::Allocate>(1)(-4, &none), kMemFullErr);
  EXPECT_EQ(Reserve(), before);
  const int32_t space = Buffers<buffer_suite::Space>(5)();
  EXPECT_GT(space, 0);
  EXPECT_LE(space, kLargestBufferSpace);
}

TEST_F(HostServicesTest, TheNudgeIsTheDocumentsInSixteenSixteen) {
  TImageDocument* document = Document(4, 4, false);
  SetPlugInTargetDocument(document);
  std::array<intptr_t, 2> parameters{};
  std::array<int32_t, 2> point{};
  // Word 0 holds the address of the point, and the same words serve both calls, so the test also
  // relies on selector 12 leaving that address in place.
  parameters[0] = reinterpret_cast<intptr_t>(point.data());
  HostProcedure(12, parameters.data());
  EXPECT_EQ(point, (std::array<int32_t, 2>{10 << 16, 10 << 16})) << "320 thirty-seconds: 10 pixels";
  point = {0x58000, 0x10C00};  // 5.5 and 1.046875 (33.5 thirty-seconds: rounded)
  HostProcedure(13, parameters.data());
  // One thirty-second of a pixel is 65536 / 32 = 2048 units. So 0x58000 / 2048 = 176 exactly, and
  // 0x10C00 / 2048 = 33.5, which rounds up to 34.
  EXPECT_EQ(document->NudgeStep().v, 176);
  EXPECT_EQ(document->NudgeStep().h, 34);
}

TEST_F(HostServicesTest, DisplayRequestsDrawAModulesPixelMap) {
  InitScreenDevice();
  InitDefaultAppPalette();
  DrawingPort* port = NewTestOffscreenPort({0, 0, 8, 8});
  SetCurrentPort(port);
  // Two rows of two grey samples: 10 and 20 above 30 and 40.
  const std::array<uint8_t, 4> samples{10, 20, 30, 40};
  std::array<uint8_t, kPixelMapLayout.size> map{};
  // Fields are set by number and the others stay 0, so the map's top and left edges are 0. The
  // record holds only the address of the samples, which must therefore outlive the calls.
  RecordView pixelMap(kPixelMapLayout, map.data());
  pixelMap.Set(0, 1);
  pixelMap.Set(3, 2);  // bottom
  pixelMap.Set(4, 2);  // right
  pixelMap.Set(5, kModeGrayscale);
  pixelMap.Set(6, 1);
  pixelMap.Set(7, 2);
  pixelMap.Set(9, int64_t(reinterpret_cast<intptr_t>(samples.data())));

  std::array<uint8_t, kDisplayRequestLayout.size> request{};
  RecordView first(kDisplayRequestLayout, request.data());
  first.Set(0, int64_t(reinterpret_cast<intptr_t>(map.data())));
  first.Set(3, 2);
  first.Set(4, 2);
  first.Set(5, 1);  // destination row
  first.Set(6, 3);  // destination column
  PlugInHostRecord host;
  // The record itself is not used. The call is made for the host error code it sets, which the
  // refusals below must return.
  SetUpHostRecord(kFilterHostError, host, nullptr, nullptr, false);
  std::array<intptr_t, 2> parameters{reinterpret_cast<intptr_t>(request.data()), 0};
  HostProcedure(10, parameters.data());
  EXPECT_EQ(parameters[0], 0);
  // PortPixel takes the column first. Sample 10 lands at row 1, column 3 and shows as 0x0A in each
  // colour, while sample 40 lies one row and one column further on and shows as 0x28.
  EXPECT_EQ(PortPixel(port, 3, 1) & 0xFFFFFF, 0x0A0A0Au);
  EXPECT_EQ(PortPixel(port, 4, 2) & 0xFFFFFF, 0x282828u);

  std::array<uint8_t, kDisplayRequestRectFirstLayout.size> rectFirst{};
  RecordView second(kDisplayRequestRectFirstLayout, rectFirst.data());
  // Here the rectangle comes first and the map's address in field 6. The source is a single pixel,
  // so only sample 10 is drawn, at (6, 6).
  second.Set(2, 1);
  second.Set(3, 1);
  second.Set(4, 6);
  second.Set(5, 6);
  second.Set(6, int64_t(reinterpret_cast<intptr_t>(map.data())));
  parameters = {reinterpret_cast<intptr_t>(rectFirst.data()), 0};
  HostProcedure(19, parameters.data());
  EXPECT_EQ(parameters[0], 0);
  EXPECT_EQ(PortPixel(port, 6, 6) & 0xFFFFFF, 0x0A0A0Au);

  // A map of a version above 1 is refused with the host error code, by the
  // selector and by the record's display-pixels procedure.
  pixelMap.Set(0, 2);
  // The procedure wrote its result over word 0, so the request's address has to be put back before
  // each call.
  parameters = {reinterpret_cast<intptr_t>(request.data()), 0};
  HostProcedure(10, parameters.data());
  EXPECT_EQ(parameters[0], kFilterHostError);
  const int32_t source[4] = {0, 0, 2, 2};
  EXPECT_EQ(DisplayModulePixels(map.data(), source, 0, 0, nullptr), kFilterHostError);
  pixelMap.Set(0, 0);  // version 0: no masks, drawn
  EXPECT_EQ(DisplayModulePixels(map.data(), source, 5, 5, nullptr), 0);
  // Drawn from (5, 5), the 2 x 2 map puts its last sample, 40, on the pixel that held 10 before.
  EXPECT_EQ(PortPixel(port, 6, 6) & 0xFFFFFF, 0x282828u);

  // The port is deselected before it is disposed of, so the current port never points at freed
  // memory.
  SetCurrentPort(nullptr);
  DisposePort(port);
  ShutdownAppPalettes();
  ShutdownDrawingPortCore();
}

TEST_F(HostServicesTest, SamplingSelectorsRunTheResamplingRoutines) {
  InitPixelTables(0, 0);
  const std::array<uint8_t, 4> source{0, 100, 200, 250};
  const std::array<int32_t, 3> positions{0x8000, 0x18000, 0x28000};  // halfway between samples
  std::array<uint8_t, 3> direct{}, hosted{};
  // The routine called directly gives the expected values. Its arguments from the fourth on are
  // the same nine numbers, in the same order, as fields 3 to 11 of the record below.
  rsmp::Interpolate1D::Call(positions.data(), source.data(), direct.data(), 1, 3, 4, 1, 3, 1, 0, 3, 1);
  std::array<uint8_t, kSampling1DLayout.size> record{};
  RecordView r(kSampling1DLayout, record.data());
  r.Set(0, int64_t(reinterpret_cast<intptr_t>(positions.data())));
  r.Set(1, int64_t(reinterpret_cast<intptr_t>(source.data())));
  r.Set(2, int64_t(reinterpret_cast<intptr_t>(hosted.data())));
  for (auto [field, value] : std::vector<std::pair<size_t, int64_t>>{
           {3, 1}, {4, 3}, {5, 4}, {6, 1}, {7, 3}, {8, 1}, {9, 0}, {10, 3}, {11, 1}})
    r.Set(field, value);
  std::array<intptr_t, 2> parameters{reinterpret_cast<intptr_t>(record.data()), 0};
  HostProcedure(15, parameters.data());
  EXPECT_EQ(hosted, direct);
  // Both arrays start at zero and would be equal if neither call did anything. The first source
  // sample is 0, so a value here also shows that its neighbour was mixed in.
  EXPECT_NE(hosted[0], 0) << "interpolated";
}

TEST_F(HostServicesTest, TheProbeModuleUsesTheHostFromItsOwnCode) {
  BuiltResources resources;
  ASSERT_TRUE(resources.Loaded());
  TestPlugInFolder folder;
  folder.CopyModule("ProbeFilter");
  auto list = folder.Discover();
  PlugInModule* probe = ModuleNamed(*list, "Probe");
  ASSERT_NE(probe, nullptr);
  TImageDocument* document = Document(4, 4, false);
  PlugInHostRecord record;
  SetUpHostRecordForDocument(document, kFilterHostError, record, nullptr, nullptr, true);
  module::ProbeBlock block;
  block.command = module::kUseHost;
  // The module gets the record as bytes at the layout's offsets, inside the block that also
  // carries its answers back.
  record.WriteTo(block.host);
  const int64_t before = Reserve();
  {
    // The context lives only for the call, so the results below are read after it has ended.
    PlugInCallContext context(*probe);
    probe->CallEntry(1, &block, true);
  }
  EXPECT_EQ(block.challengeAnswer, HostChallengeAnswer(0x01020304));
  EXPECT_EQ(block.handleSuiteVersion, 1);
  EXPECT_EQ(block.handleSuiteCount, 7);
  EXPECT_EQ(block.setSizeResult, 0);
  EXPECT_EQ(block.handleSize, 32);
  EXPECT_EQ(block.handleByte, 0xA5);
  EXPECT_EQ(block.addResult, 0);
  EXPECT_EQ(block.resourceCount, 1);
  EXPECT_EQ(block.bufferResult, 0);
  EXPECT_EQ(block.bufferByte, 0x5A);
  ASSERT_NE(document->PseudoResources(), nullptr);
  MemoryHandle kept = document->PseudoResources()->Get(FourCC("Prob"), 1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(GetHandleLogicalSize(kept), 32);
  EXPECT_EQ(HandleData(kept)[15], 0xA5);
  // Anything the module allocated and did not free, handle or buffer, would raise this above the
  // 32 bytes of the resource.
  EXPECT_EQ(Reserve() - before, 32) << "only the document's copy is still charged";
}

}  // namespace
