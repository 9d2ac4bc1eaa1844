// The content of the "Param6" stream.  A password is never stored as plain
// text: it is protected for this user (platform/secret.h) and written
// behind a marker that begins with a NUL byte, so that a reader expecting
// plain text sees an empty password.  Files of old that hold a plain
// NUL-terminated text still load.
#pragma once

#include <cstddef>
#include <string>

namespace ov {

// The stream for `password`: one NUL for an empty password, else the
// marker and the protected bytes.  False (stream empty) when the password
// cannot be protected here.
[[nodiscard]] bool EncodePasswordField(const char* password, std::string* stream);

// The password held by a stream, cut to capacity - 1 characters.  A
// protected password that does not open here (another user's, or a lost
// key) gives an empty password.
void DecodePasswordField(const void* data, size_t size, char* password, size_t capacity);

// Whether a stream holds `password` in the form a save writes it: one NUL
// for an empty one, else protected (a plain text of old does not count, so
// that saving it again protects it).
bool PasswordFieldHolds(const void* data, size_t size, const char* password);

// Largest "Param6" stream that is read.
constexpr size_t kPasswordFieldReadLimit = 4096;

}  // namespace ov
