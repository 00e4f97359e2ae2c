// The JPEG save dialogs on the screen, built from the program's resource
// libraries: the notice goes on, cancels or opens the quality dialog, whose
// four buttons give the qualities 0, 2, 4 and 6; the choice becomes the
// registered format's and so the preference unit's.
#include <gtest/gtest.h>

#include "tests/formats/OptionsDialogFixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/JPEGFormat.h"
#include "formats/JPEGOptionsDialog.h"
#include "framework/controls/Button.h"
#include "framework/dialogs/TGDialog.h"
#include "platform/gdi/Png.h"
#include "platform/user/WindowPaint.h"
#include "appframe/ModalDialog.h"
#include "platform/kernel/Module.h"
#include "appframe/EditorApplication.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/ResourceManager.h"

namespace {

class JPEGOptionsDialogTest : public OptionsDialogFixture {
 protected:
  void SetUp() override {
    OptionsDialogFixture::SetUp();
    JPEGDialogPosition().ReadBlock(nullptr);
  }
  // What the quality dialog shows, then a click on its n-th button and OK.
  Action ChooseQuality(int16_t button, int16_t* shown = nullptr) {
    return {kJPEGQualityTemplate, [this, button, shown](TTGDialog* dialog) {
              if (shown != nullptr) *shown = dialog->GetRadioIndexByKey(FourCC("qual"));
              SavePicture(dialog, "jpeg-quality-dialog.png");
              const FourCharCode ids[] = {FourCC("qlow"), FourCC("qmed"), FourCC("qhig"), FourCC("qmax")};
              Click(Item(ids[button - 1]));
              PumpMessages();
              Click(Item(FourCC("ok  ")));
            }};
  }
};

TEST_F(JPEGOptionsDialogTest, TheNoticeGoesOnCancelsOrOpensTheQualityDialog) {
  TViewBuilder builder;
  int16_t quality = 3;
  Answer({{kJPEGNoticeTemplate, [](TTGDialog* dialog) {
             SavePicture(dialog, "jpeg-notice.png");
             Click(Item(FourCC("ok  ")));
           }}});
  bool changed = true;
  ASSERT_FALSE(CatchAnyFailure([&] { changed = AskJPEGOptions(quality); }).raised);
  EXPECT_FALSE(changed);
  EXPECT_EQ(quality, 3);
  EXPECT_EQ(CurrentDialog(), nullptr);  // closed

  Answer({Press(kJPEGNoticeTemplate, FourCC("cncl"))});
  EXPECT_FAILURE(ErrorCode(0), AskJPEGOptions(quality));
  EXPECT_EQ(quality, 3);

  // From the keyboard: Enter saves, Escape cancels.
  Answer({{kJPEGNoticeTemplate, [](TTGDialog*) { InjectKeyStroke(VK_RETURN); }}});
  ASSERT_FALSE(CatchAnyFailure([&] { changed = AskJPEGOptions(quality); }).raised);
  EXPECT_FALSE(changed);
  Answer({{kJPEGNoticeTemplate, [](TTGDialog*) { InjectKeyStroke(VK_ESCAPE); }}});
  EXPECT_FAILURE(ErrorCode(0), AskJPEGOptions(quality));
  // Enter in the quality dialog keeps the button shown: 3 shows button 3.
  Answer({Press(kJPEGNoticeTemplate, FourCC("optn")),
          {kJPEGQualityTemplate, [](TTGDialog*) { InjectKeyStroke(VK_RETURN); }}});
  ASSERT_FALSE(CatchAnyFailure([&] { changed = AskJPEGOptions(quality); }).raised);
  EXPECT_TRUE(changed);
  EXPECT_EQ(quality, 4);
  quality = 3;

  // Options, then the quality dialog's Cancel: the save stops too.
  Answer({Press(kJPEGNoticeTemplate, FourCC("optn")), Press(kJPEGQualityTemplate, FourCC("cncl"))});
  EXPECT_FAILURE(ErrorCode(0), AskJPEGOptions(quality));
  EXPECT_EQ(quality, 3);
}

TEST_F(JPEGOptionsDialogTest, TheQualityButtonsGiveEveryOtherIndex) {
  TViewBuilder builder;
  struct Case {
    int16_t stored, shown, chosen, quality;
  } cases[] = {{0, 1, 4, 6}, {1, 2, 1, 0}, {3, 3, 2, 2}, {5, 4, 3, 4}, {6, 4, 4, 6}};
  for (const Case& c : cases) {
    int16_t quality = c.stored, shown = 0;
    Answer({Press(kJPEGNoticeTemplate, FourCC("optn")), ChooseQuality(c.chosen, &shown)});
    bool changed = false;
    const CaughtFailure caught = CatchAnyFailure([&] { changed = AskJPEGOptions(quality); });
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_TRUE(changed);
    EXPECT_EQ(shown, c.shown) << "stored " << c.stored;
    EXPECT_EQ(quality, c.quality) << "button " << c.chosen;
  }
}

TEST_F(JPEGOptionsDialogTest, TheChoiceBecomesTheDefaultOfLaterSaves) {
  TViewBuilder builder;
  std::unique_ptr<TFileFormat> registered = CreateRegisteredJPEGFormat();
  RegisteredJPEGFormat()->SetQuality(2);
  std::unique_ptr<TFileFormat> save = registered->Duplicate();
  auto& format = static_cast<TJPEGFormat&>(*save);
  Answer({Press(kJPEGNoticeTemplate, FourCC("optn")), ChooseQuality(3)});
  ASSERT_FALSE(CatchAnyFailure([&] { format.AskWriteOptions(nullptr, nullptr); }).raised);
  EXPECT_EQ(format.Quality(), 4);
  EXPECT_EQ(RegisteredJPEGFormat()->Quality(), 4);
  EXPECT_EQ(JPEGPrefsUnit().Quality(), 4);  // written at quit

  // The next save's dialog opens with the third button on.
  std::unique_ptr<TFileFormat> next = registered->Duplicate();
  int16_t shown = 0;
  Answer({Press(kJPEGNoticeTemplate, FourCC("optn")), ChooseQuality(3, &shown)});
  ASSERT_FALSE(CatchAnyFailure([&] { next->AskWriteOptions(nullptr, nullptr); }).raised);
  EXPECT_EQ(shown, 3);
}

}  // namespace
