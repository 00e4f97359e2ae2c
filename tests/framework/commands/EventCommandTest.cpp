// Event commands made for the application.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/application/Application.h"
#include "framework/commands/EventCommand.h"
#include "tests/support/FailureTesting.h"

namespace {

// Checks that the command holds its own copy of the event record and has the application as both
// context and target.
TEST(EventCommandTest, ApplicationEventCommandCarriesTheEventAndSurvivesFree) {
  auto* app = new TApplication;
  app->Init(FourCC("VXUT"));
  ASSERT_EQ(gApplication, app);
  uint8_t event[kEventRecordSize];
  // Gives neighbouring bytes different values, 1, 8, 15, 22 and so on, so a shifted copy would not
  // compare equal.
  for (size_t i = 0; i < sizeof event; ++i) event[i] = uint8_t(i * 7 + 1);
  std::unique_ptr<TEventCommand> command = NewApplicationEventCommand(event);
  EXPECT_EQ(command->GetCommandNumber(), 0);
  EXPECT_EQ(command->GetContext(), app);
  EXPECT_EQ(command->GetTarget(), app);
  EXPECT_EQ(std::memcmp(command->Event().data(), event, sizeof event), 0);
  command->Free();  // keeps the object: the caller still owns it
  EXPECT_EQ(command->Event()[3], event[3]);
  EXPECT_FAILURE(0x8001, command->Process());
  // Destroyed while the application it refers to still exists.
  command.reset();
  app->Free();
}

}  // namespace
