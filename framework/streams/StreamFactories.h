#pragma once
// Readers and writers made together with their byte stream. The caller owns
// the reader or writer (end it with Free); it owns the byte stream. The file
// object stays open and belongs to the caller.
#include <memory>

#include "framework/streams/StreamForwarding.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Memory.h"

class TFileObject;

TStreamReader* NewHandleReadStream(MemoryHandle handle);
TStreamReader* NewFileReadStream(TFileObject* file);
TStreamReader* NewOleReadStream(std::unique_ptr<IStreamGlue> glue);
TStreamWriter* NewHandleWriteStream(MemoryHandle handle);
TStreamWriter* NewHandleWriteStream2(MemoryHandle handle);  // resized through the budget
TStreamWriter* NewFileWriteStream(TFileObject* file);
TStreamWriter* NewOleWriteStream(std::unique_ptr<IStreamGlue> glue);
