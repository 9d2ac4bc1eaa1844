#include "tasks/password_field.h"

#include <algorithm>
#include <cstring>

#include "platform/secret.h"

namespace ov {
namespace {

constexpr char kMarker[4] = {'\0', 'O', 'V', 'P'};

void CopyCut(const char* text, size_t size, char* password, size_t capacity) {
  size_t n = 0;
  while (n < size && n + 1 < capacity && text[n] != '\0') ++n;
  std::memcpy(password, text, n);
  password[n] = '\0';
}

}  // namespace

bool EncodePasswordField(const char* password, std::string* stream) {
  stream->clear();
  const size_t length = password != nullptr ? std::strlen(password) : 0;
  if (length == 0) {
    stream->assign(1, '\0');
    return true;
  }
  std::string blob;
  if (!ProtectSecret(password, length, &blob)) return false;
  stream->assign(kMarker, sizeof kMarker);
  stream->append(blob);
  return true;
}

void DecodePasswordField(const void* data, size_t size, char* password, size_t capacity) {
  if (capacity == 0) return;
  const char* bytes = static_cast<const char*>(data);
  if (size > sizeof kMarker && std::memcmp(bytes, kMarker, sizeof kMarker) == 0) {
    std::string plain;
    if (UnprotectSecret(bytes + sizeof kMarker, size - sizeof kMarker, &plain)) {
      CopyCut(plain.data(), plain.size(), password, capacity);
      std::fill(plain.begin(), plain.end(), '\0');
    } else {
      password[0] = '\0';
    }
    return;
  }
  CopyCut(bytes, size, password, capacity);
}

bool PasswordFieldHolds(const void* data, size_t size, const char* password) {
  const char* bytes = static_cast<const char*>(data);
  if (password == nullptr || password[0] == '\0') return size == 1 && bytes[0] == '\0';
  if (size <= sizeof kMarker || std::memcmp(bytes, kMarker, sizeof kMarker) != 0) return false;
  std::string plain;
  if (!UnprotectSecret(bytes + sizeof kMarker, size - sizeof kMarker, &plain)) return false;
  const bool same = plain == password;
  std::fill(plain.begin(), plain.end(), '\0');
  return same;
}

}  // namespace ov
