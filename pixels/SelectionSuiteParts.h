#pragma once
// The installers of the 'sele' suite's parts, called by InstallSelectionRoutines.
void InstallSelectionHistogramRoutines();
void InstallSelectionRegionRoutines();
