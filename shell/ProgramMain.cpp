// Program entry. For now it starts the toolbox under the outermost failure
// frame and reports what is not built yet.
#include <cstdio>

#include "toolbox/Failure.h"

int main(int, char**) {
  InitFailureHandling();
  int result = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        std::printf(
            "Lumicrafter 1.0: the toolbox started. The window system, the image engine and the "
            "user interface are not built yet, so there is nothing to show.\n");
      })) {
    frame.Catch();
    result = 1;
  }
  frame.Pop();
  return result;
}
