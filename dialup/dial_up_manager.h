// DialUpManager: dials a phone-book entry before a task downloads, watches
// whether it is connected and hangs it up afterwards, through the RAS table
// of platform/ras_api.h.
//
//   DialUpManager dialUp;                  // loads RAS, reads the entries
//   if (!dialUp.IsOnline()) dialUp.ConnectDialUp();
//   ... download ...
//   dialUp.HangUpDialUp();                 // after the last thread of a run
//
// The program has one manager.  When the RAS library is missing or its
// entries cannot be read, the manager is absent (IsLoaded false) and answers
// as a program without dial-up support: always on line, and ConnectDialUp
// only asks the system to bring up a connection.
//
// The computer counts as on line when the system reports a connection of
// any kind (a LAN counts) or the default entry is connected; only then is
// there nothing to dial.
//
// Threads: the download threads use only IsOnline, ConnectDialUp and
// HangUpDialUp, which hold the dial-up lock for their whole run, so one
// thread dials at a time and a thread that finds the line down while another
// dials waits and sees that dial's result.  The Dialing page reads and sets
// the texts from the window's thread; they have a lock of their own so that
// it never waits for a dial.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/text_buffer.h"
#include "platform/ras_api.h"

namespace ov {

class DialUpManager {
 public:
  static constexpr uint32_t kMaxEntries = 20;

  // Loads the library and reads the entries (Load).
  explicit DialUpManager(const DialUpSystem& system = SystemDialUp());
  virtual ~DialUpManager();  // Unload
  DialUpManager(const DialUpManager&) = delete;
  DialUpManager& operator=(const DialUpManager&) = delete;

  // Loads the RAS library, then EnumerateEntries.
  void Load();
  bool IsLoaded() const { return module_ != nullptr; }
  // Frees the library; the manager is absent afterwards.
  void Unload();

  // Reads up to kMaxEntries phone-book entries.  Entry 0 becomes the default
  // entry and its stored user name, domain and (when one is stored) password
  // the texts for dialling.  When RAS cannot list the entries (more than
  // kMaxEntries, for one) the library is freed and the manager is absent.
  // False when absent, when RAS lacks the function, or on that failure.
  bool EnumerateEntries();
  uint32_t EntryCount() const { return entryCount_; }
  // The entry's name; "" when index is not below EntryCount().
  const char* EntryName(uint32_t index) const;

  // The texts of the Dialing page.  They live for this program run only.
  TextBuffer DefaultEntry() const;
  TextBuffer UserName() const;
  TextBuffer Password() const;
  TextBuffer Domain() const;
  // The Dialing page's OK: later dials use these.
  void SetDialing(const char* entry, const char* userName, const char* password, const char* domain);

  // Dials synchronously when `notifier` is null (else RAS reports to it).
  // An argument that is null or empty takes the manager's text.  True when
  // RAS accepted the dial.  Keeps the connection's handle for HangUp.
  [[nodiscard]] bool Dial(const char* entry, const char* userName, const char* password, void* notifier,
                          const char* domain);
  // Hangs up the connection this manager dialled (handle 0 when none; a
  // connection that another program made is never hung up).
  void HangUp();
  // Whether some connection to the entry, ours or another program's, is
  // connected.  False for an empty name.
  bool IsConnected(const char* entryName) const;

  // The download threads' operations, each under the dial-up lock.
  bool IsOnline();
  // Dials the default entry when off line; true when connected afterwards.
  // A failed dial is hung up so nothing is left half made.
  bool ConnectDialUp();
  // Hangs up our connection when the default entry is connected.
  void HangUpDialUp();

 private:
  bool OnLineLocked() const;

  const DialUpSystem system_;
  // The dial-up lock: held by IsOnline, ConnectDialUp and HangUpDialUp.
  std::mutex lock_;
  // Guards the four texts; taken for a copy, never across a RAS call.
  mutable std::mutex textLock_;
  TextBuffer defaultEntry_;
  TextBuffer userName_;
  TextBuffer password_;
  TextBuffer domain_;
  // Written by Dial and HangUp, which run under lock_ (or before threads).
  RasHandle connection_ = 0;
  // Written by Load/EnumerateEntries/Unload only, before or after the
  // download threads run; read freely.
  uint32_t entryCount_ = 0;
  RasEntryName entries_[kMaxEntries] = {};
  void* module_ = nullptr;
  RasApi api_;
};

}  // namespace ov
