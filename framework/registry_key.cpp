/*
 * An object holds at most one open key. Open and Create release the previous key before trying the
 * new one, so a failed call leaves the object closed, and the value methods then return false.
 */
#include "framework/registry_key.h"

namespace ov {

bool RegistryKey::Open(HKEY root, const char* path, REGSAM access) {
  Close();
  if (RegOpenKeyExA(root, path, 0, access, &key_) == ERROR_SUCCESS) return true;
  key_ = nullptr;
  return false;
}

bool RegistryKey::Create(HKEY root, const char* path) {
  Close();
  DWORD disposition = 0;
  if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                      &disposition) == ERROR_SUCCESS)
    return true;
  key_ = nullptr;
  return false;
}

void RegistryKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

bool RegistryKey::SetString(const char* name, const std::string& value) {
  if (!key_) return false;
  return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool RegistryKey::GetString(const char* name, std::string* value) const {
  if (!key_) return false;
  char buffer[1024];
  DWORD type = 0;
  // One byte is held back for a terminator, since stored strings need not have one. Longer data
  // makes the query fail, so it is not cut short.
  DWORD size = sizeof(buffer) - 1;
  if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  // REG_EXPAND_SZ text is returned as stored, with its %NAME% parts unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // For "abc" stored without a zero, size is 3 and the terminator goes to index 3.
  buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = '\0';
  *value = buffer;
  return true;
}

bool RegistryKey::DeleteValue(const char* name) {
  return key_ && RegDeleteValueA(key_, name) == ERROR_SUCCESS;
}

}  // namespace ov
