#pragma once
// Opening documents for the New, Open, Open As, recent-file and open-path
// commands, and the open dialog that only makes file objects.
#include <cstdint>
#include <string>

#include "toolbox/CountedString.h"

class TBaseDocument;
class TFileObject;
class TFileObjectList;

// Command 10 (New), 20 (Open), 21 (Open As), 31567 (recent file n: the
// recent-file command 9856-9859, or the entry 1-4) or 31568 (the path). Other
// commands raise 0x8001. Answers 0; a failure is raised on with its own
// message, else 130/6 (130/5 for New), the failed path named.
int32_t OpenDocumentFromCommand(int32_t command, int32_t n, const std::string& path);
// Runs the open dialog for command 20, 21 or 31567 and gives the caller a
// new list of file objects for the chosen files; nothing is opened. A cancel
// raises the silent failure.
bool ChooseFilesToOpen(int32_t command, TFileObjectList*& files);
// A new untitled document made by the application for the command, emptied
// (image documents ask the New Image dialog here) and shown; a failure frees
// it and passes on.
TBaseDocument* MakeNewUntitledDocument(int32_t makeCommand);
// The path whose opening failed last.
const CountedString& FailedFileName();
// A new file object of the application for the command, naming the path.
TFileObject* NewOpenedFileObject(int32_t command, const std::string& path);

// Installs document opening in the application's command path and the
// frame's hand-over of a command line, and the documents' save dialog,
// alerts and periodic-timer pause.
void RegisterDocumentOpening();
