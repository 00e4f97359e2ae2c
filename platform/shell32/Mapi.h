#pragma once
// The mail library (CMC 1.0 through "MAPI32.DLL"). There is no mail system
// on this machine: the stand-in library delivers each message into a folder
// of its own under the outbox, with the message's text and a copy of its
// attachment. It is installed when WIN.INI's [Mail] section says MAPI=1;
// [Mail] Outbox names the outbox (the Windows folder's OUTBOX by default)
// and [Mail] Recipients stands for the address dialog's choice (names
// separated by ';'; an empty entry is a closed dialog, a missing one picks
// "Recipient").
#include <cstdint>

#include "platform/kernel/Win32Types.h"

using CMC_return_code = uint32_t;
using CMC_session_id = uint32_t;
using CMC_flags = uint32_t;
using CMC_ui_id = uint32_t;
using CMC_uint32 = uint32_t;
using CMC_boolean = uint16_t;

constexpr CMC_return_code CMC_SUCCESS = 0;
constexpr CMC_return_code CMC_E_FAILURE = 15;
constexpr CMC_return_code CMC_E_INVALID_PARAMETER = 20;
constexpr CMC_return_code CMC_E_USER_CANCEL = 36;
constexpr CMC_uint32 CMC_CONFIG_UI_AVAIL = 8;
constexpr CMC_flags CMC_LOGON_UI_ALLOWED = 0x02000000;
constexpr CMC_flags CMC_ERROR_UI_ALLOWED = 0x01000000;
constexpr CMC_flags CMC_LOOKUP_ADDRESSING_UI = 0x00000010;
constexpr CMC_flags CMC_SEND_UI_REQUESTED = 0x00000002;
constexpr CMC_flags CMC_ATT_LAST_ELEMENT = 0x80000000;
constexpr CMC_flags CMC_MSG_LAST_ELEMENT = 0x80000000;
constexpr CMC_flags CMC_RECIP_LAST_ELEMENT = 0x80000000;
constexpr const char* CMC_ATT_OID_BINARY = "? ? ? ? ? ?";

struct CMC_time {
  int8_t second, minute, hour, day, month, year, isdst, unused;
  int32_t tmzone;
};

struct CMC_recipient {
  char* name;
  CMC_uint32 name_type;
  char* address;
  CMC_uint32 role;
  CMC_flags recip_flags;
  void* recip_extensions;
};

struct CMC_attachment {
  char* attach_title;
  const char* attach_type;
  char* attach_filename;
  CMC_flags attach_flags;
  void* attach_extensions;
};

struct CMC_message {
  char* message_reference;
  const char* message_type;
  char* subject;
  CMC_time time_sent;
  char* text_note;
  CMC_recipient* recipients;
  CMC_attachment* attachments;
  CMC_flags message_flags;
  void* message_extensions;
};

// The six entries of the library, found by name.
struct CmcEntryPoints {
  CMC_return_code (*cmc_query_configuration)(CMC_session_id session, CMC_uint32 item, void* reference,
                                             void* extensions);
  CMC_return_code (*cmc_logon)(const char* service, const char* user, const char* password, const char* charset,
                               CMC_ui_id ui, uint16_t version, CMC_flags flags, CMC_session_id* session,
                               void* extensions);
  CMC_return_code (*cmc_look_up)(CMC_session_id session, CMC_recipient* in, CMC_flags flags, CMC_ui_id ui,
                                 CMC_uint32* count, CMC_recipient** found, void* extensions);
  CMC_return_code (*cmc_free)(void* memory);
  CMC_return_code (*cmc_send)(CMC_session_id session, CMC_message* message, CMC_flags flags, CMC_ui_id ui,
                              void* extensions);
  CMC_return_code (*cmc_logoff)(CMC_session_id session, CMC_ui_id ui, CMC_flags flags, void* extensions);
};

// Loads the mail library by its file name: null (ERROR_MOD_NOT_FOUND) for
// any library but "MAPI32.DLL".
const CmcEntryPoints* LoadMailLibrary(LPCSTR name);
void FreeMailLibrary(const CmcEntryPoints* library);
