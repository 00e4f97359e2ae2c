#pragma once
// What the framework asks of the menu manager, which lives in the application frame above
// it. The application frame fills these in at start-up; until then they do nothing.
#include <cstdint>
#include <functional>

struct MenuServices {
  std::function<void(int32_t command, bool enabled)> setCommandEnabled;
  void SetCommandEnabled(int32_t command, bool enabled) const {
    if (setCommandEnabled) setCommandEnabled(command, enabled);
  }
};

MenuServices& GetMenuServices();
