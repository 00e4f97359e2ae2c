#pragma once
// Start-up of the framework before the application object exists, and its
// shut-down at the end of the run.
#include <array>
#include <cstdint>

// Workers, international settings, the drawing layer, the menu bar, the
// application palette, the scratch port and the clipboard behaviour.
void InitFrameworkToolbox();
// Shared objects of the framework classes and the hidden child window.
void InitFrameworkClasses();
// End of the run: the timer, the recent files, the keyboard speed, the
// framework, the menus, the drawing layer and the file worker.
void ShutDownApplication();
// Event 37 to the application, then its lists, queue and object.
void ShutdownFramework();

// Decimal, thousands and list separators read from the "intl" section.
struct InternationalCharacters {
  char decimal = '.';
  char thousands = ',';
  char list = ',';
};
const InternationalCharacters& GetInternationalCharacters();

// The record of the system that the engine reads.
struct EnvironmentRecord {
  int16_t systemVersion = 0;
  std::array<bool, 9> capabilities{};
};
const EnvironmentRecord& GetEnvironmentRecord();

// The framework's shared drawing values.
struct SharedPoint {
  int16_t v = 0;
  int16_t h = 0;
};
SharedPoint FrameworkDefaultPoint();  // 4 by 4
int ScreenWidth();
int ScreenHeight();
