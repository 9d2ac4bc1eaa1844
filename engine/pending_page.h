// PendingPage: a page fetched whole that has not taken its local name yet.
//
//   PendingPage page(ScanLimit());          // one per download thread
//   if (!page.Begin(localPath)) ...         // the name is being fetched already
//   page.Append(data, n);                   // Fetch, as the body arrives
//   page.Complete();                        // the whole body is there
//   // then one of the three endings:
//   page.Commit(textWithLinks);             // written with its links and named
//   page.CommitAsFetched();                 // named as it arrived
//   page.Abandon();                         // gone; the local file as it was
//
// The body is kept in memory while it fits in `mostInMemory` bytes, else in
// the file beside its local name (PartialName).  That file is made at Begin
// either way: it claims the name, so two threads never fetch one page at
// once, and it is the file that takes the name, in one step, so the local
// file is always the old copy or the whole new page, never a part of one.
// A page is written once and renamed once: its links are written into the
// side file just before it takes the name.
//
// A page that ends neither way is abandoned by its destructor and by the
// next Begin: nothing of it stays beside the name.
//
// Threads: a PendingPage belongs to the thread that fetches it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace ov {

class PendingPage {
 public:
  explicit PendingPage(uint64_t mostInMemory = 0) : mostInMemory_(mostInMemory) {}
  ~PendingPage();  // abandons a page that has not ended
  PendingPage(const PendingPage&) = delete;
  PendingPage& operator=(const PendingPage&) = delete;

  // Starts a page that is to take the name `localPath`: its side file is
  // made, empty (what a crash left there is no part of it).  False when
  // the side file cannot be opened: another thread fetches the same page,
  // or its folder is missing.
  [[nodiscard]] bool Begin(const char* localPath);
  // The next bytes of the body.  Kept in memory while they fit; the first
  // bytes that do not send what was kept, and all that follows, to the
  // side file.  False when a write failed (error() says why); the page is
  // no page then, and the caller abandons it.
  [[nodiscard]] bool Append(const char* data, uint32_t size);
  // The whole body has arrived: the page waits for its name.  False when
  // the side file could not be closed whole (error() says why).
  [[nodiscard]] bool Complete();

  // How the page ends.  Written: the text given is the page at its name.
  // AsFetched: the page is at its name as it arrived (the side file could
  // not be opened to write the text).  Lost: a write or the rename failed;
  // the side file is removed and the local file is as it was.
  enum class Ending { Written, AsFetched, Lost };
  // Writes `text` (the page with its links) over the side file, then gives
  // it the name.
  Ending Commit(std::string_view text);
  // Gives the page the name as it arrived.  False when it is lost.
  bool CommitAsFetched();
  // Removes the page; the local file stays as it was.
  void Abandon();

  // Complete and not ended yet.
  bool waiting() const { return state_ == State::Waiting; }
  // It ended Lost.
  bool lost() const { return state_ == State::Lost; }
  // Why the last write, close or rename of the side file failed.
  LocalFileError error() const { return error_; }
  // The body is in memory (text()), not in the side file.
  bool inMemory() const { return inMemory_; }
  std::string_view text() const { return text_; }
  // Hands the body kept in memory to a reader that parses it in place; it
  // may give it back with ReturnText.
  std::string TakeText() { return std::move(text_); }
  void ReturnText(std::string text) { text_ = std::move(text); }
  // The side file and the name the page is to take.
  const std::string& sideName() const { return sideName_; }
  const std::string& localPath() const { return localPath_; }

 private:
  enum class State {
    None,       // no page: not begun, or abandoned
    Receiving,  // begun: the body arrives (the side file is open)
    Waiting,    // complete, waiting for its name
    Named,      // committed: the page is at its name
    Lost,       // a commit failed
  };
  // Notes why the last file call failed; false.
  bool Failed();
  // Names the side file, or removes it when it cannot.
  Ending Rename(Ending named);

  const uint64_t mostInMemory_;
  State state_ = State::None;
  bool inMemory_ = false;
  LocalFileError error_ = LocalFileError::None;
  std::string text_;
  std::string localPath_;
  std::string sideName_;
  LocalFile file_;  // the side file while the body arrives
};

}  // namespace ov
