// The program's entry from the host: the outermost failure frame, the
// command line in the program's own form, the display, then WinMain. Without
// a display the program starts up on the virtual screen and ends as soon as
// its start-up is done.
#include <cstdio>
#include <string>

#include "platform/display/Display.h"
#include "platform/kernel/Module.h"
#include "platform/user/Message.h"
#include "program/ProgramServices.h"
#include "appframe/ProgramEntry.h"
#include "toolbox/Failure.h"

int main(int argc, char** argv) {
  InitFailureHandling();
  int result = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (!StartDisplay()) {
          std::fprintf(stderr, "Lumicrafter: nothing to show; the program ends after start-up.\n");
          // Once start-up is done and nothing is left to do, the run ends.
          SetMessageWaitHook([] {
            PostQuitMessage(0);
            SetMessageWaitHook(nullptr);
            return true;
          });
        }
        InstallProgramServices();
        std::string line = ProgramCommandLine(argc, argv);
        result = WinMain(GetModuleHandle(nullptr), nullptr, line.data(), 1 /* SW_SHOWNORMAL */);
        StopDisplay();
      })) {
    frame.Catch();
    result = 1;
  }
  frame.Pop();
  return result;
}
