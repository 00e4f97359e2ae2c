// Feeds arbitrary bytes to the command line: the input's parts between zero
// bytes are the host's arguments. The line is read as start-up reads it, the
// document it names is found, and the line is handed over to a running
// instance and read back as the frame reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/fuzz/support/FuzzWindows.h"
#include "framework/application/ApplicationCommandLine.h"
#include "platform/kernel/Atom.h"
#include "platform/kernel/Path.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"

namespace {

void FindDocument(const std::string& text) {
  const CommandLineRequest request = ParseCommandLine(text);
  if (!request.open) return;
  if (const auto normal = NormalizeProgramPath(request.path)) {
    ProgramPathToHost(*normal);
    std::string drive, folder, name, extension;
    SplitPath(*normal, &drive, &folder, &name, &extension);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzWindows();
  std::vector<std::string> arguments{"lumicrafter"};
  const std::string all(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; arguments.size() < 32;) {
    const size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const std::string line = ProgramCommandLine(int(argv.size()), argv.data());

  // As start-up reads it.
  std::vector<char> text(line.begin(), line.end());
  text.push_back(0);
  TakeEmbeddingFlag(text.data());
  HasTestModeSwitch(text.data());
  FindDocument(text.data());

  // Handed over to the running frame, and read back as the frame does.
  HWND frame = CreateFuzzWindow(0, 100, 100);
  HandCommandLineToInstance(frame, line);
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.hwnd != frame) continue;
    char handed[257] = {};
    GlobalGetAtomName(ATOM(message.wParam), handed, 256);
    if (!TakeEmbeddingFlag(handed)) FindDocument(handed);
    GlobalDeleteAtom(ATOM(message.wParam));
  }
  DestroyWindow(frame);
  AppFrameState().embedded = false;
  return 0;
}
