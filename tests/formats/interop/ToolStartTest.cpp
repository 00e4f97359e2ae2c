// The command-line tools start light: no display or font library is loaded
// by a run that never shows or draws anything, and Highway's load-time clock
// measurement is answered by the tool itself. The dynamic linker's own log
// (LD_DEBUG) says what each run loaded and bound.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sstream>

#include "tests/jpeg/interop/InteropFiles.h"

namespace {

const fs::path kSeeds = fs::path(LUMI_SOURCE_DIR) / "devtools/fuzz/native/seeds";

std::string Text(const fs::path& p) {
  const std::vector<uint8_t> bytes = ReadAll(p);
  return std::string(bytes.begin(), bytes.end());
}

// Runs a tool with the dynamic linker's log of loaded files and bindings on
// its standard error; answers the exit status and keeps the log.
int RunLogged(const char* tool, const std::string& arguments, const fs::path& log) {
  const std::string command = "LD_DEBUG=files,bindings " + Quote(fs::path(LUMI_BIN_DIR) / tool) + " " +
                              arguments + " 2>" + Quote(log) + " >/dev/null";
  const int status = Shell(command);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ExpectALightStart(const char* tool, const std::string& log) {
  SCOPED_TRACE(tool);
  for (const char* library : {"libX11", "libXext", "libfreetype"})
    EXPECT_EQ(log.find(std::string("file=") + library), std::string::npos) << library << " was loaded";
  // "binding file FROM [n] to TO [n]: normal symbol `NAME'": the library's
  // own call of the measurement goes to the tool.
  const std::string symbol = "`_ZN3hwy8platform15TimerResolutionEv'";
  std::istringstream lines(log);
  std::string line, boundTo;
  while (std::getline(lines, line)) {
    if (line.find(symbol) == std::string::npos || line.find("libhwy") == std::string::npos) continue;
    const size_t to = line.find(" to ");
    if (to == std::string::npos) continue;
    boundTo = line.substr(to + 4, line.find(" [", to + 4) - (to + 4));
  }
  EXPECT_EQ(fs::path(boundTo).filename(), tool) << "bound to " << boundTo;
}

TEST(ToolStart, ToolsLoadNoDisplayOrFontLibraryAndAnswerHighwaysClockMeasurement) {
  const fs::path dir = EmptyWorkDir("tool-start");
  const fs::path log = dir / "log.txt";
  const std::string seed = Quote(kSeeds / "flat-packed.kqd");

  ASSERT_EQ(RunLogged("kqconvert", seed + " " + Quote(dir / "a.tif"), log), 0) << Text(log);
  ExpectALightStart("kqconvert", Text(log));
  ASSERT_EQ(RunLogged("kqconvert", seed + " " + Quote(dir / "a.jpg"), log), 0) << Text(log);
  ASSERT_EQ(RunLogged("kqtiff", "copy " + Quote(dir / "a.tif") + " " + Quote(dir / "b.tif"), log), 0) << Text(log);
  ExpectALightStart("kqtiff", Text(log));
  ASSERT_EQ(RunLogged("kqjpeg", "decode " + Quote(dir / "a.jpg") + " " + Quote(dir / "c.ppm"), log), 0)
      << Text(log);
  ExpectALightStart("kqjpeg", Text(log));
}

}  // namespace
