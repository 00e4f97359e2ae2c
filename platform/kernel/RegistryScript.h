#pragma once
// The system's registry editor, as far as the program starts it: the command
// line "<folder>\REGEDIT.EXE -S <script>" imports a registry script silently
// (REGEDIT4 form: [key] lines, then @="value" and "name"="value" lines; the
// older form: "HKEY_CLASSES_ROOT\key = value" lines). A missing or unreadable
// script is reported by the editor itself and ends it. Answers false when
// the command names no registry editor.
#include <string>

#include "platform/kernel/Win32Types.h"

BOOL StartRegistryEditor(LPCSTR commandLine, DWORD timeoutMilliseconds);
// The import on its own (a script's text); answers the values written.
int ImportRegistryScript(const std::string& text);
