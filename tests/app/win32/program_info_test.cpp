// What Windows reads from each shipped program before it runs it, read back
// from the built files beside this test: the application manifest (common
// controls 6, drawn at the screen's scale, Windows 10 and 11, and the rights
// it asks for) and the version resource, which carries the project's one
// version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "packaging/version.h"

namespace ov {
namespace {

struct Program {
  const char* file;
  const char* level;  // the requested execution level
  const char* description;
};
constexpr Program kPrograms[] = {
    {"ottervane.exe", "asInvoker", "Ottervane"},
    {"ottervane-cli.exe", "asInvoker", "Ottervane command-line tool"},
    {"uninstall.exe", "requireAdministrator", "Ottervane Uninstall"},
};

std::string Beside(const char* file) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path = self;
  return path.substr(0, path.rfind('\\') + 1) + file;
}

// The program's manifest resource as text, or empty.
std::string ManifestOf(const std::string& path) {
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return {};
  std::string text;
  if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {  // RT_MANIFEST
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    if (bytes) text.assign(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// A value of the version resource's English string table, or "<none>".
std::string VersionString(const std::string& data, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(data.data(), key.c_str(), &value, &length) || !value || length == 0) return "<none>";
  return std::string(static_cast<const char*>(value));
}

TEST(ProgramInfo, EveryProgramCarriesItsManifest) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.file);
    const std::string path = Beside(p.file);
    const std::string manifest = ManifestOf(path);
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << path;
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"" + std::string(p.level) + "\" uiAccess=\"false\"/>"),
              std::string::npos);
    EXPECT_EQ(manifest.find(std::string(p.level) == "asInvoker" ? "requireAdministrator" : "asInvoker"),
              std::string::npos);
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    // The system's own reader takes it: an activation context is made of it.
    ACTCTXA context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = path.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE made = CreateActCtxA(&context);
    EXPECT_NE(made, INVALID_HANDLE_VALUE) << "the manifest does not parse: " << GetLastError();
    if (made != INVALID_HANDLE_VALUE) ReleaseActCtx(made);
  }
}

TEST(ProgramInfo, EveryProgramCarriesTheProjectsVersion) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.file);
    const std::string path = Beside(p.file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << path;
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD high = MAKELONG(OV_VERSION_MINOR, OV_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, OV_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(VersionString(data, "FileVersion"), kVersionText);
    EXPECT_EQ(VersionString(data, "ProductVersion"), kVersionText);
    EXPECT_EQ(VersionString(data, "ProductName"), "Ottervane");
    EXPECT_EQ(VersionString(data, "CompanyName"), "Fenwright");
    EXPECT_EQ(VersionString(data, "FileDescription"), p.description);
    EXPECT_EQ(VersionString(data, "OriginalFilename"), p.file);
  }
}

}  // namespace
}  // namespace ov
