/*
 * Passes each entry of CodecSuite() to its slot in the routine table, so calls through the table
 * and through the suite record reach the same functions.
 */
#include "jpeg/CodecStreamSuite.h"

void InstallCodecStreamRoutines() {
  const CodecStreamEntries& e = CodecSuite();
  strm::Ascii85EncodeOpen::Install(e.ascii85EncodeOpen);
  strm::Ascii85EncodeClose::Install(e.ascii85EncodeClose);
  strm::Ascii85DecodeOpen::Install(e.ascii85DecodeOpen);
  strm::Ascii85DecodeClose::Install(e.ascii85DecodeClose);
  strm::JPEGEncodeOpen::Install(e.jpegEncodeOpen);
  strm::JPEGEncodeClose::Install(e.jpegEncodeClose);
  strm::JPEGDecodeOpen::Install(e.jpegDecodeOpen);
  strm::JPEGDecodeClose::Install(e.jpegDecodeClose);
}
