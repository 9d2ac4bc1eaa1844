// Protecting short secrets (passwords) with a key bound to the user.  On
// Windows the platform's data-protection service does it; on Linux
// libsodium's secretbox under a random key of this user, kept in
// <config>/ottervane/secret.key with mode 0600 and made at the first use.
// A blob made by one user, or on another machine, does not open for another.
#pragma once

#include <cstddef>
#include <string>

namespace ov {

[[nodiscard]] bool ProtectSecret(const void* data, size_t size, std::string* blob);
[[nodiscard]] bool UnprotectSecret(const void* blob, size_t size, std::string* data);

}  // namespace ov
