/*
 * Reads guide strings by item number, turns the relative paths among them into Windows paths,
 * finds which data folder holds such an item, and sets up the save dialog for a held photo. The
 * save works in two halves: RequestHoldSave stores the path here and arms a request number in the
 * shell, and the next Save As that reaches GuideFileDialogHook uses both and clears them.
 */
#include "guided/GuideStrings.h"

#include "framework/documents/DocumentServices.h"

#include "framework/application/ResourceGetters.h"
#include "guided/GuidedFace.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Module.h"
#include "toolbox/Folder.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/IniFile.h"

namespace {

constexpr int32_t kSaveAsCommand = 32;
constexpr int16_t kHoldSaveDialog = 10000;

bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

FileSpec SpecOf(const std::string& path) {
  FileSpec spec;
  spec.name = path.substr(0, 255);
  return spec;
}

}  // namespace

std::string GetGuideString(int16_t item) {
  std::string text;
  LoadListString(text, kGuideStringList, uint16_t(item));
  return text;
}

std::string ConvertGuidePath(const std::string& relative) {
  std::string path;
  for (size_t i = 0; i < relative.size(); ++i) {
    const char c = relative[i];
    if (c != ':') {
      path += c;
      continue;
    }
    if (i == 0) continue;
    // ":Guide:Photos" gives "Guide\Photos", while "C:\Data" keeps its colon because a '\' follows
    // it. A ':' at the very end becomes '\'; the length test comes first so that no character past
    // the end is read.
    path += (i + 1 < relative.size() && relative[i + 1] == '\\') ? ':' : '\\';
  }
  return path;
}

bool GetDataFolderPath(int16_t item, FileSpec& spec) {
  const std::string program = WithSeparator(FileSpecToPath(GetModuleFolderSpec(GetModuleHandle(nullptr))));
  const std::string relative = ConvertGuidePath(GetGuideString(item));
  if (Exists(program + relative)) {
    spec = SpecOf(program + relative);
    return false;
  }
  const std::string data = GetIniString("DataDirectory", program.c_str()) + relative;
  if (Exists(data)) {
    spec = SpecOf(data);
    return false;
  }
  const std::string settings = WithSeparator(GetSettingsFolder()) + relative;
  spec = SpecOf(settings);
  return !Exists(settings);
}

namespace {

std::string gHoldSavePath;

}  // namespace

void RequestHoldSave(const std::string& proposedPath) {
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr) return;
  // Stored only once a shell exists to carry the request; a second request before the dialog opens
  // replaces the path.
  gHoldSavePath = proposedPath;
  shell->SetSaveDialogRequest(kHoldSaveRequest);
}

void GuideFileDialogHook(int32_t command, SaveDialogOptions& options) {
  if (command != kSaveAsCommand) return;
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr) return;
  if (shell->SaveDialogRequest() == kHoldSaveRequest) {
    options.dialogId = kHoldSaveDialog;
    // The dialog opens in the hold folder through the path it proposes, not
    // through the process's current folder, which every thread shares.
    if (!gHoldSavePath.empty()) options.proposedName = gHoldSavePath;
  }
  // Request and path go together, so a later ordinary Save As does not propose this photo again.
  shell->SetSaveDialogRequest(0);
  gHoldSavePath.clear();
}
