// The JPEG save dialogs on the screen, built from the program's resource
// libraries: the notice goes on, cancels or opens the quality dialog, whose
// four buttons give the qualities 0, 2, 4 and 6; the choice becomes the
// registered format's and so the preference unit's.
#include <gtest/gtest.h>

#include "tests/shell/DocumentWindowFixture.h"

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
#include "shell/ModalDialog.h"
#include "platform/kernel/Module.h"
#include "shell/EditorApplication.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/ResourceManager.h"

namespace {

HMODULE LoadLibraryFile(const char* name) {
  std::string path = "Z:" + std::string(LUMI_BIN_DIR) + "/" + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return LoadLibrary(path.c_str());
}

class JPEGOptionsDialogTest : public DocumentWindowFixture {
 protected:
  void SetUp() override {
    DocumentWindowFixture::SetUp();
    if (!std::filesystem::exists(std::string(LUMI_BIN_DIR) + "/KQ2.DLL")) GTEST_SKIP() << "resources not built";
    kq1_ = LoadLibraryFile("KQ1.DLL");
    kq2_ = LoadLibraryFile("KQ2.DLL");
    ASSERT_NE(kq1_, nullptr);
    ASSERT_NE(kq2_, nullptr);
    InitResourceLayer(kq1_, kq2_, kq1_);
    RegisterEngineClasses();
    JPEGDialogPosition().ReadBlock(nullptr);
    // Dialogs centre over the frame, as in the program.
    GetModalLoopWindows().frame = frame_->Window();
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    GetModalLoopWindows().frame = nullptr;
    if (kq1_ != nullptr) {
      ShutDownResourceLayer();
      FreeLibrary(kq2_);
      FreeLibrary(kq1_);
    }
    DocumentWindowFixture::TearDown();
  }

  static HWND Item(FourCharCode id) {
    TTGDialog* dialog = CurrentDialog();
    TView* view = dialog != nullptr ? dialog->FindSubView(id) : nullptr;
    return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  }
  static void Click(HWND control) {
    ASSERT_NE(control, nullptr);
    RECT r{};
    GetWindowRect(control, &r);
    AdvanceVirtualClock(1000);
    InjectClick((r.left + 8), (r.top + r.bottom) / 2);
  }
  // Answers the dialogs as they come up: each action runs once the dialog
  // of its template is the current one.
  struct Action {
    int16_t templateId;
    std::function<void(TTGDialog*)> act;
  };
  void Answer(std::vector<Action> actions) {
    actions_ = std::move(actions);
    next_ = 0;
    waits_ = 0;
    SetMessageWaitHook([this] {
      TTGDialog* dialog = CurrentDialog();
      if (next_ < actions_.size() && dialog != nullptr && dialog->TemplateId() == actions_[next_].templateId &&
          IsWindowVisible(GetParent(dialog->PortWindow()))) {
        actions_[next_++].act(dialog);
      } else if (++waits_ > 200) {
        ADD_FAILURE() << "no dialog answered at step " << next_;
        EndModalLoop(-1);
      }
      return true;
    });
  }
  static Action Press(int16_t templateId, FourCharCode item) {
    return {templateId, [item](TTGDialog*) { Click(Item(item)); }};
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
  static void SavePicture(TTGDialog* dialog, const std::string& name) {
    PaintAllWindows();
    RECT r{};
    GetWindowRect(GetParent(dialog->PortWindow()), &r);
    const Bitmap& screen = VirtualScreen::Surface();
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= screen.Width() && r.bottom <= screen.Height())
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    WritePng(std::string(LUMI_TEST_OUTPUT) + "/" + name, screen.Row(r.top) + r.left, r.right - r.left,
             r.bottom - r.top, size_t(screen.Width()));
  }

  HMODULE kq1_ = nullptr;
  HMODULE kq2_ = nullptr;
  std::vector<Action> actions_;
  size_t next_ = 0;
  int waits_ = 0;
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
