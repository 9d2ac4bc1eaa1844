#include "app/browser_launcher.h"

#include <cctype>

namespace ov {

std::string QuoteCommandArgument(std::string_view text) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string ViewerFromCommand(std::string command, bool (*isFile)(const std::string&)) {
  for (char& c : command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!command.empty() && command[0] == '"') {
    const size_t end = command.find('"', 1);
    const std::string path = command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    return isFile(path) ? path : std::string();
  }
  // The longest start before any "%" that names a file.
  size_t end = command.find('%');
  if (end == std::string::npos) end = command.size();
  std::string text = command.substr(0, end);
  while (!text.empty() && !isFile(text)) text.pop_back();
  while (!text.empty() && (text.back() == ' ' || !std::isprint(static_cast<unsigned char>(text.back()))))
    text.pop_back();
  return !text.empty() && isFile(text) ? text : std::string();
}

}  // namespace ov
