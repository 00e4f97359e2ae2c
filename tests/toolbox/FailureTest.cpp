/*
 * Pins down how failures travel through frames. Try runs a body and answers false if a failure was
 * raised; the caller may then settle it with Catch or CatchError, and Pop passes on whatever is
 * still pending. Cleanups and default messages act while a failure unwinds past them. Alerts are
 * recorded instead of shown, and the tests read them from that record. The record, the context
 * text and the service hooks are shared, so the fixture resets them around each case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/FailureTesting.h"
#include "toolbox/Failure.h"

namespace {

class FailureTest : public testing::Test {
 protected:
  void SetUp() override {
    RecordedFailureAlerts().clear();
    SetFailureContextText("");
  }
  void TearDown() override {
    FailureServices().listItem = nullptr;
    FailureServices().menuCommandText = nullptr;
    FailureServices().loadErrsTable = nullptr;
  }
};

TEST_F(FailureTest, FrameCatchingCancelOnlyPassesOtherCodesWithTheirMessage) {
  auto inner = [](ErrorCode code) {
    FailureFrame frame;
    bool handled = false;
    // CatchError settles only the code it is given. With -43 the failure stays pending, so Pop
    // raises it again with its message and the return below is not reached.
    if (!frame.Try([&] { RaiseFailure(code, MakeMessage(200, 3)); }))
      handled = frame.CatchError(kUserCancelled);
    frame.Pop();
    return handled;
  };
  CaughtFailure cancelled = CatchAnyFailure([&] { EXPECT_TRUE(inner(kUserCancelled)); });
  EXPECT_FALSE(cancelled.raised);

  CaughtFailure other = CatchAnyFailure([&] { inner(-43); });
  EXPECT_TRUE(other.raised);
  EXPECT_EQ(other.error, -43);
  EXPECT_EQ(other.message, MakeMessage(200, 3));
}

TEST_F(FailureTest, DefaultMessageReachesTheOutermostFrameAlert) {
  FailureServices().listItem = [](uint16_t list, uint16_t item) {
    return "list " + std::to_string(list) + " item " + std::to_string(item);
  };
  FailureFrame frame;
  EXPECT_FALSE(frame.Try([] {
    // The fallback fills in its message as the failure passes, because the failure itself was
    // raised with message 0.
    DefaultFailureMessage fallback(MakeMessage(130, 6));
    RaiseFailure(-108, 0);
  }));
  EXPECT_EQ(frame.Message(), MakeMessage(130, 6));
  frame.Catch();
  frame.Pop();
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  // The alert number follows the message: 128 with a text from a list, 129 with a menu command,
  // 130 with no message at all.
  EXPECT_EQ(RecordedFailureAlerts()[0].id, 128);
  EXPECT_EQ(RecordedFailureAlerts()[0].params[2], "list 130 item 6");
  EXPECT_EQ(RecordedFailureAlerts()[0].error, -108);
}

TEST_F(FailureTest, DefaultMessageLeavesAnExplicitMessageAlone) {
  CaughtFailure caught = CatchAnyFailure([] {
    DefaultFailureMessage fallback(MakeMessage(130, 6));
    RaiseFailure(-108, MakeMessage(77, 1));
  });
  EXPECT_EQ(caught.message, MakeMessage(77, 1));
}

TEST_F(FailureTest, SilentCodesUnwindWithoutAlert) {
  // Code 0 and the user's cancel still unwind and run cleanups; only the alert is left out.
  for (ErrorCode code : {ErrorCode(0), kUserCancelled}) {
    bool cleaned = false;
    FailureFrame frame;
    EXPECT_FALSE(frame.Try([&] {
      FailureCleanup cleanup([&] { cleaned = true; });
      RaiseFailure(code, MakeMessage(5, 5));
    }));
    EXPECT_TRUE(cleaned);
    frame.Catch();
    frame.Pop();
  }
  EXPECT_TRUE(RecordedFailureAlerts().empty());
}

TEST_F(FailureTest, InnerFrameShowsNoAlertOuterOneDoes) {
  FailureFrame outer;
  EXPECT_FALSE(outer.Try([] {
    FailureFrame inner;
    // The result of Try is ignored on purpose: the failure remains pending in the inner frame
    // until its Pop raises it for the outer one.
    inner.Try([] { RaiseFailure(-36, 0); });
    EXPECT_TRUE(RecordedFailureAlerts().empty());
    inner.Pop();  // passes it on
  }));
  EXPECT_EQ(outer.Error(), -36);
  outer.Catch();
  outer.Pop();
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  EXPECT_EQ(RecordedFailureAlerts()[0].id, 130);  // no message: empty ^2
}

TEST_F(FailureTest, MenuCommandMessageGivesAlert129) {
  FailureServices().menuCommandText = [](int16_t command) {
    return command == 1012 ? std::string("Brightness/Contrast") : std::string();
  };
  FailureFrame frame;
  // A zero list number marks the low word as a menu command, whose text comes from the hook.
  frame.Try([] { RaiseFailure(-108, MakeMessage(0, 1012)); });
  frame.Catch();
  frame.Pop();
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  EXPECT_EQ(RecordedFailureAlerts()[0].id, 129);
  EXPECT_EQ(RecordedFailureAlerts()[0].params[2], "Brightness/Contrast");
}

TEST_F(FailureTest, CleanupsRunOnlyWhenAFailurePasses) {
  int runs = 0;
  // The cleanup leaves its scope normally here, so it is dropped without running.
  CaughtFailure none = CatchAnyFailure([&] { FailureCleanup c([&] { ++runs; }); });
  EXPECT_FALSE(none.raised);
  EXPECT_EQ(runs, 0);
  CatchAnyFailure([&] {
    FailureCleanup a([&] { runs += 1; });
    FailureCleanup b([&] { runs += 10; });
    RaiseFailure(-1, 0);
  });
  // 1 + 10 shows that both cleanups ran once; the sum does not check their order.
  EXPECT_EQ(runs, 11);
  // Records return to the pool on the normal path as well as on the failing one.
  EXPECT_EQ(FreeFailureCleanupRecords(), kFailureCleanupPoolSize);
}

TEST_F(FailureTest, The801stCleanupRaisesMemoryFull) {
  // Declared outside the body, so that the records stay in use after the failure has been caught.
  std::vector<std::unique_ptr<FailureCleanup>> held;
  CaughtFailure caught = CatchAnyFailure([&] {
    for (int i = 0; i < kFailureCleanupPoolSize; ++i)
      held.push_back(std::make_unique<FailureCleanup>([] {}));
    EXPECT_EQ(FreeFailureCleanupRecords(), 0);
    // The pool has a fixed size, and with no record left the constructor raises. The vector has
    // not grown at that point, so it still holds exactly one pool's worth.
    held.push_back(std::make_unique<FailureCleanup>([] {}));
  });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kMemFullErr);
  EXPECT_EQ(held.size(), size_t(kFailureCleanupPoolSize));
  held.clear();
  EXPECT_EQ(FreeFailureCleanupRecords(), kFailureCleanupPoolSize);
}

TEST_F(FailureTest, StackObjectDestroyedExactlyOnce) {
  struct Counted : TStackObject {
    explicit Counted(int& n) : n_(n) {}
    ~Counted() override { ++n_; }
    int& n_;
  };
  int destroyed = 0;
  auto* heap = new Counted(destroyed);
  CatchAnyFailure([&] {
    // Unwinding must destroy the stack object exactly once, even though an object of the same type
    // lives on the heap.
    Counted onStack(destroyed);
    RaiseFailure(-50, 0);
  });
  EXPECT_EQ(destroyed, 1);  // the heap object is not touched
  delete heap;
  EXPECT_EQ(destroyed, 2);
}

TEST_F(FailureTest, LeaveThenPopOnBothPaths) {
  FailureFrame frame;
  EXPECT_TRUE(frame.Try([] {}));
  // Leave ends the frame after a successful body, which makes the following Pop harmless.
  EXPECT_TRUE(frame.Leave());
  frame.Pop();  // already left: nothing
  CaughtFailure c = CatchAnyFailure([] {
    FailureFrame f;
    f.Try([] { RaiseFailure(-5, 9); });
    f.Leave();  // a pending failure stays pending
    f.Pop();
  });
  EXPECT_EQ(c.error, -5);
  EXPECT_EQ(c.message, 9u);
}

TEST_F(FailureTest, BadAllocBecomesMemoryFull) {
  // A frame turns the C++ exception into the toolbox's own code, so callers handle running out of
  // memory in one way.
  CaughtFailure c = CatchAnyFailure([] { throw std::bad_alloc(); });
  EXPECT_EQ(c.error, kMemFullErr);
}

TEST_F(FailureTest, FailIfHelpers) {
  EXPECT_FAILURE(kMemFullErr, FailIfNull(static_cast<int*>(nullptr)));
  // Only the low 16 bits count as the code: 0xFFD5 is -43 as a signed word. In the next check the
  // low word is 0, so the whole value is returned as a success.
  EXPECT_FAILURE(-43, FailIfErrorCode(int32_t(0x0001FFD5)));  // low word -43
  EXPECT_EQ(FailIfErrorCode(0x00050000), 0x00050000);
  EXPECT_FAILURE(kUnimplemented, FailUnimplemented());
}

TEST_F(FailureTest, ErrsTablesPickTheFirstMatchingRange) {
  // Entries: list 2001; -43..-43 -> item 4; -108..-108 -> item 2; list 2002; -200..-1 -> item 9.
  std::vector<int16_t> words = {5, 0, 0, 2001, -43, -43, 4, -108, -108, 2, 0, 0, 2002, -200, -1, 9};
  std::vector<uint8_t> bytes;
  // Words are stored low byte first. The first one counts the triples, five here; a triple
  // starting 0, 0 names the list for those after it, and the others hold low, high and item.
  for (int16_t w : words) {
    bytes.push_back(uint8_t(w & 0xFF));
    bytes.push_back(uint8_t((uint16_t(w) >> 8) & 0xFF));
  }
  auto item = [](uint16_t l, uint16_t i) { return std::to_string(l) + ":" + std::to_string(i); };
  bool found = false;
  // -108 also lies within -200..-1, but its own entry comes earlier and wins. -120 matches only
  // the wide range.
  EXPECT_EQ(ErrsTableText(bytes, -108, &found, item), "2001:2");
  EXPECT_TRUE(found);
  EXPECT_EQ(ErrsTableText(bytes, -43, &found, item), "2001:4");
  EXPECT_EQ(ErrsTableText(bytes, -120, &found, item), "2002:9");
  EXPECT_EQ(ErrsTableText(bytes, 5, &found, item), "");
  EXPECT_FALSE(found);
  // A count larger than the data reads only what is there.
  bytes[0] = 100;
  EXPECT_EQ(ErrsTableText(bytes, -120, &found, item), "2002:9");
}

TEST(FailureDeathTest, RaiseWithoutAnyFrameIsFatal) {
  // The check runs in a child process, since the call ends the program. GoogleTest runs suites
  // named DeathTest ahead of the others.
  EXPECT_EXIT(RaiseFailure(-108, 0), testing::ExitedWithCode(70), "outside any failure frame");
}

}  // namespace
