#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/commands/ClipboardHandler.h"
#include "framework/views/View.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/WindowsVersion.h"
#include "platform/user/Clipboard.h"

namespace {

struct Put {
  UINT format;
  int32_t storage;
  std::string bytes;  // a global block's contents
};

class ClipboardBehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClipboard();
    saved_ = GetClipboardServices();
    GetClipboardServices().putOnDataObject = [this](UINT format, int32_t storage, void* handle) {
      std::string bytes;
      if (format == VectorClipClipboardFormat()) {
        const char* p = static_cast<const char*>(GlobalLock(handle));
        bytes.assign(p, GlobalSize(handle));
        GlobalUnlock(handle);
        GlobalFree(handle);  // the data object releases what it takes
      }
      puts.push_back({format, storage, bytes});
    };
  }
  void TearDown() override {
    GetClipboardServices() = saved_;
    SetReportedVersion(savedVersion_);
    ResetClipboard();
  }
  ClipboardServices saved_;
  DWORD savedVersion_ = GetVersion();
  std::vector<Put> puts;
};

TEST_F(ClipboardBehaviourTest, FormatsAndScrapKinds) {
  TClipboardHandler clip;
  clip.InitClipboardHandler();
  EXPECT_EQ(clip.Identifier(), kClipboardBehaviourID);
  // The private formats are the system's registered ones, whatever the case.
  EXPECT_EQ(NativeClipboardFormat(), RegisterClipboardFormat("tessagraffmt"));
  EXPECT_EQ(VectorClipClipboardFormat(), RegisterClipboardFormat("velna qz3"));
  EXPECT_GE(NativeClipboardFormat(), 0xC000u);
  EXPECT_NE(NativeClipboardFormat(), VectorClipClipboardFormat());

  int data = 0;
  EXPECT_EQ(clip.PutScrapData(kScrapPixels, &data, 4), 0);
  EXPECT_TRUE(puts.empty());
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_EQ(clip.PutScrapData(int32_t(FourCC("TEXT")), &data, 4), 1);
  EXPECT_EQ(clip.PutScrapData(kScrapDib, nullptr, 0), 0);  // no data
  EXPECT_TRUE(puts.empty());
  EXPECT_EQ(clip.PutScrapData(kScrapDib, &data, 4), 0);
  EXPECT_EQ(clip.PutScrapData(kScrapBitmap, &data, 4), 0);
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].format, CF_DIB);
  EXPECT_EQ(puts[0].storage, 1);
  EXPECT_EQ(puts[1].format, CF_BITMAP);
  EXPECT_EQ(puts[1].storage, 16);
}

TEST_F(ClipboardBehaviourTest, VectorClipGoesToTheDataObjectOrOnWin32sToTheClipboard) {
  TClipboardHandler clip;
  clip.InitClipboardHandler();
  const char bytes[] = "QZ3 vector clip";
  EXPECT_EQ(clip.PutScrapData(kScrapVectorClip, const_cast<char*>(bytes), sizeof bytes), 0);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].format, VectorClipClipboardFormat());
  EXPECT_EQ(puts[0].storage, 1);
  EXPECT_EQ(puts[0].bytes, std::string(bytes, sizeof bytes));
  EXPECT_EQ(CountClipboardFormats(), 0);

  SetReportedVersion(0x80000A03);  // Win32s on Windows 3.1
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(clip.PutScrapData(kScrapVectorClip, const_cast<char*>(bytes), sizeof bytes), 0);
  EXPECT_EQ(puts.size(), 1u);
  HANDLE block = GetClipboardData(VectorClipClipboardFormat());
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(GlobalSize(block), sizeof bytes);
  EXPECT_EQ(std::memcmp(GlobalLock(block), bytes, sizeof bytes), 0);
  GlobalUnlock(block);
  CloseClipboard();
  // With the clipboard not open the block cannot go there; it is not kept.
  EXPECT_EQ(clip.PutScrapData(kScrapVectorClip, const_cast<char*>(bytes), sizeof bytes), 0);

  // The menu set-up looks for the vector clip and leaves the clipboard closed.
  clip.HandleSetupMenus();
  EXPECT_FALSE(CloseClipboard());
}

TEST_F(ClipboardBehaviourTest, TakingDroppingAndEmptying) {
  TClipboardHandler clip;
  auto* view = new TView;
  view->InitView(nullptr, nullptr, {}, {10, 10}, kSizeFixed, kSizeFixed);
  clip.TakeClipboardView(view, nullptr);
  EXPECT_EQ(clip.GetClipboardView(), view);
  EXPECT_FALSE(view->IsEnabled());
  EXPECT_FALSE(clip.IsImported());
  clip.SetClipboardView(kDropClipboardView);  // frees the view
  EXPECT_EQ(clip.GetClipboardView(), nullptr);

  // No view: the system clipboard is emptied and left closed.
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 4));
  ASSERT_TRUE(CloseClipboard());
  ASSERT_EQ(CountClipboardFormats(), 1);
  clip.SetClipboardView(nullptr);
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(clip.ImportNow());  // nothing foreign on the clipboard
}

// The view whose command made the copy may close before the clipboard is
// next emptied (another program's data imported, or the program quitting).
TEST_F(ClipboardBehaviourTest, AnOwnerThatClosesIsForgotten) {
  auto* clip = new TClipboardHandler;
  clip->InitClipboardHandler();
  SetClipboardHandler(clip);
  auto* copied = new TView;
  copied->InitView(nullptr, nullptr, {}, {10, 10}, kSizeFixed, kSizeFixed);
  auto* owner = new TView;
  owner->InitView(nullptr, nullptr, {}, {10, 10}, kSizeFixed, kSizeFixed);
  clip->TakeClipboardView(copied, owner);
  ASSERT_EQ(clip->GetClipboardOwner(), owner);
  owner->Free();
  EXPECT_EQ(clip->GetClipboardOwner(), nullptr);
  EXPECT_EQ(clip->GetClipboardView(), copied);

  GetClipboardServices().oleClipboardIsForeign = [] { return true; };
  EXPECT_FALSE(clip->ImportNow());  // nothing importable: the old view goes
  EXPECT_EQ(clip->GetClipboardView(), nullptr);
  delete clip;
}

}  // namespace
