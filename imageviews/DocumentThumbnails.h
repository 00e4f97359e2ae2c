#pragma once
// The picture a minimised document window shows: its image drawn small
// into a bitmap of the screen's kind. Installed at program start.
void InstallDocumentThumbnails();
