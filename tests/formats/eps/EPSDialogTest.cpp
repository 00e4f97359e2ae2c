// The EPS save options on the screen, built from the program's resource
// libraries: the dialog shows the format's options (a preview the mode
// cannot have as it would be written, no PICT previews, no JPEG for modes
// without it), a person's choices become the format's and the registered
// format's, Cancel stops the save; bitmap documents get their own template.
#include <gtest/gtest.h>

#include "tests/formats/OptionsDialogFixture.h"

#include "formats/eps/EPSDialog.h"
#include "formats/eps/EPSFormat.h"
#include "framework/controls/Popup.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Menu.h"
#include "appframe/OwnerDrawnItems.h"

namespace {

class EPSDialogTest : public OptionsDialogFixture {
 protected:
  void SetUp() override {
    OptionsDialogFixture::SetUp();
    RegisterEPSDialog();
    for (int n = 1; n <= 4; ++n) EPSDialogPosition(n).ReadBlock(nullptr);
  }
  void TearDown() override {
    for (TImageDocument* document : documents_) document->Free();
    OptionsDialogFixture::TearDown();
  }
  // The dialog reads no more of the document than its mode.
  TImageDocument* Document(ImageMode mode) {
    auto* document = new TImageDocument;
    documents_.push_back(document);
    document->SetMode(mode);
    return document;
  }
  static TPopup* Popup(TTGDialog* dialog, const char (&id)[5]) {
    return dynamic_cast<TPopup*>(dialog->FindSubView(FourCC(id)));
  }
  static bool Enabled(TPopup* popup, int item) {
    HMENU menu = GetControlServices().menuHandle(popup->GetMenu());
    return (GetMenuState(menu, UINT(item - 1), MF_BYPOSITION) & MF_GRAYED) == 0;
  }

