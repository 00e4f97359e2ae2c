/*
 * Checks how idle time, menu commands and menu set-up pass through the behaviours attached to a
 * handler node and then reach the node itself, and how detaching or destroying a handler repairs
 * the links around it. Recorder stands for an attached behaviour and Node for the owner; both
 * append to one log, so its order is the order of the calls. A virtual clock replaces real time,
 * which makes idle intervals exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/HandlerChain.h"
#include "platform/kernel/Clock.h"

namespace {

// Logs each call under its own name. With swallowCommands set it claims menu commands instead of
// passing them on.
struct Recorder : TAttachedHandler {
  Recorder(std::vector<std::string>& log, std::string name, bool swallowCommands = false)
      : log_(log), name_(std::move(name)), swallow_(swallowCommands) {}
  bool DoIdle(int) override {
    log_.push_back("idle " + name_);
    return false;
  }
  int32_t HandleMenuCommand(CommandNumber command) override {
    log_.push_back("menu " + name_);
    // A nonzero result without calling the base ends the command here; the base call is what
    // carries it to the next behaviour and finally to the node.
    return swallow_ ? 1 : TAttachedHandler::HandleMenuCommand(command);
  }
  void HandleSetupMenus() override {
    log_.push_back("setup " + name_);
    // Without this call, set-up would stop at this behaviour and the later log entries would be
    // missing.
    TAttachedHandler::HandleSetupMenus();
  }
  std::vector<std::string>& log_;
  std::string name_;
  bool swallow_;
};

struct Node : THandlerNode {
  explicit Node(std::vector<std::string>& log) : log_(log) {}
  int32_t DoMenuCommand(CommandNumber command) override {
    log_.push_back("node menu");
    return THandlerNode::DoMenuCommand(command);
  }
  void DoSetupMenus() override { log_.push_back("node setup"); }
  bool DoIdle(int) override {
    log_.push_back("node idle");
    return false;
  }
  std::vector<std::string>& log_;
};

class HandlerChainTest : public testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(true);
    // Starts well above zero, so a node that has never idled is already due at the first IdleStep.
    SetVirtualClock(16 * 1000);
  }
  void TearDown() override { UseVirtualClock(false); }
  std::vector<std::string> log;
};

TEST_F(HandlerChainTest, DisabledFirstBehaviourStillIdlesButOthersAreSkipped) {
  auto* node = new Node(log);
  auto* first = new Recorder(log, "first");
  auto* second = new Recorder(log, "second");
  auto* third = new Recorder(log, "third");
  for (auto* b : {first, second, third}) {
    b->SetIdleFrequency(1);
    node->AttachHandler(b);
  }
  first->SetEnabled(false);
  second->SetEnabled(false);
  IdleStep(node, 0);
  // The first behaviour idles even though it is disabled, while the second, equally disabled, is
  // passed over.
  EXPECT_EQ(log, (std::vector<std::string>{"idle first", "idle third"}));
  log.clear();
  THandlerNode::HandleMenuCommand(node, 500);
  // For menu commands being first gives no exemption: both disabled behaviours are skipped.
  EXPECT_EQ(log, (std::vector<std::string>{"menu third", "node menu"}));
  log.clear();
  node->HandleSetupMenus();  // set-up reaches disabled behaviours behind the first enabled one
  EXPECT_EQ(log, (std::vector<std::string>{"setup third", "node setup"}));
  node->Free();
}

TEST_F(HandlerChainTest, SetupPassesDisabledBehavioursBehindTheFirstEnabled) {
  auto* node = new Node(log);
  auto* a = new Recorder(log, "a");
  auto* b = new Recorder(log, "b");
  node->AttachHandler(a);
  node->AttachHandler(b);
  b->SetEnabled(false);
  node->HandleSetupMenus();
  EXPECT_EQ(log, (std::vector<std::string>{"setup a", "setup b", "node setup"}));
  node->Free();
}

TEST_F(HandlerChainTest, BehaviourThatHandlesACommandStopsIt) {
  auto* node = new Node(log);
  node->AttachHandler(new Recorder(log, "a", true));
  node->AttachHandler(new Recorder(log, "b"));
  THandlerNode::HandleMenuCommand(node, 500);
  // Neither "b" nor the node sees the command once "a" has returned 1.
  EXPECT_EQ(log, (std::vector<std::string>{"menu a"}));
  node->Free();
}

TEST_F(HandlerChainTest, IdleFrequencyGatesDoIdle) {
  auto* node = new Node(log);
  node->SetIdleFrequency(10);
  IdleStep(node, 0);
  EXPECT_EQ(log.size(), 1u);
  // With a frequency of 10 the node is due after 10 * 16 = 160 clock units. At 144 it stays
  // silent, and the further 16 makes it run.
  AdvanceVirtualClock(16 * 9);
  IdleStep(node, 0);
  EXPECT_EQ(log.size(), 1u);
  AdvanceVirtualClock(16);
  IdleStep(node, 0);
  EXPECT_EQ(log.size(), 2u);
  node->SetIdleFrequency(kNeverIdle);
  // However long the wait, kNeverIdle keeps DoIdle from being called.
  AdvanceVirtualClock(16 * 100000);
  IdleStep(node, 0);
  EXPECT_EQ(log.size(), 2u);
  node->Free();
}

TEST_F(HandlerChainTest, DetachAndFind) {
  auto* node = new Node(log);
  auto* a = new Recorder(log, "a");
  auto* b = new Recorder(log, "b");
  a->SetIdentifier(FourCC("aaaa"));
  b->SetIdentifier(FourCC("bbbb"));
  node->AttachHandler(a);
  node->AttachHandler(b);
  // Cleared after the attaching, so the 1 expected below can come only from DetachHandler.
  gMenuSetupPending = 0;
  node->DetachHandler(a);
  EXPECT_EQ(gMenuSetupPending, 1);
  EXPECT_EQ(node->FirstBehaviour(), b);
  EXPECT_EQ(node->FindAttachedHandler(FourCC("aaaa")), nullptr);
  EXPECT_EQ(node->FindAttachedHandler(FourCC("bbbb")), b);
  EXPECT_EQ(a->Owner(), nullptr);
  // A detached behaviour no longer has an owner to free it, so the test does so itself.
  a->Free();
  node->Free();
}

TEST_F(HandlerChainTest, DestroyingTheTargetMakesItsNextHandlerTheTarget) {
  auto* app = new TApplication;
  gApplication = app;
  auto* window = new Node(log);
  auto* view = new Node(log);
  window->SetNextHandler(app);
  view->SetNextHandler(window);
  app->SetTarget(view);
  // The target must not be left pointing at a freed handler, so it moves one link along: from view
  // to window, then from window to the application.
  view->Free();
  EXPECT_EQ(app->GetTarget(), window);
  window->Free();
  EXPECT_EQ(app->GetTarget(), app);
  app->Free();
  gApplication = nullptr;
}

}  // namespace
