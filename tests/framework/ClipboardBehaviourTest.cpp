/*
 * Runs a clipboard handler with entries of the shared service table replaced by lambdas that
 * record each request, so a test reads the handler's effects from lists and counters. The fixture
 * copies the table before each test and puts it back afterwards, because the lambdas capture the
 * fixture and would dangle once it is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ClipboardHandler.h"
#include "framework/View.h"

namespace {

class ClipboardBehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetClipboardServices();
    ClipboardServices& s = GetClipboardServices();
    // The name is stored before the size is read, so the first format gets 0xC001 and the second
    // 0xC002, inside the range Windows uses for registered formats.
    s.registerFormat = [this](const char* name) {
      formats.push_back(name);
      return UINT(0xC000 + formats.size());
    };
    s.putOnDataObject = [this](UINT format, int32_t storage, void*) { puts.push_back({format, storage}); };
    s.open = [this](HWND) { return ++opened, true; };
    s.empty = [this] { ++emptied; };
    s.close = [] { return true; };
    // Failing to make a block lets the vector clip case show that nothing is put without one.
    s.newSharedBlock = [](const void*, size_t) -> void* { return nullptr; };
  }
  void TearDown() override { GetClipboardServices() = saved_; }
  ClipboardServices saved_;
  std::vector<std::string> formats;
  std::vector<std::pair<UINT, int32_t>> puts;
  int opened = 0, emptied = 0;
};

TEST_F(ClipboardBehaviourTest, FormatsAndScrapKinds) {
  TClipboardHandler clip;
  clip.InitClipboardHandler();
  EXPECT_EQ(clip.Identifier(), kClipboardBehaviourID);
  EXPECT_EQ(formats, (std::vector<std::string>{"TESSAGRAFFMT", "VELNA QZ3"}));
  int data = 0;
  EXPECT_EQ(clip.PutScrapData(kScrapPixels, &data, 4), 0);
  EXPECT_TRUE(puts.empty());
  // An unknown kind answers 1, while the known kinds here answer 0 even when nothing was put.
  EXPECT_EQ(clip.PutScrapData(int32_t(FourCC("TEXT")), &data, 4), 1);
  EXPECT_EQ(clip.PutScrapData(kScrapDib, nullptr, 0), 0);  // no data
  EXPECT_TRUE(puts.empty());
  EXPECT_EQ(clip.PutScrapData(kScrapDib, &data, 4), 0);
  EXPECT_EQ(clip.PutScrapData(kScrapBitmap, &data, 4), 0);
  EXPECT_EQ(puts, (std::vector<std::pair<UINT, int32_t>>{{8, 1}, {2, 16}}));
  // No block for the vector clip: nothing is put.
  EXPECT_EQ(clip.PutScrapData(kScrapVectorClip, &data, 4), 0);
  EXPECT_EQ(puts.size(), 2u);
}

TEST_F(ClipboardBehaviourTest, TakingDroppingAndEmptying) {
  TClipboardHandler clip;
  // Made with new because dropping it from the clipboard frees it.
  auto* view = new TView;
  view->InitView(nullptr, nullptr, {}, {10, 10}, kSizeFixed, kSizeFixed);
  clip.TakeClipboardView(view, nullptr);
  EXPECT_EQ(clip.GetClipboardView(), view);
  EXPECT_FALSE(view->IsEnabled());
  EXPECT_FALSE(clip.IsImported());
  clip.SetClipboardView(kDropClipboardView);  // frees the view
  EXPECT_EQ(clip.GetClipboardView(), nullptr);
  clip.SetClipboardView(nullptr);
  // Both counts cover the whole test, so they also show that dropping the view did not open or
  // empty the clipboard.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(emptied, 1);
  EXPECT_FALSE(clip.ImportNow());  // nothing foreign on the clipboard
}

}  // namespace
