#pragma once
// Layer menus in the running program: the menu set-up as the message loop
// runs it, items chosen with Alt held (no dialogs), and the layer count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"

namespace layers_script {

using program_script::Step;

inline void SetupMenus() { gApplication->SetupMenus(); }

inline std::string ItemText(int32_t command) {
  CountedString text;
  GetCommandText(command, text);
  return text.ToString();
}

// Two steps: Alt goes down (the loop takes the key), then the item is chosen
// (no dialogs with Alt held), the command runs and Alt comes up.
inline void ChooseWithAlt(std::vector<Step>& steps, int32_t command, Step after) {
  steps.push_back([] { InjectKey(VK_MENU, true); });
  steps.push_back([command, after] {
    SetupMenus();
    MenuCommandEntry(command);
    InjectKey(VK_MENU, false);
    after();
  });
}

inline int16_t Layers(TImageDocument* document) {
  const TLayeredImage* image = document->GetLayeredImage();
  return image->HasNoLayers() ? 0 : image->CountLayers();
}

}  // namespace layers_script
