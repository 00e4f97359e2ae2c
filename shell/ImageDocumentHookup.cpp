#include "shell/ImageDocumentHookup.h"

#include "imagedata/document/ImageDocumentHooks.h"
#include "shell/EditorApplication.h"
#include "shell/StatusText.h"
#include "views/ImageViewsStartup.h"

void InstallImageDocumentEngine() {
  InstallImageDocumentHooks();
  InstallImageViews();
  SetImageDocumentMaker(NewImageDocument);
  GetStatusSources().documentMemorySize = DocumentMemorySize;
  GetStatusSources().documentPixelMemory = DocumentPixelMemory;
}
