#pragma once
// The one list of every file format the program knows: the two native
// formats at fixed positions 0 (the product's) and 1 (the professional
// editor's), then the other formats in sorted order. It answers which format
// reads a file by a fixed sequence of tests over all formats and remembers
// the last answer.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/FileFormat.h"
#include "toolbox/FileSpec.h"

class TFileObject;

// Formats at these registry indices or above are not remembered as having
// failed their content test.
constexpr int16_t kContentMemoSize = 100;

class TFileFormatRegistry {
 public:
  TFileFormatRegistry(std::unique_ptr<TFileFormat> productNative,
                      std::unique_ptr<TFileFormat> professionalNative);

  // Sorted insertion: by second name (letter case ignored), then the higher
  // sort rank, then the name; before the first format that does not sort
  // before it, so that among equal keys the later one comes first.
  void Insert(std::unique_ptr<TFileFormat> format);
  // Gives each format its registry index.
  void NumberFormats();

  int16_t Count() const { return int16_t(list_.size() + 2); }
  // None for an index outside the registry.
  TFileFormat* Get(int16_t index) const;
  // The lowest index whose name equals the name, letter case ignored; -1.
  int16_t FindByName(const CountedString& name) const;
  // One item per format, or per writable format: its name and, with
  // extensions, " (*.EXT;*.EX2)".
  std::vector<std::string> FilterItems(bool writableOnly, bool withExtensions) const;
  // The format at a 1-based position of such a list; -1 when none.
  int16_t IndexFromListPosition(int position, bool writableOnly) const;

  // The identification passes: sure claims of type and creator, claims of
  // type with the content test, sure claims of the extension, then
  // extensions with the content test. -1 when no format reads the file.
  int16_t FindReadingFormat(FourCharCode type, FourCharCode creator, const std::string& name,
                            TFileObject* file);
  // The remembered answer when the file, type, creator, time stamp and size
  // are those of the last identification; otherwise a fresh one, which is
  // remembered. Failures count as no format.
  int16_t IdentifyCached(FourCharCode type, FourCharCode creator, uint32_t timeStamp,
                         int64_t size, const std::string& name, TFileObject* file);
  // Identifies an open file object by its type, creator, time stamp, size
  // and name.
  int16_t IdentifyOpenFile(TFileObject& file);

 private:
  bool ContentTest(int16_t index, TFileObject* file);

  std::array<std::unique_ptr<TFileFormat>, 2> native_;
  std::vector<std::unique_ptr<TFileFormat>> list_;
  std::array<uint8_t, kContentMemoSize> memo_{};
  struct Remembered {
    bool valid = false;
    FileSpec spec;
    FourCharCode type = 0;
    FourCharCode creator = 0;
    uint32_t timeStamp = 0;
    int64_t size = 0;
    int16_t answer = -1;
  } remembered_;
};

// The program's registry, made at start-up (none before).
TFileFormatRegistry* GetFileFormatRegistry();
// Replaces it (none forgets it).
void SetFileFormatRegistry(std::unique_ptr<TFileFormatRegistry> registry);

// The registered format at an index; none outside the registry or before
// start-up. (The framework's FileFormatServices give the rest by index.)
TFileFormat* GetFileFormat(int16_t index);
int16_t CountFileFormats();

// Formats that come from plug-in modules: the plug-in host registers the
// procedure that inserts them; the registry's build calls it before the
// built-in formats are inserted.
using FormatPlugInRegistrar = void (*)(TFileFormatRegistry& registry);
void SetFormatPlugInRegistrar(FormatPlugInRegistrar registrar);
FormatPlugInRegistrar GetFormatPlugInRegistrar();
