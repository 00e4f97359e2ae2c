/*
 * Implements the mail entry points as plain functions gathered in one constant table, which
 * LoadMailLibrary hands out. A caller logs on to get the session number, may look up recipients,
 * sends, and gives the recipient list back through Free. Settings come from the [Mail] profile
 * section at each call. The only state kept between calls is the map of recipient lists still held
 * by callers; a sent message exists solely as files in its own outbox folder.
 */
#include "platform/shell32/Mapi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/File.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Profile.h"

namespace {

constexpr const char* kMailSection = "Mail";
constexpr CMC_session_id kSession = 1;

// A recipient list handed out by cmc_look_up, until cmc_free.
struct RecipientBlock {
  std::vector<std::string> names;
  std::vector<CMC_recipient> records;
};
// Keyed by the address of the first record, the one pointer the caller holds and later passes to
// Free.
std::map<void*, std::unique_ptr<RecipientBlock>>& Blocks() {
  static std::map<void*, std::unique_ptr<RecipientBlock>> blocks;
  return blocks;
}

std::string ProfileText(const char* key, const char* fallback) {
  char buffer[1024] = {};
  GetProfileString(kMailSection, key, fallback, buffer, sizeof buffer);
  return buffer;
}

std::string OutboxFolder() {
  char windows[260] = {};
  GetWindowsDirectory(windows, sizeof windows);
  std::string folder = ProfileText("Outbox", (std::string(windows) + "\\OUTBOX").c_str());
  // The result ends in a backslash so that callers can append a name directly; Send cuts it off
  // again to create the folder itself.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The part of a title that can name a file in the message's folder.
std::string FileNameOf(const char* title) {
  // Separators, wildcards and control characters become '_', so "a:b.txt" gives "a_b.txt" and a
  // title cannot lead out of the message's folder. Bytes above 127 pass unchanged, which keeps
  // UTF-8 names whole. An empty title and the two names that mean a folder are replaced
  // altogether.
  std::string name = title != nullptr ? title : "";
  for (char& c : name)
    if (std::strchr("\\/:*?\"<>|", c) != nullptr || uint8_t(c) < 32) c = '_';
  if (name.empty() || name == "." || name == "..") name = "ATTACH";
  return name;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  // CREATE_NEW refuses an existing file, so a name used twice within one message folder is a
  // failure and not an overwrite.
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  // CloseHandle stands first so that the file is closed even when the write failed; a failed close
  // counts as a failed write.
  return CloseHandle(file) && ok;
}

// Reads in chunks until a successful read brings 0 bytes, which is the end of the file. On a read
// error the result is false and `bytes` holds what came before it.
bool ReadWhole(const std::string& path, std::string& bytes) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char chunk[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &read, nullptr)) && read > 0) bytes.append(chunk, read);
  CloseHandle(file);
  return ok;
}

CMC_return_code QueryConfiguration(CMC_session_id, CMC_uint32 item, void* reference, void*) {
  if (item != CMC_CONFIG_UI_AVAIL || reference == nullptr) return CMC_E_INVALID_PARAMETER;
  *static_cast<CMC_boolean*>(reference) = 1;
  return CMC_SUCCESS;
}

CMC_return_code Logon(const char*, const char*, const char*, const char*, CMC_ui_id, uint16_t, CMC_flags,
                      CMC_session_id* session, void*) {
  if (session == nullptr) return CMC_E_INVALID_PARAMETER;
  *session = kSession;
  return CMC_SUCCESS;
}

