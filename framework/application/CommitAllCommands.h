#pragma once
// Commits the last command of the application, of every open document, of
// every document's views and of every window, so that none of them can be
// undone any more (before a merge, a save, a plug-in run and the like).
void NotifyAllDocumentsAndWindows();
