#pragma once
// The guide strings (string list 10000) and where the guided data
// collections lie: beside the program, under the INI value "DataDirectory",
// or in the settings folder.
#include <cstdint>
#include <string>

#include "toolbox/FileSpec.h"

constexpr uint16_t kGuideStringList = 10000;
// Data items among the guide strings.
enum : int16_t {
  kHoldFolderItem = 2,
  kSamplePhotosItem = 30,
  kDecorationsItem = 49,
  kPictureLibraryGuideItem = 93,
  kTemplatesItem = 94,
  kPastedLayerNameItem = 115,
  kBackgroundsItem = 120,
};
constexpr int32_t kHoldSaveRequest = 20001;

std::string GetGuideString(int16_t item);

// A relative path written with ':' between folder names: a leading ':' is
// dropped, every other ':' not followed by '\' becomes '\'.
std::string ConvertGuidePath(const std::string& relative);

// The path of data item n: beside the program when it exists there, else
// under "DataDirectory" (appended with no separator: the INI value ends with
// one), else in the settings folder. Answers true when the item exists at
// none of them; the spec then names it in the settings folder, which is
// writable where the program's folder may not be.
bool GetDataFolderPath(int16_t item, FileSpec& spec);

struct SaveDialogOptions;
// Arms the save of a held photo: the next Save As proposes the path (in the
// hold folder, where its dialog then opens).
void RequestHoldSave(const std::string& proposedPath);
// The guided part of the save dialog's set-up: Save As (32) with the hold
// request 20001 chooses dialog 10000 and proposes the held photo's path;
// every Save As clears the request.
void GuideFileDialogHook(int32_t command, SaveDialogOptions& options);
