#include "shell/ImageDocumentHookup.h"

#include "imagedata/document/ImageDocumentHooks.h"
#include "shell/EditorApplication.h"
#include "shell/StatusText.h"

void InstallImageDocumentEngine() {
  InstallImageDocumentHooks();
  SetImageDocumentMaker(NewImageDocument);
  GetStatusSources().documentMemorySize = DocumentMemorySize;
  GetStatusSources().documentPixelMemory = DocumentPixelMemory;
}
