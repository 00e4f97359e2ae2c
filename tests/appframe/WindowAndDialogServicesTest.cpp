// The start-up system check's alerts, metafile pictures at the screen's
// resolution, and the small window and dialog services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Metafile.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/WindowsVersion.h"
#include "appframe/MetafilePictures.h"
#include "appframe/SystemCheck.h"
#include "appframe/WindowAndDialogServices.h"
#include "tests/appframe/MenuAppFrameFixture.h"

namespace {

using SystemCheckTest = MenuAppFrameFixture;

// The texts of the static items of a dialog window.
std::vector<std::string> StaticTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = {}, text[256] = {};
    GetClassName(child, name, sizeof name);
    GetWindowText(child, text, sizeof text);
    // Items without text are left out, so an alert yields just its message.
    if (std::string(name) == "static" && text[0] != 0) texts.push_back(text);
  }
  return texts;
}

TEST_F(SystemCheckTest, AnOldSystemOrAFewColouredDisplayEndsWithItsAlert) {
  struct Case {
    // Laid out as GetVersion returns it, major number in the low byte and minor in the next:
    // 0x0A03 is 3.10, and 0x0004 is 4.0, which passes although its minor number is 0.
    DWORD version;
    int bits;
    bool passes;
    const char* says;  // part of the alert's text
  };
  const Case cases[] = {
      {0x0003, 32, false, "Windows 3.1"},  // 3.0
      {0x0903, 32, false, "Windows 3.1"},  // 3.9: the minor version must reach 10
      {0x0A03, 4, false, "256 colours"},
      {0x0A03, 8, true, nullptr},
      {0x0004, 16, true, nullptr},
  };
  const DWORD reported = GetVersion();
  for (const Case& c : cases) {
    SetReportedVersion(c.version);
    VirtualScreen::Configure(640, 400, c.bits);
    std::vector<std::string> shown;
    int step = 0;
    // The check blocks in the alert's own message loop, so the hook has to be in place beforehand.
    // On the first wait it copies the alert's text and presses Enter to close it; on a later wait
    // it returns false and injects nothing more.
    SetMessageWaitHook([&] {
      if (step++ > 0) return false;
      if (HWND alert = GetModalDialogWindow(); alert != nullptr && alert != frame_) shown = StaticTexts(alert);
      InjectKeyStroke(VK_RETURN);
      return true;
    });
    EXPECT_EQ(CheckSystemRequirements(), c.passes) << c.version << " " << c.bits;
    // The hook refers to shown and step, which end with this pass of the loop, so it is removed
    // first.
    SetMessageWaitHook(nullptr);
    if (c.says == nullptr) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.version << " " << c.bits;
    EXPECT_NE(shown[0].find(c.says), std::string::npos) << shown[0];
  }
  SetReportedVersion(reported);
  VirtualScreen::Configure(640, 400);
}

// A METAFILEPICT in global memory.
HGLOBAL MakePicture(LONG mode, LONG width, LONG height) {
  // Only the sizes matter to these tests, so the metafile handle stays null. The caller frees the
  // block.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* p = static_cast<METAFILEPICT*>(GlobalLock(handle));
  *p = METAFILEPICT{mode, width, height, nullptr};
  GlobalUnlock(handle);
  return handle;
}

TEST(MetafilePictureTest, SizesAtNinetyTwoPixelsAnInchTruncated) {
  const int width = VirtualScreen::Width(), height = VirtualScreen::Height(), bits = VirtualScreen::BitsPixel();
  VirtualScreen::Configure(320, 240, 32);
  struct Case {
    LONG mode, width, height;
    LONG pixelsWide, pixelsHigh;
  };
  // An inch counts as 25 mm here: 250 tenths of a millimetre give exactly 92 pixels, while 2540
  // hundredths give 25.4 / 25 * 92 = 93.47, cut to 93.
  const Case cases[] = {
      {MM_LOMETRIC, 250, 250, 92, 92},
      {MM_HIMETRIC, 2540, 2540, 93, 93},
      {MM_LOENGLISH, 100, 50, 91, 45},  // 0.01 as a float is a little less
      {MM_TWIPS, 1440, 1440, 92, 92},
      {MM_TEXT, 30, 20, 30, 20},    // not scaled
      {MM_HIMETRIC, 0, 100, 256, 256},  // no size: 256 square without a document window
  };
  for (const Case& c : cases) {
    HGLOBAL picture = MakePicture(c.mode, c.width, c.height);
    RECT r{};
    const uint32_t bytes = MetafilePictDibSize(picture, r);
    EXPECT_EQ(r.right, c.pixelsWide) << c.mode << " " << c.width;
    EXPECT_EQ(r.bottom, c.pixelsHigh) << c.mode << " " << c.width;
    // 24-bit rows padded to 4 bytes, no colour table, the 40-byte header.
    EXPECT_EQ(bytes, uint32_t(r.bottom * (((r.right * 24 + 31) / 32) * 4) + 40));
    GlobalFree(picture);
  }
  // An 8-bit screen: 8-bit rows and 256 colours.
  VirtualScreen::Configure(320, 240, 8);
  HGLOBAL picture = MakePicture(MM_LOMETRIC, 250, 250);
  RECT r{};
  // Rows of 92 bytes already divide by 4, so no padding is added: 8464 + 1024 + 40 = 9528.
  EXPECT_EQ(MetafilePictDibSize(picture, r), uint32_t(92 * 92 + 256 * 4 + 40));
  GlobalFree(picture);
  VirtualScreen::Configure(width, height, bits);
}

TEST(WindowAndDialogServicesTest, ClampHasNoUpperLimitWhenTheRangeIsEmpty) {
  struct Case {
    int32_t a, low, high, expected;
  };
  // A value below low comes up to low, but 50 against 0 to 10 comes back unchanged. Where low is
  // 12 and high is 10, high wins and 3 becomes 10.
  for (const Case& c : {Case{5, 0, 10, 5}, Case{-5, 0, 10, 0}, Case{50, 0, 10, 50}, Case{3, 10, 10, 10},
                        Case{3, 12, 10, 10}})
    EXPECT_EQ(ClampValue(c.a, c.low, c.high), c.expected) << c.a << " " << c.low << " " << c.high;
}

}  // namespace
