#pragma once
// What the fuzz targets that read planes and image documents share: the
// engine's memory kept in memory, and a fresh image document read from the
// input and written back.
#include <cstdint>
#include <functional>

#include "devtools/fuzz/support/FuzzStreams.h"

class TImageDocument;

// Once per process, after the failure layer is started: the scratch routines,
// the block table, pages held in memory (at most `scratchPages` of them when
// not 0), a virtual memory of `memoryBytes` with 32 KB pages, the row buffer
// and the clean-up commands.
void StartFuzzMemory(int32_t memoryBytes, int32_t scratchPages = 0);

// A fresh image document, initialised without a file, is handed to `read`
// with a stream over the input, then to `write` with a stream into memory;
// any failure ends both quietly, and the document goes.
void FuzzDocumentFromBytes(FuzzBytes input, const std::function<void(TImageDocument&, TStreamReader&)>& read,
                           const std::function<void(TImageDocument&, TStreamWriter&)>& write);
