// A file that the program writes for the user to look at (the exported
// log): created anew, replacing a file of that name, shared with nobody
// while it is written, and never written through a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ov {

class PlainFileWriter {
 public:
  PlainFileWriter() = default;
  ~PlainFileWriter() { (void)Close(); }
  PlainFileWriter(const PlainFileWriter&) = delete;
  PlainFileWriter& operator=(const PlainFileWriter&) = delete;

  [[nodiscard]] bool Create(const std::string& path);
  [[nodiscard]] bool Write(const void* data, size_t size);
  bool Close();

 private:
  intptr_t handle_ = -1;
};

}  // namespace ov
