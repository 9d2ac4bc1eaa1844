// The resources of the built program, read from ottervane.exe itself (beside
// this test program) as a data file: menu 500 with every popup and item, the
// string table's help texts of every command, and the bitmaps and icons with
// their sizes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/resource_ids.h"

namespace ov {
namespace {

// ottervane.exe loaded for its resources only (nothing of it runs).
class ProgramResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path = self;
    path = path.substr(0, path.rfind('\\') + 1) + "ottervane.exe";
    module_ =
        LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr) << "ottervane.exe is not beside the test program"; }

  static std::string String(int id) {
    char text[512] = {};
    const int n = LoadStringA(module_, static_cast<UINT>(id), text, sizeof text);
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
  }
  // The width and height of a bitmap resource, or (0, 0).
  static std::pair<int, int> BitmapSize(int id) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(module_, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) return {0, 0};
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    return {info.bmWidth, info.bmHeight};
  }
  // The image sizes an icon resource holds (width × height, 256 for 0).
  static std::set<std::pair<int, int>> IconSizes(int id) {
    std::set<std::pair<int, int>> sizes;
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    if (!found) return sizes;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module_, found)));
    const DWORD size = SizeofResource(module_, found);
    if (!bytes || size < 6) return sizes;
    uint16_t count = 0;
    std::memcpy(&count, bytes + 4, 2);
    // After the 6-byte header, 14-byte entries: width and height first.
    for (uint16_t i = 0; i < count && 6u + 14u * (i + 1u) <= size; ++i) {
      const uint8_t* entry = bytes + 6 + 14 * i;
      sizes.insert({entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256});
    }
    return sizes;
  }

  static HMODULE module_;
};
HMODULE ProgramResources::module_ = nullptr;

struct MenuEntry {
  std::string popup;  // the popup's text
  std::string text;   // the item's text; empty for a separator
  int id;             // 0 for a separator
};

// Every popup and item of a menu bar, in order.
std::vector<MenuEntry> WalkMenu(HMENU bar) {
  std::vector<MenuEntry> out;
  auto text = [](HMENU menu, int position) {
    char buffer[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
    return std::string(buffer);
  };
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    const std::string name = text(bar, p);
    if (!popup) {
      out.push_back({"(not a popup)", name, static_cast<int>(GetMenuItemID(bar, p))});
      continue;
    }
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      MENUITEMINFOA item{};
      item.cbSize = sizeof item;
      item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
      GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &item);
      if (item.fType & MFT_SEPARATOR) {
        out.push_back({name, "", 0});
      } else {
        out.push_back({name, text(popup, i), item.hSubMenu ? -1 : static_cast<int>(item.wID)});
      }
    }
  }
  return out;
}

TEST_F(ProgramResources, MenuHasEveryPopupAndItemInOrder) {
  const std::vector<MenuEntry> expected = {
      {"Task", "&New...", 2031},
      {"Task", "Task's history list", 2043},
      {"Task", "", 0},
      {"Task", "&Delete", 2035},
      {"Task", "&Settings...", 2033},
      {"Task", "Sc&heduling...", 1120},
      {"Task", "", 0},
      {"Task", "De&fault settings...", 2034},
      {"Task", "", 0},
      {"Task", "E&xit", 2},
      {"&Running", "&Run", 2021},
      {"&Running", "&Stop", 2019},
      {"&Running", "Suspen&d", 2020},
      {"&Running", "", 0},
      {"&Running", "Run All", 2026},
      {"&Running", "Stop All", 2027},
      {"&Running", "Suspend All", 2037},
      {"&View", "Browse &Offline", 2039},
      {"&View", "&Explore Structure", 2040},
      {"&View", "&Log File", 2041},
      {"&View", "&Clears the Log File...", 2042},
      {"&View", "", 0},
      {"&View", "&Toolbar", 2010},
      {"&View", "&Status Bar", 2011},
      {"&Window", "Statistics window", 2018},
      {"&Window", "Mirror strucure window", 2022},
      {"&Help", "&About...", 2017},
      {"&Help", "&Contents", 2036},
      {"&Help", "", 0},
      {"&Help", "Fenwright on the &Web", 2016},
  };
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDM_MAIN));
  ASSERT_NE(menu, nullptr);
  const std::vector<MenuEntry> found = WalkMenu(menu);
  DestroyMenu(menu);
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(::testing::Message()
                 << "entry " << i << " " << expected[i].popup << " / " << expected[i].text);
    EXPECT_EQ(found[i].popup, expected[i].popup);
    EXPECT_EQ(found[i].text, expected[i].text);
    EXPECT_EQ(found[i].id, expected[i].id);
  }
}

