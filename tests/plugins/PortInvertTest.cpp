// A module of our own reads a photo through the channel ports and writes its
// inverse: the pixels come back exact, the progress bar advances band by
// band, and Escape stops the module where it is.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "appframe/UserAbortKey.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/plugins/modules/ModuleInterface.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressServices.h"

namespace {

constexpr int kWidth = 480, kHeight = 360;

class PortInvertTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    folder_.CopyModule("PortInvert");
    list_ = folder_.Discover();
    module_ = ModuleNamed(*list_, "Port Invert");
    ASSERT_NE(module_, nullptr);

    document_ = Document(kHeight, kWidth, false);
    const std::vector<uint8_t> photo = PhotoLikeImage(kWidth, kHeight, 3, 7);
    for (int16_t c = 0; c < 3; ++c) {
      Samples plane(size_t(kWidth) * kHeight);
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = photo[i * 3 + size_t(c)];
      SetRows(*document_->GetChannelRef(c), {0, 0, kHeight, kWidth}, plane);
      photo_[size_t(c)] = plane;
    }

    savedProgress_ = GetProgressServices();
    GetProgressServices().checkUserAbortKey = [] { return CheckUserAbortKey(); };
    GetProgressServices().refreshStatusProgress = [this](int16_t percent) { shown_.push_back(percent); };
    UseVirtualClock(true);
    ResetInputState();
    InitProgressService();
  }
  void TearDown() override {
    EndLongOperation();
    ResetInputState();
    UseVirtualClock(false);
    GetProgressServices() = savedProgress_;
    InitProgressService();
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }

  // One run of the module over the document's three channels.
  CaughtFailure Run(module::PortInvertBlock& block) {
    PlugInHostRecord host;
    uintptr_t abort = 0, progress = 0;
    SetUpHostRecordForDocument(document_, kFilterHostError, host, &abort, &progress, true);
    host.WriteTo(block.host);
    block.abort = reinterpret_cast<module::AbortProcedure>(abort);
    block.progress = reinterpret_cast<module::ProgressProcedure>(progress);
    for (int16_t c = 0; c < 3; ++c) block.ports[c] = &document_->GetChannelRef(c);
    block.portCount = 3;
    block.bandRows = 40;
    return CatchAnyFailure([&] {
      TProgressTask task{CountedString("Port Invert")};
      PlugInCallContext context(*module_);
      module_->CallEntry(1, &block, true);
    });
  }
  // Rows of the channel that are the photo's inverse, from the top.
  int InvertedRows(int16_t c) {
    const Samples now = Rows(*document_->GetChannelRef(c));
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h) {
        const size_t i = size_t(v) * kWidth + size_t(h);
        if (now[i] != uint8_t(255 - photo_[size_t(c)][i])) return v;
      }
    return kHeight;
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  PlugInModule* module_ = nullptr;
  TImageDocument* document_ = nullptr;
  std::array<Samples, 3> photo_;
  std::vector<int16_t> shown_;
  ProgressServices savedProgress_;
};

TEST_F(PortInvertTest, TheModuleWritesThePhotosInverseWithAdvancingProgress) {
  module::PortInvertBlock block;
  const CaughtFailure caught = Run(block);
  EXPECT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(block.hostResult, 0);
  EXPECT_EQ(block.bands, 3 * 9);
  for (int16_t c = 0; c < 3; ++c) EXPECT_EQ(InvertedRows(c), kHeight) << "channel " << c;
  // The first report only starts the timing; the bar then moves up to the
  // end, never back.
  ASSERT_GE(shown_.size(), 20u);
  for (size_t i = 1; i < shown_.size(); ++i) EXPECT_GE(shown_[i], shown_[i - 1]);
  EXPECT_LT(shown_.front(), 10);
  EXPECT_EQ(shown_.back(), 100);
}

TEST_F(PortInvertTest, EscapeStopsTheModuleWhereItIs) {
  module::PortInvertBlock block;
  block.context = this;
  block.betweenBands = [](void*, int32_t band) {
    AdvanceVirtualClock(31 * 16);  // past the next look for a cancel
    if (band == 3) InjectKey(VK_ESCAPE, true);
  };
  const CaughtFailure caught = Run(block);
  // The module answers -128: a cancel ends the run without an alert.
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, 0);
  EXPECT_GE(block.bands, 3);
  EXPECT_LT(block.bands, 9) << "stopped within the first channel";
  EXPECT_EQ(InvertedRows(0), block.rowsInverted);
  EXPECT_EQ(InvertedRows(1), 0) << "untouched";
  EXPECT_EQ(Rows(*document_->GetChannelRef(2)), photo_[2]);
}

}  // namespace
