/*
 * Appends each help request to one process-wide list, which callers can read back or clear. The
 * key text is copied during the call, so the record does not depend on the caller's buffer.
 */
#include "platform/shell32/WinHelp.h"

namespace {

std::vector<WinHelpRequest>& Requests() {
  static std::vector<WinHelpRequest> requests;
  return requests;
}

}  // namespace

BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, UINT_PTR data) {
  WinHelpRequest request;
  request.owner = owner;
  request.helpFile = helpFile != nullptr ? helpFile : "";
  request.command = command;
  request.data = data;
  if (command == HELP_PARTIALKEY && data != 0) request.key = reinterpret_cast<const char*>(data);
  Requests().push_back(std::move(request));
  return TRUE;
}

const std::vector<WinHelpRequest>& WinHelpRequests() { return Requests(); }

void ClearWinHelpRequests() { Requests().clear(); }
