// Replacements of ranges of a text, collected while the text is read and
// applied in one pass at the end, so that finding a link never moves the
// positions of the links after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

class TextEdits {
 public:
  // Replaces text[begin, end) with `with`.  Ranges must not overlap; they
  // may be added in any order.
  void Replace(size_t begin, size_t end, std::string with);
  bool empty() const { return edits_.empty(); }
  void clear() { edits_.clear(); }
  // The text with every replacement made.
  std::string Apply(std::string_view text) const;
  // The same as pieces that view into `text` and into this object, for
  // writing without a copy of the whole text.
  std::vector<std::string_view> Pieces(std::string_view text) const;

 private:
  struct Edit {
    size_t begin, end;
    std::string with;
  };
  void Sort() const;
  mutable std::vector<Edit> edits_;
  mutable bool sorted_ = true;
};

}  // namespace ov
