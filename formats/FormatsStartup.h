#pragma once
// The file formats join the program: the preference unit whose start-up
// builds the format registry, and the settings-file unit "util".
void InstallFileFormats();
// Makes the registry with the formats the program has, numbers them, and
// registers what the documents, the file dialogs and the file layer ask of it.
void BuildFileFormatRegistry();