CMC_return_code LookUp(CMC_session_id session, CMC_recipient*, CMC_flags, CMC_ui_id, CMC_uint32* count,
                       CMC_recipient** found, void*) {
  if (session != kSession || count == nullptr || found == nullptr) return CMC_E_INVALID_PARAMETER;
  // The address dialog's choice.
  const std::string chosen = ProfileText("Recipients", "Recipient");
  if (chosen.empty()) return CMC_E_USER_CANCEL;
  auto block = std::make_unique<RecipientBlock>();
  size_t start = 0;
  // Splits at ';' and drops empty pieces: "A;;B" gives A at 0, nothing at 2 and B at 3. A missing
  // separator counts as one at the end of the text, which moves `start` past it and ends the loop.
  while (start <= chosen.size()) {
    const size_t end = std::min(chosen.find(';', start), chosen.size());
    const std::string name = chosen.substr(start, end - start);
    if (!name.empty()) block->names.push_back(name);
    start = end + 1;
  }
  // The records point into the strings' own storage, so they are made only once `names` has
  // stopped growing.
  for (std::string& name : block->names)
    block->records.push_back(CMC_recipient{name.data(), 0, name.data(), 0, 0, nullptr});
  if (!block->records.empty()) block->records.back().recip_flags = CMC_RECIP_LAST_ELEMENT;
  *count = CMC_uint32(block->records.size());
  *found = block->records.empty() ? nullptr : block->records.data();
  // Moving the unique_ptr leaves the block where it is, so the pointers already given to the
  // caller stay good until Free. An empty list is not kept and needs no Free.
  if (*found != nullptr) Blocks()[*found] = std::move(block);
  return CMC_SUCCESS;
}

CMC_return_code Free(void* memory) {
  // A pointer that is not in the map erases nothing and still reports success.
  if (memory != nullptr) Blocks().erase(memory);
  return CMC_SUCCESS;
}

// Delivers the message into the first free MSGnnnnn folder of the outbox:
// MESSAGE.TXT with its type, recipients and attachment, and the attachment
// under its title.
CMC_return_code Send(CMC_session_id session, CMC_message* message, CMC_flags, CMC_ui_id, void*) {
  if (session != kSession || message == nullptr || message->recipients == nullptr) return CMC_E_INVALID_PARAMETER;
  const std::string outbox = OutboxFolder();
  // The result is ignored because the outbox may exist already. If it could not be made, no
  // message folder can be made in it either, and the search below ends in failure.
  CreateDirectory(outbox.substr(0, outbox.size() - 1).c_str(), nullptr);
  std::string folder;
  for (int n = 1; n < 100000 && folder.empty(); ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "MSG%05d", n);
    // A number is taken only when CreateDirectory succeeds, so a folder that appears after the
    // Exists test is passed over.
    if (!Exists(outbox + name) && CreateDirectory((outbox + name).c_str(), nullptr)) folder = outbox + name + "\\";
  }
  if (folder.empty()) return CMC_E_FAILURE;
  std::string text = "Type: ";
  text += message->message_type != nullptr ? message->message_type : "";
  text += "\r\n";
  text += "To:";
  // The array carries no count: the caller must set the last-element flag on its final recipient,
  // as LookUp does. Attachments below follow the same rule.
  for (const CMC_recipient* r = message->recipients;; ++r) {
    text += ' ';
    text += r->name != nullptr ? r->name : "";
    text += ';';
    if (r->recip_flags & CMC_RECIP_LAST_ELEMENT) break;
  }
  text += "\r\n";
  if (const CMC_attachment* a = message->attachments) {
    for (;; ++a) {
      std::string bytes;
      if (a->attach_filename == nullptr || !ReadWhole(a->attach_filename, bytes)) return CMC_E_FAILURE;
      const std::string name = FileNameOf(a->attach_title);
      if (!WriteWhole(folder + name, bytes)) return CMC_E_FAILURE;
      text += "Attachment: " + name + "\r\n";
      if (a->attach_flags & CMC_ATT_LAST_ELEMENT) break;
    }
  }
  // The text is written last, once all attachments have been copied and their final names are
  // known.
  return WriteWhole(folder + "MESSAGE.TXT", text) ? CMC_SUCCESS : CMC_E_FAILURE;
}

CMC_return_code Logoff(CMC_session_id, CMC_ui_id, CMC_flags, void*) { return CMC_SUCCESS; }

constexpr CmcEntryPoints kLibrary = {QueryConfiguration, Logon, LookUp, Free, Send, Logoff};

}  // namespace

const CmcEntryPoints* LoadMailLibrary(LPCSTR name) {
  std::string upper = name != nullptr ? name : "";
  // The name is compared without regard to case, but a path in front of it makes it a different
  // name.
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  if (upper != "MAPI32.DLL") {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return &kLibrary;
}

// The table is a constant of the program, so there is nothing to release.
void FreeMailLibrary(const CmcEntryPoints*) {}
