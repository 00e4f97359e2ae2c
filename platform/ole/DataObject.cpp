/*
 * Frees what a STGMEDIUM carries, choosing the call by its tymed, unless pUnkForRelease is set:
 * then that object is released and the handle is left alone. Each path past the null check ends
 * with an empty medium, so a second call finds nothing to free.
 */
#include "platform/ole/DataObject.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/kernel/GlobalMemory.h"

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
    *medium = STGMEDIUM{};
    return;
  }
  switch (medium->tymed) {
    case TYMED_HGLOBAL:
      if (medium->handle != nullptr) GlobalFree(medium->handle);
      break;
    case TYMED_GDI:
      if (medium->handle != nullptr) DeleteObject(static_cast<HGDIOBJ>(medium->handle));
      break;
    case TYMED_MFPICT:
      if (medium->handle != nullptr) {
        // The metafile is a separate object that the block only names, so it goes first, while the
        // block can still be read.
        if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(medium->handle))) {
          if (picture->hMF != nullptr) DeleteMetaFile(picture->hMF);
          GlobalUnlock(medium->handle);
        }
        GlobalFree(medium->handle);
      }
      break;
    case TYMED_ISTREAM:
      if (medium->pstm != nullptr) medium->pstm->Release();
      break;
    case TYMED_ISTORAGE:
      if (medium->pstg != nullptr) medium->pstg->Release();
      break;
    case TYMED_FILE:
      CoTaskMemFree(medium->lpszFileName);
      break;
    default:
      break;
  }
  *medium = STGMEDIUM{};
}
