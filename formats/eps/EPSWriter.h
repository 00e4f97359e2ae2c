#pragma once
// The EPS writer: a DSC 3.0 EPSF header with the comments the EPS reader
// and other programs need, the image resources as hexadecimal comment lines,
// and one self-contained PostScript image written by the image procsets.
// For DOS a TIFF preview can go in front of the PostScript behind the
// 30-byte binary header; a CMYK document can be written as DCS, a main file
// with four plate files beside it.
#include <cstdint>
#include <string>

#include "toolbox/ErrorCodes.h"
#include "toolbox/Memory.h"

class TEPSPlateFiles;
class TImageDocument;
class TPostScriptOutput;
class TStreamWriter;

// The default message of a failure while the plate files are written.
constexpr MessageNumber kEPSPlateWriteMessage = MakeMessage(1001, 59);
// The resource whose counted string names the creator of the file.
constexpr int16_t kEPSCreatorResource = 128;

struct EPSWriterRecord {
  uint8_t dcsMode = 0;
  int32_t encoding = 0;
  bool transfer = false;
  bool screens = false;
  bool mask = false;
  // The full path of the file as it will be named once complete: the title
  // is its name, and DCS plates go beside it.
  std::string fileName;
  // The image-resource blocks for the main file's header (none: null).
  MemoryHandle resources = nullptr;
  int32_t resourcesSize = 0;
  TImageDocument* document = nullptr;
  double heightPoints = 0;
  double widthPoints = 0;
  // Where the plate files of a DCS save are made and kept until the main
  // file is in place.
  TEPSPlateFiles* plates = nullptr;
};

// The plate file names of a main file: its name with 1 to 4 in place of
// its extension.
std::string EPSPlateFileName(const std::string& mainFile, int plate);

// The header comments of the main file or of a plate file.
void EpsWriteHeader(TPostScriptOutput& out, const EPSWriterRecord& record, bool main);
// The whole PostScript part at the writer's position, with CR LF line ends
// or CR alone; a DCS mode writes the plate files too.
void EpsWriteDocument(EPSWriterRecord& record, TImageDocument& document, TStreamWriter& writer, bool crlf);
// The binary header and the TIFF preview (1-bit for preview kind 1, 8-bit
// for kind 2) at the writer's position; answers where the PostScript
// section starts.
int32_t EpsWriteTiffPreview(TImageDocument& document, TStreamWriter& writer, int32_t previewKind);
// Fills in the PostScript section's start and length once it is written.
void EpsFinishBinaryHeader(TStreamWriter& writer, int32_t sectionStart);
