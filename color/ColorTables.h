#pragma once
// The colour tables that display, conversion and printing share. The ink
// set-up installs the gray tables and the monitor set-up the monitor tables
// while the preferences are read; until then all are identities.
#include <cstdint>

struct MonitorTableSet {
  uint8_t channel[3][256];  // red, green, blue
};

// Colour value level -> level sent to the screen, and back.
MonitorTableSet& MonitorTables();
MonitorTableSet& InverseMonitorTables();
// Set when some monitor table entry differs from its index: the drawing code
// passes pixels through the monitor tables only then.
bool& MonitorTablesNotIdentity();
// Set when the green or blue monitor table differs from the red one.
bool& MonitorChannelsDiffer();

// Gray level -> the equal R = G = B level; luminance level -> gray level.
uint8_t* GrayToRGBTable();
uint8_t* RGBToGrayTable();
