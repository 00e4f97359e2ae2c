#pragma once
// Path and file-system routines of the application frame: splitting paths into drive,
// folder, name and extension, their parts, drive letters, and what the file
// layer and the file dialogs ask of files and volumes.
#include <cstdint>
#include <string>

#include "platform/kernel/File.h"

// Any output may be null. The folder keeps its final separator; the
// extension keeps its "."; a name beginning with "." has no extension there.
void SplitPath(const char* path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension);
// Removes a final backslash unless it is the trail byte of a double-byte
// character or, with keepRoot, it follows a ":". Answers the new length.
size_t StripTrailingBackslash(std::string& path, bool keepRoot);
size_t AppendBackslash(std::string& path);
// Parts: 1 drive, 2 folder, 3 drive and folder (no final backslash), 4 drive,
// folder and name, 5 name with extension, 6 name, 7 extension. On Win32s a
// name longer than 8 characters or with a blank sets the flag and is cut to 8.
size_t GetPathPart(const char* path, std::string& out, int part, bool* cut);
int DriveLetterToNumber(char letter);
char DriveNumberToLetter(int number);
std::string GetCurrentFolder();
bool FileExists(const char* path);
// Answers the system call's result; never raises.
bool GetVolumeSpace(const char* path, uint32_t* usedKB, uint32_t* freeKB, uint32_t* bytesPerSector,
                    uint32_t* totalBytes);
bool FindFileData(const char* path, WIN32_FIND_DATA* out);
int32_t GetFileSizeByName(const char* path);
// Seconds since 1 January 1970 of the last write, the fields read as local
// time without daylight saving; -1 for a missing file.
int64_t GetFileModificationTime(const char* path);
