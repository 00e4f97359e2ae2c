// Settings the program could not write are said in one alert, at the next
// idle moment, however often the writes fail.
#include <gtest/gtest.h>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileReplacement.h"
#include "appframe/SettingsFailureAlert.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileAndResourceLayer.h"

namespace {

class SettingsFailureAlertTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    GiveFailureAlertsTheirTexts();
    RecordedFailureAlerts().clear();
    InstallSettingsFailureAlert();
  }
  void TearDown() override {
    RemoveSettingsFailureAlert();
    RecordedFailureAlerts().clear();
    MenuAppFrameFixture::TearDown();
  }
};

TEST_F(SettingsFailureAlertTest, FailedWritesOfTheSettingsAreSaidOnce) {
  EXPECT_FALSE(ShowPendingSettingsFailure());
  ReportSettingsNotSaved("Q:\\alert test\\Lumicraft.ini", ERROR_DISK_FULL);
  ReportSettingsNotSaved("Q:\\alert test\\Lumicraft.ini", ERROR_DISK_FULL);
  ReportSettingsNotSaved("Q:\\alert test\\Registry.dat", ERROR_DISK_FULL);
  EXPECT_TRUE(RecordedFailureAlerts().empty());  // not in the middle of the write
  EXPECT_TRUE(ShowPendingSettingsFailure());
  EXPECT_FALSE(ShowPendingSettingsFailure());
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  EXPECT_EQ(RecordedFailureAlerts()[0].error, -34);
  EXPECT_EQ(RecordedFailureAlerts()[0].params[2], "save the program's settings");
  // The same file failing again later is not said again.
  ReportSettingsNotSaved("Q:\\alert test\\Lumicraft.ini", ERROR_WRITE_PROTECT);
  EXPECT_FALSE(ShowPendingSettingsFailure());
}

}  // namespace
