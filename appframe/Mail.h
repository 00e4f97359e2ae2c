#pragma once
// Sending documents by mail through the system's mail library (CMC): whether
// mail is available, a message whose recipients the user picks in the mail
// system's address dialog, and sending it with one attachment.
#include <memory>
#include <string>

#include "framework/documents/DocumentServices.h"
#include "toolbox/ErrorCodes.h"

constexpr ErrorCode kMailErr = -925;

// The first call loads the mail library when WIN.INI's [Mail] MAPI entry is
// set and the library says its user interface is there; later calls answer
// whether it stayed loaded.
bool MailAvailable();
// Logs on once, then runs the address dialog: -925 for a mail failure or no
// recipient, the silent failure when the dialog was closed.
std::unique_ptr<DocumentMailMessage> NewMailMessage();
// The session is forgotten (start-up; tests start again).
void ResetMailSession();
// The documents' mail entries.
void InstallMailServices();
