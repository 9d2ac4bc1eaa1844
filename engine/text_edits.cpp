#include "engine/text_edits.h"

#include <algorithm>

namespace ov {

void TextEdits::Replace(size_t begin, size_t end, std::string with) {
  if (!edits_.empty() && begin < edits_.back().begin) sorted_ = false;
  edits_.push_back({begin, end, std::move(with)});
}

void TextEdits::Sort() const {
  if (sorted_) return;
  std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  sorted_ = true;
}

std::vector<std::string_view> TextEdits::Pieces(std::string_view text) const {
  Sort();
  std::vector<std::string_view> pieces;
  pieces.reserve(edits_.size() * 2 + 1);
  size_t at = 0;
  for (const Edit& e : edits_) {
    const size_t begin = std::min(std::max(e.begin, at), text.size());
    pieces.push_back(text.substr(at, begin - at));
    pieces.push_back(e.with);
    at = std::min(std::max(e.end, begin), text.size());
  }
  pieces.push_back(text.substr(at));
  return pieces;
}

std::string TextEdits::Apply(std::string_view text) const {
  if (edits_.empty()) return std::string(text);
  const std::vector<std::string_view> pieces = Pieces(text);
  // Sized once: the pieces are known before a byte is copied.
  size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out.append(p);
  return out;
}

}  // namespace ov
