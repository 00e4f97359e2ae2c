#pragma once
// The documents named on the program's command line (or handed over by a
// second instance): only the first path opens; "-p " prints it; "-t" as an
// argument of its own opens nothing.
#include <string>

struct CommandLineRequest {
  bool open = false;
  bool print = false;
  std::string path;
};

// What a command-line text asks for.
CommandLineRequest ParseCommandLine(const std::string& text);
// The shortcut's target for a path with the extension ".lnk"; else the path.
std::string ResolveShortcutPath(const std::string& path);
// Opens (and with "-p " prints) the first document of the text; every
// failure is caught here. Answers 0 when it opened, -1 otherwise.
int OpenFilesFromCommandLine(const std::string& text);
