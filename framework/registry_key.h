// RegistryKey: one open registry key, closed with the object.
//
//   RegistryKey key;
//   if (key.Create(HKEY_CURRENT_USER, "Software\\Fenwright\\Ottervane")) key.SetString("HomePath", home);
//   RegistryKey cls;
//   std::string name;
//   if (cls.Open(HKEY_CLASSES_ROOT, ".htm", KEY_READ) && cls.GetString(nullptr, &name)) ...
#pragma once

#include <windows.h>

#include <string>

namespace ov {

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool Open(HKEY root, const char* path, REGSAM access);
  // Opens the key, creating what is missing, with KEY_ALL_ACCESS.
  bool Create(HKEY root, const char* path);
  void Close();

  // A REG_SZ value, its terminating zero counted in its length.
  bool SetString(const char* name, const std::string& value);
  // A string value (name null: the default value), read into a buffer of
  // 1024 bytes; false when there is none.
  bool GetString(const char* name, std::string* value) const;
  bool DeleteValue(const char* name);

  HKEY handle() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace ov
