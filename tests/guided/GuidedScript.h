#pragma once
// The program run through a script (see ProgramScript.h) with its guided
// interface, and what the guided tests read of it.
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "guided/GuideCommand.h"
#include "guided/GuidedFace.h"
#include "guided/GuidedStartup.h"
#include "platform/user/Dialog.h"
#include "appframe/ModalDialog.h"
#include "platform/user/Input.h"
#include "tests/program/ProgramScript.h"

namespace guided_script {

using program_script::Step;

inline int RunGuided(const char* folder, std::vector<Step> steps) {
  InstallGuidedInterface();
  return program_script::RunScript(folder, std::move(steps));
}

// The guide commands waiting in the application's queue, oldest first.
inline std::vector<int32_t> QueuedGuideCommands() {
  std::vector<int32_t> numbers;
  TCommandQueue& queue = gApplication->GetCommandQueue();
  for (size_t i = queue.GetSize(); i >= 1; --i)
    if (auto* command = dynamic_cast<TGuideCommand*>(queue.At(i))) numbers.push_back(command->GuideNumber());
  return numbers;
}

// Posts a guide command as a button does and has the queue performed at
// once, as the next pass of the message loop would (a modal alert it shows
// runs the next steps inside it).
inline void Perform(int32_t number) {
  PostGuideCommand(number);
  gApplication->ProcessPendingCommands();
}

using program_script::AnswerAlert;

}  // namespace guided_script
