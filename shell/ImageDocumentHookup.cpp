#include "shell/ImageDocumentHookup.h"

#include "imagedata/document/ImageDocumentHooks.h"
#include "imagedata/document/NewImageDialog.h"
#include "shell/EditorApplication.h"
#include "shell/StatusText.h"
#include "views/ImageViewsStartup.h"

void InstallImageDocumentEngine() {
  InstallImageDocumentHooks();
  InstallImageViews();
  SetImageDocumentMaker(NewImageDocument);
  InstallNewImageDialog();
  GetStatusSources().documentMemorySize = DocumentMemorySize;
  GetStatusSources().documentPixelMemory = DocumentPixelMemory;
}
