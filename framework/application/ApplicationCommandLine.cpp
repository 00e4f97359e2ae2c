/*
 * Turns the text of a command line into one opened or printed document. OpenFilesFromCommandLine
 * parses the text into a request, follows a shortcut to its target and then hands the path to the
 * application's services. Which service gets it depends on whether an image view is active:
 * without one the document is opened, with one only a print request goes further. Failures raised
 * on the way end in its failure frame and become the answer -1.
 */
#include "framework/application/ApplicationCommandLine.h"

#include <algorithm>
#include <cctype>

#include "framework/application/Application.h"
#include "framework/application/ShellShortcut.h"
#include "framework/commands/ApplicationServices.h"
#include "toolbox/Failure.h"
#include "toolbox/RecentFiles.h"

namespace {

constexpr int16_t kCannotOpenWhileViewActiveAlert = 10004;

// "-t" counts only as an argument of its own, not inside a path.
bool HasTestSwitch(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, end - start, "-t") == 0) return true;
    // Doubled blanks only give empty pieces, which never equal "-t".
    start = end + 1;
  }
  return false;
}

bool HasShortcutExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  // The unsigned char parameter matters: tolower is undefined for negative values, which plain
  // char can give for accented letters.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".lnk";
}

void ShowCannotOpenAlert() {
  auto& services = GetApplicationServices();
  if (services.showAlert) services.showAlert(kCannotOpenWhileViewActiveAlert, {});
}

}  // namespace

CommandLineRequest ParseCommandLine(const std::string& text) {
  CommandLineRequest request;
  if (text.empty() || HasTestSwitch(text)) return request;
  std::string rest = text;
  if (size_t p = text.find("-p "); p != std::string::npos) {
    request.print = true;
    // Everything up to and including the switch is dropped, so "-p C:\a.txt" leaves "C:\a.txt".
    rest = text.substr(p + 3);
  }
  if (rest.empty()) return request;
  // A blank followed two characters later by ':' starts a second path.
  for (size_t i = 0; i + 2 < rest.size(); ++i) {
    // In "C:\a.txt D:\b.txt" the blank is at 8 and the second colon at 10, so the text is cut to
    // its first 8 characters. Blanks inside a name stay, as in "C:\my file.txt".
    if (rest[i] == ' ' && rest[i + 2] == ':') {
      rest.resize(i);
      break;
    }
  }
  request.open = true;
  request.path = rest;
  return request;
}

std::string ResolveShortcutPath(const std::string& path) {
  if (!HasShortcutExtension(path)) return path;
  // A link that cannot be followed leaves no path to open.
  std::string target;
  ResolveShellShortcut(path, target);
  return target;
}

int OpenFilesFromCommandLine(const std::string& text) {
  const CommandLineRequest request = ParseCommandLine(text);
  if (!request.open) return -1;
  const std::string path = ResolveShortcutPath(request.path);
  auto& services = GetApplicationServices();
  int outcome = -1;
  FailureFrame frame;
  if (!frame.Try([&] {
        const bool viewActive = services.hasActiveImageView && services.hasActiveImageView();
        if (!viewActive) {
          outcome = services.openDocumentFromCommand
                        ? services.openDocumentFromCommand(kOpenPathCommand, 0, path)
                        : -1;
        } else if (request.print) {
          const std::string cut = path.substr(0, 255);
          // A file whose format is not identified leaves the outcome at -1 without an alert.
          if (IdentifyFileFormat(cut).error == 0) {
            const bool found = services.printOpenDocument && services.printOpenDocument(cut);
            outcome = found ? 0 : -1;
            if (!found) ShowCannotOpenAlert();
          }
        } else {
          ShowCannotOpenAlert();
        }
      })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    outcome = -1;
    // A file that cannot be opened says why, as it does from File > Open.
    if (error != 0 && gApplication != nullptr) gApplication->ShowError(error, message);
  }
  frame.Pop();
  // Runs after the frame is popped, and only for outcome 0, whether the document was just opened
  // or was found by printOpenDocument.
  if (outcome == 0 && request.print && services.postFrameCommand) services.postFrameCommand(kPrintCommand);
  return outcome;
}
