/*
 * Connects the image document engine to the application: document hooks, views, the document
 * maker, the new-image dialog, status bar sizes, mail and layer flattening. It is meant to run
 * once at start-up, before documents are made.
 */
#include "shell/ImageDocumentHookup.h"

#include "framework/documents/DocumentServices.h"
#include "imagedata/commands/FlattenWhenTooManyLayers.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageDocumentHooks.h"
#include "imagedata/document/NewImageDialog.h"
#include "shell/EditorApplication.h"
#include "shell/Mail.h"
#include "shell/StatusText.h"
#include "views/ImageViewsStartup.h"

void InstallImageDocumentEngine() {
  InstallImageDocumentHooks();
  InstallImageViews();
  SetImageDocumentMaker(NewImageDocument);
  InstallNewImageDialog();
  GetStatusSources().documentMemorySize = DocumentMemorySize;
  GetStatusSources().documentPixelMemory = DocumentPixelMemory;
  ResetMailSession();
  InstallMailServices();
  GetDocumentServices().flattenWhenTooManyLayers = [](TBaseDocument* document, bool forced, uint8_t& makeUntitled) {
    // Documents that are not image documents are left alone, and makeUntitled keeps the caller's
    // value.
    if (auto* image = dynamic_cast<TImageDocument*>(document)) FlattenWhenTooManyLayers(*image, forced, makeUntitled);
  };
}
