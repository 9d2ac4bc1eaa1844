/*
 * Loads a table of RAS functions, takes the first phone-book entry's texts as the defaults, and
 * dials, checks and hangs up that entry. While module_ is null, IsOnline answers true and
 * ConnectDialUp leaves the work to the system. IsOnline, ConnectDialUp and HangUpDialUp hold lock_
 * from start to end; textLock_ covers just the copying of the four texts, and where both are held
 * lock_ comes first. Dial leaves its handle in connection_, which HangUp or the next Dial
 * releases.
 */
#include "dialup/dial_up_manager.h"

#include <cstring>
#include <string_view>

#include "common/text_helpers.h"

namespace ov {
namespace {

// The text of a fixed field that RAS filled, even when it lacks its NUL.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a four-byte field holding "abcd" gives four characters instead of
  // reading on into the next field. The view points into the record and must be copied before the
  // record is wiped or goes.
  return std::string_view(field, strnlen(field, N));
}

// Overwrites a record that held a password; the stores are not left out
// as dead, since the record is about to go.
template <typename T>
void Wipe(T* record) {
  volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(record);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = 0;
}

bool Empty(const char* text) {
  return text == nullptr || *text == '\0';
}

// The argument when given, else the manager's text.
std::string_view Pick(const char* argument, const TextBuffer& own) {
  // The view may point into the manager's own buffer, so the caller keeps textLock_ until the
  // bytes are copied.
  return Empty(argument) ? std::string_view(own.c_str(), own.length()) : std::string_view(argument);
}

}  // namespace

DialUpManager::DialUpManager(const DialUpSystem& system) : system_(system) {
  Load();
}

DialUpManager::~DialUpManager() {
  Unload();
}

void DialUpManager::Load() {
  if (IsLoaded()) return;
  module_ = system_.loadRas(&api_);
  // A failed load may have filled part of the table; clearing it leaves no pointer into a library
  // that is not there.
  if (module_ == nullptr) api_ = RasApi{};
  EnumerateEntries();
}

// May run more than once: EnumerateEntries calls it on failure and the destructor calls it again.
// The handle is forgotten without a hang-up, so a line to be closed must be hung up before this.
// The names in entries_ stay, but a zero entryCount_ makes EntryName answer "" for them.
void DialUpManager::Unload() {
  if (module_ != nullptr) system_.freeRas(module_);
  module_ = nullptr;
  api_ = RasApi{};
  entryCount_ = 0;
  connection_ = 0;
}

bool DialUpManager::EnumerateEntries() {
  if (!IsLoaded() || api_.enumEntries == nullptr) return false;

  std::memset(entries_, 0, sizeof entries_);
  // RAS reads the record size from the first element alone to learn which layout the caller uses.
  entries_[0].size = sizeof(RasEntryName);
  // Goes in as the room in entries_, so a phone book that needs more makes the call fail rather
  // than write past the array.
  uint32_t bytes = sizeof entries_;
  uint32_t count = 0;
  if (api_.enumEntries(nullptr, nullptr, entries_, &bytes, &count) != 0) {
    // Too many entries or RAS unusable: run without dial-up support.
    Unload();
    return false;
  }
  entryCount_ = count < kMaxEntries ? count : kMaxEntries;
  for (RasEntryName& e : entries_) e.entryName[kRasMaxEntryName] = '\0';

  // Must follow the setting of entryCount_, which EntryName checks; with an empty phone book this
  // is "".
  TextBuffer entry(EntryName(0));
  TextBuffer user, password, domain;
  if (api_.getEntryDialParams != nullptr) {
    RasDialParams params{};
    params.size = sizeof params;
    CopyField(params.entryName, std::string_view(entry.c_str(), entry.length()));
    int32_t passwordStored = 0;
    if (api_.getEntryDialParams(nullptr, &params, &passwordStored) == 0) {
      const std::string_view u = FieldText(params.userName), d = FieldText(params.domain);
      user.Assign(u.data(), u.size());
      domain.Assign(d.data(), d.size());
      // RAS reports separately whether it handed over a password; without that flag the field is
      // ignored and the password stays empty.
      if (passwordStored != 0) {
        const std::string_view p = FieldText(params.password);
        password.Assign(p.data(), p.size());
      }
    }
    // Comes after the Assign calls, since u, d and p are views into params.
    Wipe(&params);
  }

  // The RAS calls are done by now and their results sit in locals, so the lock is held just for
  // four moves and the window's thread does not wait for RAS.
  std::lock_guard<std::mutex> texts(textLock_);
  defaultEntry_ = std::move(entry);
  userName_ = std::move(user);
  password_ = std::move(password);
  domain_ = std::move(domain);
  return true;
}

const char* DialUpManager::EntryName(uint32_t index) const {
  return index < entryCount_ ? entries_[index].entryName : "";
}

