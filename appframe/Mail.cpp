/*
 * Sends a document as an attachment through CMC functions loaded at run time. MailAvailable keeps
 * the library in a shared state, and NewMailMessage depends on finding it there: it logs on if no
 * session is held and lets the user pick recipients, which the message owns until it is destroyed.
 * Failures leave as raised errors, not as return values.
 */
#include "appframe/Mail.h"

#include <string>
#include <vector>

#include "platform/kernel/Profile.h"
#include "platform/shell32/Mapi.h"
#include "toolbox/Failure.h"

namespace {

constexpr uint16_t kCmcVersion = 100;
constexpr CMC_return_code kUserCancel = CMC_E_USER_CANCEL;

struct MailState {
  bool checked = false;
  bool loggedOn = false;
  CMC_session_id session = 0;
  const CmcEntryPoints* library = nullptr;
};
MailState& State() {
  static MailState state;
  return state;
}

class MailMessage final : public DocumentMailMessage {
 public:
  ~MailMessage() override {
    // The mail library allocated the list, so its own cmc_free has to release it.
    if (recipients_ != nullptr && State().library != nullptr) State().library->cmc_free(recipients_);
  }

  void LookUpRecipients() {
    MailState& state = State();
    // A second look-up on one message is refused: it would overwrite the list the destructor has
    // to free.
    if (state.library == nullptr || recipients_ != nullptr) RaiseFailure(kMailErr, 0);
    if (!state.loggedOn) {
      CMC_session_id session = 0;
      const CMC_return_code logon = state.library->cmc_logon(
          nullptr, nullptr, nullptr, nullptr, 0, kCmcVersion, CMC_LOGON_UI_ALLOWED | CMC_ERROR_UI_ALLOWED, &session,
          nullptr);
      if (logon != CMC_SUCCESS) RaiseFailure(kMailErr, 0);
      // Set only after success, so a failed logon is tried again by the next message.
      state.loggedOn = true;
      state.session = session;
    }
    CMC_uint32 count = 0;
    const CMC_return_code found = state.library->cmc_look_up(
        state.session, nullptr, CMC_LOOKUP_ADDRESSING_UI | CMC_ERROR_UI_ALLOWED, 0, &count, &recipients_, nullptr);
    if (found == kUserCancel) RaiseFailure(kNoErr, 0);
    if (found != CMC_SUCCESS || count == 0) RaiseFailure(kMailErr, 0);
    count_ = count;
  }

  void Send(const std::string& path, const CountedString& title) override {
    MailState& state = State();
    if (recipients_ == nullptr || count_ == 0 || state.library == nullptr) RaiseFailure(kNoErr, 0);
    // The CMC structures take writable character pointers; these local copies outlive the send
    // call.
    std::string titleText = title.ToString();
    std::string file = path;
    CMC_attachment attachment{titleText.data(), CMC_ATT_OID_BINARY, file.data(), CMC_ATT_LAST_ELEMENT, nullptr};
    CMC_message message{};
    message.message_type = "CMC: IPM";
    message.recipients = recipients_;
    message.attachments = &attachment;
    // CMC arrays end at a flagged element, not by a count: the message and its attachment are each
    // an array of one.
    message.message_flags = CMC_MSG_LAST_ELEMENT;
    if (state.library->cmc_send(state.session, &message, CMC_ERROR_UI_ALLOWED, 0, nullptr) != CMC_SUCCESS)
      RaiseFailure(kMailErr, 0);
  }

 private:
  CMC_recipient* recipients_ = nullptr;
  CMC_uint32 count_ = 0;
};

}  // namespace

bool MailAvailable() {
  MailState& state = State();
  if (state.checked) return state.library != nullptr;
  // Marked before the attempt, so a failure is remembered too and not retried until
  // ResetMailSession.
  state.checked = true;
  if (GetProfileInt("Mail", "MAPI", 0) == 0) return false;
  const bool usable = IgnoreFailure([&] {
    state.library = LoadMailLibrary("MAPI32.DLL");
    if (state.library == nullptr) RaiseFailure(kMemFullErr, 0);
    CMC_boolean userInterface = 0;
    if (state.library->cmc_query_configuration(0, CMC_CONFIG_UI_AVAIL, &userInterface, nullptr) != CMC_SUCCESS)
      RaiseFailure(kMailErr, 0);
    if (userInterface == 0) RaiseFailure(kNoErr, 0);
  });
  if (!usable) {
    // The library may already be loaded when the configuration query fails, so it is unloaded here
    // and the pointer cleared, which is what later calls test.
    if (state.library != nullptr) FreeMailLibrary(state.library);
    state.library = nullptr;
  }
  return state.library != nullptr;
}

std::unique_ptr<DocumentMailMessage> NewMailMessage() {
  auto message = std::make_unique<MailMessage>();
  message->LookUpRecipients();
  return message;
}

void ResetMailSession() {
  MailState& state = State();
  if (state.library != nullptr) FreeMailLibrary(state.library);
  state = MailState{};
}

void InstallMailServices() {
  DocumentServices& services = GetDocumentServices();
  services.mailAvailable = MailAvailable;
  services.newMailMessage = NewMailMessage;
}
