#pragma once
// Start-up of the routine library.

// Called once during application start-up, before any plug-in starts: builds
// the arithmetic tables (raises -108 when they cannot be allocated) and
// installs the noise buffer.
void StartPixelRoutines();