  std::vector<TImageDocument*> documents_;
};

TEST_F(EPSDialogTest, ShowsTheOptionsAndKeepsThePersonsChoices) {
  TViewBuilder builder;
  std::unique_ptr<TFileFormat> registered = CreateRegisteredEpsFormat();
  EPSOptions defaults;
  defaults.encoding = kEPSJPEGMaximumEncoding;
  RegisteredEpsFormat()->SetOptions(defaults);
  std::unique_ptr<TFileFormat> save = registered->Duplicate();
  auto& format = static_cast<TEPSFormat&>(*save);
  TImageDocument* rgb = Document(kModeRGB);

  int16_t shownPreview = 0, shownEncoding = 0, previewItems = 0;
  std::vector<int> previewEntries;  // the menu item of each entry of the list
  bool dcsDimmed = false, transferShown = true;
  Answer({{kEPSOptionsTemplate, [&](TTGDialog* dialog) {
             shownPreview = Popup(dialog, "prev")->GetCurrentItem();
             shownEncoding = Popup(dialog, "code")->GetCurrentItem();
             previewItems = Popup(dialog, "prev")->CountItems();
             for (int entry = 0; entry < int(SendMessage(Item(FourCC("prev")), CB_GETCOUNT, 0, 0)); ++entry)
               previewEntries.push_back(MenuPositionOfComboEntry(Item(FourCC("prev")), entry) + 1);
             dcsDimmed = Popup(dialog, "dcs ")->IsDimmed();
             transferShown = static_cast<TCheckBox*>(dialog->FindSubView(FourCC("tran")))->IsChecked();
             SavePicture(dialog, "eps-options-dialog.png");
             // TIFF 8-bit preview, binary data, the halftone screens.
             OpenPopupList(Item(FourCC("prev")));
             PumpMessages();
             PickPopupItem(Item(FourCC("prev")), 4);
             PumpMessages();
             OpenPopupList(Item(FourCC("code")));
             PumpMessages();
             PickPopupItem(Item(FourCC("code")), 2);
             PumpMessages();
             Click(Item(FourCC("half")));
             PumpMessages();
             Click(Item(FourCC("ok  ")));
           }}});
  const CaughtFailure caught = CatchAnyFailure([&] { format.AskWriteOptions(rgb, nullptr); });
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(shownPreview, 3);   // TIFF 1-bit
  EXPECT_EQ(shownEncoding, 7);  // JPEG maximum
  EXPECT_EQ(previewItems, 4);   // no PICT previews
  // None, TIFF (1 bit/pixel), TIFF (8 bits/pixel): the separator after None
  // is no entry of its own.
  EXPECT_EQ(previewEntries, (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(dcsDimmed);
  EXPECT_FALSE(transferShown);
  EXPECT_EQ(format.Options(), (EPSOptions{kEPSTIFF8BitPreview, 0, kEPSBinaryEncoding, 0, 1, 0}));
  EXPECT_EQ(RegisteredEpsFormat()->Options(), format.Options());

  // Cancel: the save stops and the options stay.
  Answer({{kEPSOptionsTemplate, [&](TTGDialog* dialog) {
             Click(Item(FourCC("half")));
             PumpMessages();
             Click(Item(FourCC("cncl")));
             (void)dialog;
           }}});
  EXPECT_FAILURE(ErrorCode(0), format.AskWriteOptions(rgb, nullptr));
  EXPECT_EQ(format.Options().includeScreens, 1);
}

TEST_F(EPSDialogTest, ModesWithoutJPEGOrWithoutColourShowWhatTheyCanHave) {
  TViewBuilder builder;
  std::unique_ptr<TFileFormat> registered = CreateRegisteredEpsFormat();
  EPSOptions defaults;
  defaults.previewKind = kEPSTIFF8BitPreview;
  defaults.encoding = kEPSJPEGLowEncoding;
  RegisteredEpsFormat()->SetOptions(defaults);
  std::unique_ptr<TFileFormat> save = registered->Duplicate();
  auto& format = static_cast<TEPSFormat&>(*save);

  // A bitmap document: its own template, the 8-bit preview shown as 1-bit
  // and dimmed, hexadecimal in place of JPEG, the transparent whites.
  TImageDocument* bitmap = Document(kModeBitmap);
  int16_t shownPreview = 0, shownEncoding = 0;
  bool eightBit = true, jpeg = true;
  Answer({{kEPSBitmapOptionsTemplate, [&](TTGDialog* dialog) {
             shownPreview = Popup(dialog, "prev")->GetCurrentItem();
             shownEncoding = Popup(dialog, "code")->GetCurrentItem();
             eightBit = Enabled(Popup(dialog, "prev"), 4);
             jpeg = Enabled(Popup(dialog, "code"), 4);
             EXPECT_EQ(dialog->FindSubView(FourCC("tran")), nullptr);
             SavePicture(dialog, "eps-bitmap-options-dialog.png");
             Click(Item(FourCC("mask")));
             PumpMessages();
             Click(Item(FourCC("ok  ")));
           }}});
  ASSERT_FALSE(CatchAnyFailure([&] { format.AskWriteOptions(bitmap, nullptr); }).raised);
  EXPECT_EQ(shownPreview, 3);
  EXPECT_EQ(shownEncoding, 1);
  EXPECT_FALSE(eightBit);
  EXPECT_FALSE(jpeg);
  EXPECT_EQ(format.Options().transparentWhites, 1);
  EXPECT_EQ(format.Options().encoding, kEPSHexEncoding);
  // What the bitmap could only show differently stays the later saves' default.
  EXPECT_EQ(RegisteredEpsFormat()->Options().previewKind, kEPSTIFF8BitPreview);
  EXPECT_EQ(RegisteredEpsFormat()->Options().encoding, kEPSJPEGLowEncoding);
  EXPECT_EQ(RegisteredEpsFormat()->Options().transparentWhites, 1);

  // A CMYK document chooses its DCS form in the shared template.
  TImageDocument* cmyk = Document(kModeCMYK);
  Answer({{kEPSOptionsTemplate, [&](TTGDialog* dialog) {
             EXPECT_FALSE(Popup(dialog, "dcs ")->IsDimmed());
             EXPECT_TRUE(Enabled(Popup(dialog, "code"), 4));
             OpenPopupList(Item(FourCC("dcs ")));
             PumpMessages();
             PickPopupItem(Item(FourCC("dcs ")), 5);
             PumpMessages();
             Click(Item(FourCC("ok  ")));
           }}});
  ASSERT_FALSE(CatchAnyFailure([&] { format.AskWriteOptions(cmyk, nullptr); }).raised);
  EXPECT_EQ(format.Options().dcsMode, kEPSDCSColorComposite);
  EXPECT_EQ(RegisteredEpsFormat()->Options().dcsMode, kEPSDCSColorComposite);
}

}  // namespace
