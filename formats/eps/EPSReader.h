#pragma once
// The EPS reader: Encapsulated PostScript files that carry their pixels in
// the form the EPS writer gives them. It reads the DSC header (the bounding
// box, the plate names of a DCS file, the "%ImageData:" comment that
// describes the image and names the line after which its data starts, the
// image resources between "%BeginTessagraf:" and "%EndTessagraf"), the
// 30-byte binary header of a DOS EPS file, the prolog of the maker's JPEG
// compressor, and the data in hexadecimal, binary or ASCII85-wrapped JPEG.
// It does not interpret PostScript: a file without image data has only its
// preview to offer.
#include <cstdint>
#include <string>

#include "toolbox/ErrorCodes.h"

class TFileFormat;
class TImageDocument;
class TStreamReader;

// No "%ImageData:" comment (and no JPEG compressor prolog) in the header.
constexpr ErrorCode kEPSNoImageDataError = ErrorCode(uint16_t(40026));
// A malformed or unsupported "%ImageData:" comment, compressor prolog,
// plate or image size.
constexpr ErrorCode kEPSImageDataError = ErrorCode(uint16_t(40036));
// Shown before a CMYK or Lab image, or a DCS file other than one that
// names its black plate alone, is refused.
constexpr int16_t kEPSColourModeAlert = 3150;
// Asks whether the TIFF preview is to be opened instead of the image.
constexpr int16_t kEPSTIFFPreviewAlert = 3043;
// The default message of a black plate that could not be read.
constexpr MessageNumber kEPSPlateReadMessage = MakeMessage(1001, 58);

// The signature of a DOS EPS file's binary header and the header's size.
constexpr uint8_t kEPSBinarySignature[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr int32_t kEPSBinaryHeaderSize = 30;

// The whole read into a new, empty document: the header (alerts may be
// shown), then the image data, or the black plate of a DCS file, opened
// in the folder of the file at epsPath. The format, when given, takes the
// image resources.
void EpsReadDocument(TImageDocument& document, TStreamReader& reader, TFileFormat* format,
                     const std::string& epsPath);
// The header only, for its image resources; 40026 when it has no image data.
void EpsReadResourcesOnly(TStreamReader& reader, TFileFormat* format);
// The content test: the section is found and the header comments parse
// (nothing is asked); raises when they do not.
void EpsCheckHeader(TStreamReader& reader);
// The TIFF preview of a DOS EPS file read into a new, empty document; with
// ask, alert 3043 asks first (any answer but the first is the silent
// failure). False, with nothing read, when the file names no TIFF preview.
bool EpsReadTiffPreview(TImageDocument& document, TStreamReader& reader, bool ask);
