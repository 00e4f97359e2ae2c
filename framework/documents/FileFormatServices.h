#pragma once
// What documents and the open and save dialogs ask of the file-format
// registry, which sits above the framework. The registry fills these in at
// start-up; an empty entry answers as noted beside it. The program-wide state
// of the format layer that the dialogs read and set lives here too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolbox/FourCharCode.h"

class TBaseDocument;
class TFileObject;

struct FileFormatServices {
  // The format that reads the file's contents (-1: none).
  std::function<int16_t(TFileObject& file)> identifyOpenFileFormat;
  // The format is a 16-bit format plug-in (false).
  std::function<bool(int16_t format)> uses16BitFile;
  // One menu text per registered format ("Name (*.EXT;*.EX2)" with the
  // patterns), only formats that can write when asked (none).
  std::function<std::vector<std::string>(bool writableOnly, bool withPatterns)> filterItems;
  // The format at a 1-based position of that list (-1).
  std::function<int16_t(int position, bool writableOnly)> indexFromListPosition;
  // The first format whose display name equals the name, ignoring case (-1).
  std::function<int16_t(const std::string& name)> findByName;
  // The format's queries: can read (false), its extension ('    '), can
  // write the document, with the Save As flag (false).
  std::function<bool(int16_t format)> canRead;
  std::function<FourCharCode(int16_t format)> extension;
  std::function<bool(int16_t format, TBaseDocument* document, bool saveAs)> canWrite;
  // How many of the document's channels the format writes (-1: unknown).
  std::function<int16_t(int16_t format, TBaseDocument* document)> channelsToWrite;
};
FileFormatServices& GetFileFormatServices();

int16_t IdentifyOpenFileFormat(TFileObject& file);
bool FileFormatUses16BitFile(int16_t format);
std::vector<std::string> BuildFileFormatFilter(bool writableOnly, bool withPatterns);
int16_t FileFormatIndexFromListPosition(int position, bool writableOnly);
int16_t FindFileFormatByName(const std::string& name);
bool FileFormatCanRead(int16_t format);
FourCharCode FileFormatExtension(int16_t format);
bool FileFormatCanWrite(int16_t format, TBaseDocument* document, bool saveAs);
int16_t FileFormatChannelsToWrite(int16_t format, TBaseDocument* document);

// Program-wide choices of the format layer (-1: no format).
struct FileFormatState {
  int16_t currentSaveFormat = -1;  // the format the next save writes
  int16_t openFormat = -1;         // the format of the last file opened
  bool pdfExportMode = false;
  bool jpegExportMode = false;
  bool alternativeSaveMode = false;
  // Set by an export save: the save goes out through an export format.
  bool exportSave = false;
  bool exportNamed = false;
};
FileFormatState& GetFileFormatState();
