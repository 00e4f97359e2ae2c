#pragma once
// The colour subsystem joins the program: the automatic screens of the
// 'prnt' suite, its preference units ('moni', 'inks', 'colr', 'scrn') and
// the monitor cells of the 'vide' suite.
void InstallColourSetup();
