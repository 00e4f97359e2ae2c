#pragma once
// The four most recent documents, kept in the INI file (FILE1 to FILE4) and
// shown at the end of the File menu, and the identification of a file's
// format for the open-recent path.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "toolbox/ErrorCodes.h"
#include "toolbox/FileSpec.h"

constexpr int kRecentFileCount = 4;
constexpr int16_t kFirstRecentFileCommand = 9856;
constexpr ErrorCode kNoFileFormatErr = -25600;

// Entry 0 is the most recent; empty entries come last.
const std::array<std::string, kRecentFileCount>& RecentFileEntries();
bool RecentFilesChanged();
void LoadRecentFiles();
void SaveRecentFiles();
// A path already listed (compared without regard to case) changes nothing.
void AddRecentFile(const std::string& path);
// Forgets the list and the menu state (tests).
void ResetRecentFiles();

// Up to 30 characters unchanged; else first component, "\..." and the last
// component, cut to 30 characters and "..." beyond 33.
std::string AbbreviatePath(const std::string& path);
// "&n " and the abbreviated path with every '&' doubled.
std::string RecentFileMenuLabel(int index, const std::string& path);

// What the menu layer gives the rebuild (positions are 0-based in the File
// menu).
struct RecentFilesMenuHost {
  std::function<bool()> itemsDisabled;
  std::function<int()> fileMenuItemCount;
  std::function<void(int position, const std::string& label, bool enabled, int16_t command)>
      setItem;
  std::function<void(int beforePosition, const std::string& label, bool enabled,
                     int16_t command)>
      insertItem;
  std::function<void(int beforePosition)> insertSeparator;
};
void SetRecentFilesMenuHost(RecentFilesMenuHost host);
void RebuildRecentFilesMenu();

struct FileFormatResult {
  ErrorCode error = 0;
  int16_t formatIndex = -1;
};
// The format registry's identification of a file by its file spec, its
// last-write time stamp and its size: a format index, or -1 for none.
using FileFormatIdentifier =
    std::function<int16_t(const FileSpec& spec, uint32_t modified, int64_t size)>;
void SetFileFormatIdentifier(FileFormatIdentifier identifier);
// The path of entry n of the open-documents list.
void SetListedDocumentPathProvider(std::function<std::string(int index)> provider);
// -43 missing, -1 under 10 bytes, -25600 no format.
FileFormatResult IdentifyFileFormat(const std::string& path);
FileFormatResult IdentifyListedFileFormat(int index, std::string& path, size_t size);
