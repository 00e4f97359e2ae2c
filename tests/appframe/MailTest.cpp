// Mail through the system's mail library: unavailable without WIN.INI's
// [Mail] MAPI entry; a message's recipients come from the address dialog
// (a closed dialog is a silent cancel); a sent message lands in the outbox
// with its attachment under the title, which cannot leave the message's
// folder.
#include <gtest/gtest.h>

#include "platform/kernel/Profile.h"
#include "appframe/Mail.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"

namespace {

class MailTest : public testing::Test {
 protected:
  void SetUp() override {
    SetWindowsDirectory(drive.Path().c_str());
    ResetMailSession();
  }
  void TearDown() override {
    ResetMailSession();
    SetWindowsDirectory(nullptr);
  }
  void Enable(const char* recipients) {
    WriteProfileString("Mail", "MAPI", "1");
    WriteProfileString("Mail", "Recipients", recipients);
    ResetMailSession();
  }

  TempDrive drive{'M'};
};

TEST_F(MailTest, WithoutTheMailEntryNothingIsAvailable) {
  EXPECT_FALSE(MailAvailable());
  WriteProfileString("Mail", "MAPI", "0");
  ResetMailSession();
  EXPECT_FALSE(MailAvailable());
  // The first answer holds for the run.
  WriteProfileString("Mail", "MAPI", "1");
  EXPECT_FALSE(MailAvailable());
}

TEST_F(MailTest, ASentMessageLandsInTheOutboxWithItsAttachment) {
  Enable(nullptr);
  ASSERT_TRUE(MailAvailable());
  drive.WriteHostFile("photo.tmp", "picture bytes");
  std::unique_ptr<DocumentMailMessage> message;
  ASSERT_FALSE(CatchAnyFailure([&] { message = NewMailMessage(); }).raised);
  ASSERT_NE(message, nullptr);
  ASSERT_FALSE(CatchAnyFailure([&] { message->Send(drive.Path("photo.tmp"), CountedString("Photo.KQD")); }).raised);
  EXPECT_EQ(drive.ReadHostFile("OUTBOX/MSG00001/Photo.KQD"), "picture bytes");
  EXPECT_EQ(drive.ReadHostFile("OUTBOX/MSG00001/MESSAGE.TXT"),
            "Type: CMC: IPM\r\nTo: Recipient;\r\nAttachment: Photo.KQD\r\n");

  // Each message its own folder; a title cannot reach outside it.
  Enable("Ann;Bob");
  ASSERT_TRUE(MailAvailable());
  ASSERT_FALSE(CatchAnyFailure([&] { message = NewMailMessage(); }).raised);
  ASSERT_FALSE(CatchAnyFailure([&] { message->Send(drive.Path("photo.tmp"), CountedString("..\\..\\x:y")); }).raised);
  EXPECT_EQ(drive.ReadHostFile("OUTBOX/MSG00002/.._.._x_y"), "picture bytes");
  EXPECT_NE(drive.ReadHostFile("OUTBOX/MSG00002/MESSAGE.TXT").find("To: Ann; Bob;\r\n"), std::string::npos);

  // A missing attachment is a mail failure.
  EXPECT_EQ(CatchAnyFailure([&] { message->Send(drive.Path("gone.tmp"), CountedString("x")); }).error, kMailErr);
}

TEST_F(MailTest, ClosingTheAddressDialogCancelsSilently) {
  Enable("");
  ASSERT_TRUE(MailAvailable());
  const CaughtFailure caught = CatchAnyFailure([&] { NewMailMessage(); });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, 0);
}

}  // namespace
