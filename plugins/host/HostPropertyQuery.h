#pragma once
// The host property query: what the host answers about itself when a module
// or the engine asks for a (signature, key) pair. Signature "8RUZ" answers
// engine constants and the addresses of the host's suites and the engine's
// tables; signature "8BXM" answers the descriptor of an engine suite named
// by its identifier. Everything else is not known.
//
// The engine reaches the query through the routine table's 'core' slot 7,
// whose default entry answers "tRGB" and "vmcp" from the program's INI file
// first; the engine's own option questions ("NoHP", "prev", "PIrd" ...) go
// the same way, so an answer there changes what the engine does.
#include <cstdint>

#include "pixels/CoreSuite.h"

// The constants answered for "8RUZ".
constexpr PropertyValue kLargestInternalClip = 4194304;  // "CBMS"
constexpr PropertyValue kHostVersion = 196612;           // "vers": 3.4
constexpr PropertyValue kPreviewLongestSide = 512;       // "prev"

bool QueryHostProperty(uint32_t signature, uint32_t key, PropertyValue* value);

// Hands the routine library the query and lets the engine's option
// questions go through 'core' slot 7.
void InstallHostPropertyQuery();
