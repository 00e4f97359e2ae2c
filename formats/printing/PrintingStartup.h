#pragma once
// Printing joins the program: the print dialogs' exchange with the engine,
// the printer for PostScript pass-through and pixel transfers, the abort
// checks, the preference unit 'prin' and the page set-up classes.
void InstallPrinting();
