#pragma once
// What the fuzz targets that read image documents share: the engine's
// memory kept in memory (limited, so that huge images fail as a full
// scratch disk does), the TIFF strip codecs, the format registry, every
// alert answered with its first button, and no further parts for a
// multi-part native file.
#include <cstdint>
#include <string>

#include "toolbox/FourCharCode.h"

class TFileFormat;

// Once per process; also runs StartFuzzTarget.
void StartFuzzDocuments();
// A fresh format registry, so that nothing an earlier input left in it (the
// last file it identified) speaks for the next.
void RenewFuzzFormatRegistry();

// Reads the file at the program path, of the file type, into a new image
// document with the format, then runs what follows a read (further parts,
// the damaged-data alert); whatever it raises is caught. The document goes.
void ReadFuzzDocument(TFileFormat& format, FourCharCode type, const std::string& path);
