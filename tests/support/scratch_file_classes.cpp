/*
 * Creates a registry key named after the test and the process id, then maps HKEY_CLASSES_ROOT to
 * it for this process. SetDefault writes through the opened key, and the destructor undoes the
 * steps in reverse order.
 */
#include "tests/support/scratch_file_classes.h"

namespace ov::testing {
namespace {

constexpr char kParent[] = "Software\\Ottervane tests";

}  // namespace

ScratchFileClasses::ScratchFileClasses(const std::string& name)
    : path_(std::string(kParent) + "\\" + name + " " + std::to_string(GetCurrentProcessId())) {
  // The override is tried only once the key is open; ok_ needs both to succeed.
  ok_ = RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes_,
                        nullptr) == ERROR_SUCCESS &&
        RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_) == ERROR_SUCCESS;
}

ScratchFileClasses::~ScratchFileClasses() {
  // Null restores the normal mapping, before the key behind it is closed and deleted.
  RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  if (classes_) RegCloseKey(classes_);
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kParent);  // only once no other run's key is left in it
}

bool ScratchFileClasses::SetDefault(const std::string& key, const std::string& value) {
  HKEY sub = nullptr;
  if (!classes_ || RegCreateKeyExA(classes_, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                                   nullptr) != ERROR_SUCCESS)
    return false;
  // A null value name means the key's default value; the size counts the terminating null, as
  // REG_SZ requires.
  const bool ok = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(sub);
  return ok;
}

}  // namespace ov::testing
