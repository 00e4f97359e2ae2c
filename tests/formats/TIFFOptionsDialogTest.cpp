// The TIFF save options on the screen: the dialog shows the format's byte
// order and LZW choice, OK stores the new ones in the format and in the
// registered format (so the preference unit writes them), Cancel stops the
// save.
#include "tests/formats/OptionsDialogFixture.h"

#include "formats/TIFFFormat.h"
#include "formats/TIFFOptionsDialog.h"
#include "tests/color/StreamBytes.h"

namespace {

class TIFFOptionsDialogTest : public OptionsDialogFixture {
 protected:
  void SetUp() override {
    OptionsDialogFixture::SetUp();
    // The base fixture comes up first; the position object is reached through a global function,
    // so each test puts it through a null read before any dialog opens.
    TIFFDialogPosition().ReadBlock(nullptr);
  }
};

TEST_F(TIFFOptionsDialogTest, TheDialogSetsByteOrderAndLZW) {
  TViewBuilder builder;
  std::unique_ptr<TFileFormat> registered = CreateRegisteredTIFFFormat();
  // Little-endian without LZW has to be set before Duplicate, because the copy that is saved takes
  // its options from the registered format at that moment.
  RegisteredTIFFFormat()->SetOptions(true, false);
  std::unique_ptr<TFileFormat> save = registered->Duplicate();
  auto& format = static_cast<TTIFFFormat&>(*save);

  // Both start at values the checks below reject, so a dialog that never appeared would fail the
  // test.
  int16_t shownOrder = 0;
  bool shownLZW = true;
  // The callback runs while AskWriteOptions has the dialog open. Messages are pumped after each
  // click so that the choice is handled before OK is pressed.
  Answer({{kTIFFOptionsTemplate, [&](TTGDialog* dialog) {
             shownOrder = dialog->GetRadioIndexByKey(FourCC("byte"));
             shownLZW = static_cast<TCheckBox*>(dialog->FindSubView(FourCC("lzw ")))->IsChecked();
             SavePicture(dialog, "tiff-options-dialog.png");
             Click(Item(FourCC("macn")));
             PumpMessages();
             Click(Item(FourCC("lzw ")));
             PumpMessages();
             Click(Item(FourCC("ok  ")));
           }}});
  const CaughtFailure caught = CatchAnyFailure([&] { format.AskWriteOptions(nullptr, nullptr); });
  ASSERT_FALSE(caught.raised) << caught.error;
  // Radio index 1 is little-endian and 2 is big-endian, as the second dialog shows after "macn"
  // was stored.
  EXPECT_EQ(shownOrder, 1);
  EXPECT_FALSE(shownLZW);
  EXPECT_FALSE(format.LittleEndian());
  EXPECT_TRUE(format.UseLZW());
  // The dialog ran on the duplicate, so these values can only come from OK also updating the
  // registered format.
  EXPECT_FALSE(TIFFPrefsUnit().LittleEndian());
  EXPECT_TRUE(TIFFPrefsUnit().UseLZW());

  // Cancel: the save stops and the options stay.
  Answer({{kTIFFOptionsTemplate, [&](TTGDialog* dialog) {
             shownOrder = dialog->GetRadioIndexByKey(FourCC("byte"));
             // Picking the other byte order first gives Cancel something to discard; without it, a
             // Cancel that stored the choice would go unnoticed.
             Click(Item(FourCC("ibmp")));
             PumpMessages();
             Click(Item(FourCC("cncl")));
           }}});
  // Cancel leaves by raising a failure with error 0, not by a return value.
  EXPECT_FAILURE(ErrorCode(0), format.AskWriteOptions(nullptr, nullptr));
  EXPECT_EQ(shownOrder, 2);
  EXPECT_FALSE(format.LittleEndian());
  EXPECT_TRUE(format.UseLZW());
}

TEST(TIFFPrefsUnitTest, TwoBooleanBytes) {
  // The local owns the object that RegisteredTIFFFormat() returns, so it has to live until the
  // last check.
  std::unique_ptr<TFileFormat> registered = CreateRegisteredTIFFFormat();
  // The first byte is the byte order and the second is LZW: {0, 1} means big-endian with LZW.
  EXPECT_FALSE(ReadBytesWith({0, 1}, [](TStreamReader& reader) { TIFFPrefsUnit().ReadBlock(&reader); }).raised);
  EXPECT_FALSE(RegisteredTIFFFormat()->LittleEndian());
  EXPECT_TRUE(RegisteredTIFFFormat()->UseLZW());
  EXPECT_EQ(WrittenBytes([](TStreamWriter& writer) { TIFFPrefsUnit().WriteBlock(writer); }),
            (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(TIFFPrefsUnit().Version(), 4);
  EXPECT_EQ(TIFFPrefsUnit().MinimumVersion(), 4);
  // A null reader restores the defaults, little-endian without LZW. Both differ from the bytes
  // read above, so the reset is visible.
  TIFFPrefsUnit().ReadBlock(nullptr);
  EXPECT_TRUE(RegisteredTIFFFormat()->LittleEndian());
  EXPECT_FALSE(RegisteredTIFFFormat()->UseLZW());
}

}  // namespace
