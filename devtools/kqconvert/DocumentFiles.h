#pragma once
// Image documents opened and saved as the program's Open and Save do it,
// for the developer tools (kqconvert, the fuzz targets): the registry
// identifies a file by its name and type, then by its contents, and the
// document reads it through its file handler; a save goes through the file
// handler into a new file beside the target that replaces it once complete.
// Paths are the program's (C:\dir\file.kqd); failures raise as in the
// program.
#include <cstdint>
#include <memory>
#include <string>

class TImageDocument;

struct ImageDocumentDeleter {
  void operator()(TImageDocument* document) const;
};
using ImageDocumentHolder = std::unique_ptr<TImageDocument, ImageDocumentDeleter>;

ImageDocumentHolder OpenDocumentFile(const std::string& path);

// The first registered format that writes files of the extension (without
// its dot, any case) and holds the document, at least flattened; -1: none.
int16_t WritingFormatForExtension(TImageDocument& document, const std::string& extension);

// Saves the document to the path with the registered format, as Save does
// once the save dialog has answered: a document the format holds only
// flattened, or without its extra channels, is saved so, as the dialog's
// option boxes ask. False when the format cannot hold it even so.
bool SaveDocumentFile(TImageDocument& document, const std::string& path, int16_t format);
