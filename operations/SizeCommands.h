#pragma once
// The Image Size and Canvas Size commands: their menu items (through the
// 'resz' unit) and the start-up of their dialogs.

// Registers the dialogs' classes and makes the units.
void InstallSizeDialogs();
