#pragma once
// The colour subsystem joins the program: its preference units ('moni',
// 'inks', 'colr') and the monitor cells of the 'vide' suite.
void InstallColourSetup();
