#pragma once
// The image document reads and saves through the format registry's objects:
// each TFileFormat reaches it as a DocumentFormat.
#include <memory>

#include "imagedata/document/DocumentFormat.h"

class TFileFormat;

std::unique_ptr<DocumentFormat> MakeDocumentFormat(std::unique_ptr<TFileFormat> format);
// Fills the document's format registry from the program's registry.
void RegisterDocumentFormats();
