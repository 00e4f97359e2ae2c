#pragma once
// One instance across processes: the single-instance guard of the program
// entry meets other processes in the settings folder, and the running
// instance listens beside it for the command lines of later starts.
#include <string>

// From now until EndInstanceGuard, named mutexes meet those of other
// processes started from the same settings folder.
void ShareInstanceGuard(const std::string& settingsFolder);
// The run ends as the process would: no more listening, the guard released.
void EndInstanceGuard();

// The running instance, once its frame exists: each later start's command
// line comes to it as the protocol hands it over within one process (the
// frame restored, the first path in message 1547, the frame brought to the
// front).
void ListenForLaterStarts();
// Takes one later start waiting at the listener and hands its command line
// over (what the listener's watch runs when a start knocks); false when none
// was served.
bool ServeLaterStart();
// A later start: hands its command line to the instance running from the
// same settings folder, waiting at most the time given for it to answer;
// true when it took it.
bool HandOverToRunningInstance(const std::string& commandLine, int milliseconds);
