/*
 * Turns an operating system error number into one of the program's file error codes through a
 * single switch; some numbers share a code, and a number not listed, 0 included, becomes kIOErr.
 */
#include "toolbox/FileErrors.h"

ErrorCode MapWin32ErrorToFileError(DWORD error) {
  switch (error) {
    case 2:
    case 3: return kFileNotFoundErr;
    case 4: return kTooManyFilesErr;
    case 5: return kFileLockedErr;
    case 12: return kPermissionErr;
    case 13: return kRefNumErr;
    case 14: return kFileMemFullErr;
    case 15:
    case 20: return kNoSuchVolumeErr;
    case 17: return -1;
    case 19: return kWritePermErr;
    case 22: return kBadNameErr;
    case 25: return kPositionErr;
    case 112: return kDiskFullErr;
    case 82: return kFolderWriteProtectedErr;
    case 267: return kNameIsFolderErr;
    case 1921: return kLinkLoopErr;
    default: return kIOErr;
  }
}
