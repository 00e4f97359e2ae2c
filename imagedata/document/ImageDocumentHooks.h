#pragma once
// How the layers below reach the image document: the menus' channel names
// and image mode, and making a document for the application.
#include <cstdint>

class TBaseDocument;
class TFileObject;

// Fills the channel and mode entries of the image-document hooks.
void InstallImageDocumentHooks();
// A new image document initialised for the file and format index (the
// application's MakeDocument).
TBaseDocument* NewImageDocument(TFileObject* file, int16_t formatIndex);
// The composite's bytes, saturated to 2^31 - 1 where 32 bits signed hold
// them (-1 above), and the bytes of all planes; 0 for other documents.
int32_t DocumentMemorySize(TBaseDocument* document);
int32_t DocumentPixelMemory(TBaseDocument* document);
