/*
 * Passes format questions on to callbacks held in one shared table, and answers a fixed default
 * while a callback is not set. The wrappers look the table up on every call, so an entry filled in
 * or replaced later takes effect at once.
 */
#include "framework/documents/FileFormatServices.h"

// Built on the first call, so start-up code may fill entries in whatever order the units
// initialise.
FileFormatServices& GetFileFormatServices() {
  static FileFormatServices services;
  return services;
}

FileFormatState& GetFileFormatState() {
  static FileFormatState state;
  return state;
}

int16_t IdentifyOpenFileFormat(TFileObject& file) {
  auto& services = GetFileFormatServices();
  return services.identifyOpenFileFormat ? services.identifyOpenFileFormat(file) : int16_t(-1);
}

// A negative format, the value for none, is refused before the callback, which therefore sees only
// indexes from 0 up.
bool FileFormatUses16BitFile(int16_t format) {
  auto& services = GetFileFormatServices();
  return format >= 0 && services.uses16BitFile && services.uses16BitFile(format);
}

std::vector<std::string> BuildFileFormatFilter(bool writableOnly, bool withPatterns) {
  auto& services = GetFileFormatServices();
  return services.filterItems ? services.filterItems(writableOnly, withPatterns) : std::vector<std::string>{};
}

int16_t FileFormatIndexFromListPosition(int position, bool writableOnly) {
  auto& services = GetFileFormatServices();
  return services.indexFromListPosition ? services.indexFromListPosition(position, writableOnly) : int16_t(-1);
}

int16_t FindFileFormatByName(const std::string& name) {
  auto& services = GetFileFormatServices();
  return services.findByName ? services.findByName(name) : int16_t(-1);
}

bool FileFormatCanRead(int16_t format) {
  auto& services = GetFileFormatServices();
  return format >= 0 && services.canRead && services.canRead(format);
}

// The && binds tighter than the ?:, so a negative format and an empty entry both give four spaces.
FourCharCode FileFormatExtension(int16_t format) {
  auto& services = GetFileFormatServices();
  return format >= 0 && services.extension ? services.extension(format) : FourCC("    ");
}

bool FileFormatCanWrite(int16_t format, TBaseDocument* document, bool saveAs) {
  auto& services = GetFileFormatServices();
  return format >= 0 && services.canWrite && services.canWrite(format, document, saveAs);
}

int16_t FileFormatChannelsToWrite(int16_t format, TBaseDocument* document) {
  auto& services = GetFileFormatServices();
  return format >= 0 && services.channelsToWrite ? services.channelsToWrite(format, document) : int16_t(-1);
}
