#pragma once
// File error codes and the mapping from the operating system's error numbers.
#include "platform/kernel/Win32Types.h"
#include "toolbox/ErrorCodes.h"

constexpr ErrorCode kDiskFullErr = -34;      // not enough room
constexpr ErrorCode kNoSuchVolumeErr = -35;
constexpr ErrorCode kIOErr = -36;
constexpr ErrorCode kBadNameErr = -37;
constexpr ErrorCode kPositionErr = -40;      // seek failed
constexpr ErrorCode kFileMemFullErr = -41;
constexpr ErrorCode kTooManyFilesErr = -42;
constexpr ErrorCode kFileNotFoundErr = -43;
constexpr ErrorCode kWritePermErr = -44;
constexpr ErrorCode kDuplicateFileErr = -48;  // a file of that name exists
constexpr ErrorCode kFileLockedErr = -45;
constexpr ErrorCode kParamErr = -50;
constexpr ErrorCode kRefNumErr = -51;        // file size unreadable
constexpr ErrorCode kPermissionErr = -54;
constexpr ErrorCode kResModuleMissingErr = -193;
constexpr ErrorCode kPathTooLongErr = 1;     // a path longer than its buffer
// Why a file could not be written in a place, beyond the codes above: no file
// can be made in its folder, a folder has its name, its links lead round in a
// loop.
constexpr ErrorCode kFolderWriteProtectedErr = -25910;
constexpr ErrorCode kNameIsFolderErr = -25920;
constexpr ErrorCode kLinkLoopErr = -25930;

ErrorCode MapWin32ErrorToFileError(DWORD error);
