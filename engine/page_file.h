// Reading a stored page whole and writing it back: the scanner's only file
// access, kept in one place so that it can move onto the platform's file
// layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

class LocalFile;

enum class PageFileResult {
  Ok,
  NotOpened,    // no such file, or it cannot be read
  TooLarge,     // longer than the limit: left unread
  OutOfMemory,  // no room for the whole page
};

// Reads the whole file into `out` unless it is longer than `limit` bytes.
[[nodiscard]] PageFileResult ReadPageFile(const std::string& path, uint64_t limit, std::string* out);
// The same for a file open for reading and at its start, with the size its
// open gave.
[[nodiscard]] PageFileResult ReadOpenPageFile(LocalFile& file, uint64_t limit, std::string* out);

// Writes the pieces in order into a file beside `path` that then replaces
// it in one step.  False when that cannot be done; the file at `path` is
// then as it was.
[[nodiscard]] bool WritePageFile(const std::string& path, const std::vector<std::string_view>& pieces);

}  // namespace ov