TextBuffer DialUpManager::DefaultEntry() const {
  std::lock_guard<std::mutex> texts(textLock_);
  return defaultEntry_;
}
TextBuffer DialUpManager::UserName() const {
  std::lock_guard<std::mutex> texts(textLock_);
  return userName_;
}
TextBuffer DialUpManager::Password() const {
  std::lock_guard<std::mutex> texts(textLock_);
  return password_;
}
TextBuffer DialUpManager::Domain() const {
  std::lock_guard<std::mutex> texts(textLock_);
  return domain_;
}

void DialUpManager::SetDialing(const char* entry, const char* userName, const char* password,
                               const char* domain) {
  std::lock_guard<std::mutex> texts(textLock_);
  defaultEntry_.Assign(entry ? entry : "");
  userName_.Assign(userName ? userName : "");
  password_.Assign(password ? password : "");
  domain_.Assign(domain ? domain : "");
}

bool DialUpManager::Dial(const char* entry, const char* userName, const char* password, void* notifier,
                         const char* domain) {
  if (!IsLoaded() || api_.dial == nullptr) return false;

  RasDialExtensions extensions{};
  extensions.size = sizeof extensions;
  extensions.options = kRasOptionUsePrefixSuffix;
  // Empty phone and callback numbers: the phone book's are used.
  RasDialParams params{};
  params.size = sizeof params;
  {
    // Held until the last CopyField because Pick may return views of the guarded texts, and
    // released before RAS is called, as a dial can block for long.
    std::lock_guard<std::mutex> texts(textLock_);
    CopyField(params.entryName, Pick(entry, defaultEntry_));
    CopyField(params.userName, Pick(userName, userName_));
    CopyField(params.password, Pick(password, password_));
    CopyField(params.domain, Pick(domain, domain_));
  }
  // RasDial starts a new connection only from a null handle: one kept
  // from a line that dropped is released first.
  if (connection_ != 0) {
    if (api_.hangUp != nullptr) (void)api_.hangUp(connection_);
    connection_ = 0;
  }
  const bool dialled = api_.dial(&extensions, nullptr, &params, 0, notifier, &connection_) == 0;
  Wipe(&params);
  return dialled;
}

void DialUpManager::HangUp() {
  if (!IsLoaded() || api_.hangUp == nullptr) return;
  // A handle that RAS would not release is kept, so a later HangUp or Dial tries it again.
  if (api_.hangUp(connection_) == 0) connection_ = 0;
}

bool DialUpManager::IsConnected(const char* entryName) const {
  if (!IsLoaded() || Empty(entryName) || api_.enumConnections == nullptr) return false;

  RasConn connections[kMaxEntries] = {};
  connections[0].size = sizeof(RasConn);
  // The room in bytes for kMaxEntries connections; if more are open the call fails and the answer
  // is false.
  uint32_t bytes = sizeof connections;
  uint32_t count = 0;
  if (api_.enumConnections(connections, &bytes, &count) != 0) return false;
  if (count > kMaxEntries) count = kMaxEntries;

  for (uint32_t i = 0; i < count; ++i) {
    if (!EqualsNoCase(FieldText(connections[i].entryName), entryName)) continue;
    // The first connection to the entry decides.
    if (connections[i].handle == 0 || api_.getConnectStatus == nullptr) return false;
    RasConnStatus status{};
    status.size = sizeof status;
    if (api_.getConnectStatus(connections[i].handle, &status) != 0) return false;
    return status.state == kRasStateConnected;
  }
  return false;
}

// The caller holds lock_. IsOnline cannot be used in its place from ConnectDialUp, because
// std::mutex is not recursive and the second lock would never be granted.
bool DialUpManager::OnLineLocked() const {
  if (system_.internetConnected()) return true;
  const TextBuffer entry = DefaultEntry();
  return IsConnected(entry.c_str());
}

bool DialUpManager::IsOnline() {
  std::lock_guard<std::mutex> dialUp(lock_);
  if (!IsLoaded()) return true;
  return OnLineLocked();
}

bool DialUpManager::ConnectDialUp() {
  std::lock_guard<std::mutex> dialUp(lock_);
  if (!IsLoaded()) return system_.attemptConnect();
  // Checked again under the lock: a thread that waited here while another dialled finds the line
  // up and does not dial twice.
  if (OnLineLocked()) return true;

  // The default entry with its stored texts; blocks until made or failed.
  (void)Dial(nullptr, nullptr, nullptr, nullptr, nullptr);
  const TextBuffer entry = DefaultEntry();
  // The result of Dial is set aside and the state of the entry decides, so a connection to it made
  // by another program counts as well.
  const bool connected = IsConnected(entry.c_str());
  // RAS can leave a handle behind even when a dial fails, and it stays in use until it is hung up.
  if (!connected) HangUp();
  return connected;
}

void DialUpManager::HangUpDialUp() {
  std::lock_guard<std::mutex> dialUp(lock_);
  if (!IsLoaded()) return;
  const TextBuffer entry = DefaultEntry();
  if (IsConnected(entry.c_str())) HangUp();
}

}  // namespace ov