// A command's string is its status-bar text and, with no line feed in it,
// its tooltip too: each must read exactly as quoted here.
TEST_F(ProgramResources, EveryCommandHasItsHelpText) {
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {IDS_APP_NAME, "Ottervane"},
      {2, "Quits the application; stops all active missions"},
      {1120, "Edits the task scheduling..."},
      {2010, "Shows or hides the toolbar"},
      {2011, "Shows or hides the status bar"},
      {2016, "Opens the Fenwright Team home page"},
      {2018, "Shows the task's statistics window"},
      {2019, "Stops the running task"},
      {2020, "Suspends the running task"},
      {2021, "Records the selected site..."},
      {2022, "Shows the task's mirror structure window"},
      {2026, "Records all tasks..."},
      {2027, "Stops all tasks"},
      {2031, "Creates a new task"},
      {2033, "Edits the task settings..."},
      {2034, "Edits the default task's settings..."},
      {2035, "Deletes the selected task"},
      {2036, "Display the table of contents for the online documentation"},
      {2037, "Suspends all running tasks"},
      {2039, "Browses offline the downloaded resource with default viewer"},
      {2040, "Views a site mirror structure with Windows Explorer"},
      {2041, "Views the log file"},
      {2042, "Clears the log file"},
      {2043, "Shows the task's history list"},
      // The progress views' and the mirror structure window's buttons.
      {4001, "Moves up"},
      {4002, "Moves down"},
      {4003, "Moves top"},
      {4004, "Forces filtering"},
      {4005, "Edits queue properties"},
      {4011, "Edits filters properties"},
      {4012, "Forces downloading"},
      {4021, "Forces refresh downloading"},
      {4022, "Open resource with default viewer"},
      {4041, "Go to the parent folder"},
      {4042, "Display the items in a list"},
      {4043, "Display the details of the items"},
  };
  for (const auto& c : cases) EXPECT_EQ(String(c.id), c.text) << "string " << c.id;

  // The one item the list above does not quote still says something.
  HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(IDM_MAIN));
  ASSERT_NE(menu, nullptr);
  for (const MenuEntry& e : WalkMenu(menu)) {
    if (e.id <= 0) continue;
    const std::string help = String(e.id);
    EXPECT_FALSE(help.empty()) << e.text << " (" << e.id << ") has no help text";
    EXPECT_EQ(help.find_first_of("\n\t"), std::string::npos) << e.id;
  }
  DestroyMenu(menu);
}

TEST_F(ProgramResources, BitmapsHaveTheirSizes) {
  const struct {
    int id;
    const char* what;
    int width, height;
  } cases[] = {
      // 23 button pictures of 19 × 21: the buttons use images 0 to 22.
      {IDB_TOOLBAR, "toolbar strip", 23 * 19, 21},
      // Seven 16-pixel images: empty, alarm clock, globe, sad face,
      // magnifying glass, traffic light, red cross.
      {IDB_TASK_STATES, "task states", 7 * 16, 16},
      // Blank and "new".
      {IDB_DOWNLOADED, "downloaded marks", 2 * 16, 16},
      // Folder, web page, text file, arrows page, blank document, picture,
      // window.
      {IDB_STRUCTURE, "mirror structure", 7 * 16, 16},
      {IDB_SPLASH, "splash", 247, 179},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BitmapSize(c.id), std::make_pair(c.width, c.height)) << c.what << " (" << c.id << ")";
  }
}

// Image 0 of the task states is the empty one: every pixel is the mask
// colour, so a row without a state shows nothing.
TEST_F(ProgramResources, TheEmptyTaskStateIsAllMask) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(module_, MAKEINTRESOURCEA(IDB_TASK_STATES), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int unmasked = 0, maskedElsewhere = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 7 * 16; ++x) {
      const bool mask = GetPixel(dc, x, y) == RGB(0, 128, 128);
      if (x < 16 && !mask) ++unmasked;
      if (x >= 16 && mask) ++maskedElsewhere;
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  EXPECT_EQ(unmasked, 0);
  // The other six pictures draw something each, not mask alone.
  EXPECT_LT(maskedElsewhere, 6 * 16 * 16);
}

TEST_F(ProgramResources, IconsHaveTheirSizes) {
  // The program's icon: the window class's 32 × 32 and the title bar's
  // 16 × 16.
  const std::set<std::pair<int, int>> app = IconSizes(IDI_APP);
  EXPECT_TRUE(app.count({32, 32})) << "icon 400 has no 32 x 32 image";
  EXPECT_TRUE(app.count({16, 16})) << "icon 400 has no 16 x 16 image";
  // The buttons' small icons: previous and next month, browse folder, date
  // picker.
  for (int id : {IDI_PREVIOUS_MONTH, IDI_NEXT_MONTH, IDI_BROWSE_FOLDER, IDI_DATE_PICKER}) {
    EXPECT_EQ(IconSizes(id), (std::set<std::pair<int, int>>{{16, 16}})) << "icon " << id;
    HICON icon = static_cast<HICON>(LoadImageA(module_, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(icon, nullptr) << "icon " << id;
    if (icon) DestroyIcon(icon);
  }
}

}  // namespace
}  // namespace ov
