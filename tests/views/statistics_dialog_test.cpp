/*
 * Drives a live statistics dialog through its methods and window messages and checks the outcome
 * in its child controls. The fixture opens a host window, an owner that records commands, and the
 * dialog, which gets the host as its parent and sends its commands to the owner. The tests fill
 * rows and read their texts back, scroll spins and click check boxes to see what the owner
 * recorded, and compare control rectangles after a size message.
 */
#include "views/statistics_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/framework/gui_test.h"

namespace ov {
namespace {

// The owner: records the commands the dialog sends.
class Owner : public VWindow {
 public:
  Owner() : VWindow(kKindChild) {}
  // The 7 differs from the 0 the dialog returns for a command it does not pass on, so a result of
  // 7 shows that the owner's answer came through.
  LRESULT OnCommand(int, int id, HWND control) override {
    commands.push_back({id, reinterpret_cast<LPARAM>(control)});
    return 7;
  }
  std::vector<std::pair<int, LPARAM>> commands;
};

class StatisticsTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A skip in the base SetUp returns only from that function; without this check the windows
    // would be opened all the same.
    if (IsSkipped()) return;
    ASSERT_TRUE(host.Open(800, 200));
    ASSERT_TRUE(owner.Create(nullptr, nullptr, WS_POPUP, nullptr, nullptr, nullptr));
    ASSERT_TRUE(dialog.CreateModeless(&host, IDD_STATISTICS, nullptr));
    dialog.SetOwner(owner.hwnd());
    ShowWindow(dialog.hwnd(), SW_SHOW);
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a skipped SetUp too, when no window was opened. Otherwise
    // they go in the reverse order of their creation.
    if (!IsSkipped()) {
      dialog.Destroy();
      owner.Destroy();
      host.Destroy();
    }
    GuiTest::TearDown();
  }
  std::string Text(int id) { return testing::WindowText(GetDlgItem(dialog.hwnd(), id)); }
  RECT Place(int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog.hwnd(), id), &r);
    // Taken as two points, both corners move from screen to the dialog's client coordinates, in
    // which a WM_SIZE width is measured.
    MapWindowPoints(nullptr, dialog.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  testing::TestHost host;
  Owner owner;
  VStatisticsDialog dialog;
};

TEST_F(StatisticsTest, RowsShowSizesRatesPercentsAndPriorities) {
  // Decimals are cut, not rounded: 1030 / 1024 is 1.0058 and shows 1.00, and 1048575 stays 1023.99
  // K where rounding would give 1024.00.
  const std::pair<uint64_t, const char*> sizes[] = {
      {1023, "1023 B"}, {1024, "1.00 K"}, {1030, "1.00 K"}, {1048575, "1023.99 K"}, {1048576, "1.00 M"}};
  for (const auto& [bytes, text] : sizes) {
    dialog.ShowSize(1, bytes);
    EXPECT_EQ(Text(VStatisticsDialog::SizeId(1)), text);
  }
  dialog.ShowRate(2, 1536);
  EXPECT_EQ(Text(VStatisticsDialog::RateId(2)), "1.50 K/sec");

  FetchRecord r;
  std::strcpy(r.path, "/big.zip");
  r.contentLength = 100u << 20;
  // 52428800 * 100 is 5242880000, past the 32-bit limit of 4294967296; a product wrapped there
  // would come out as 9 %.
  r.bytesReceived = 50u << 20;  // half of 100 MB: 50 %, not a wrapped value
  r.bytesPerSecond = 2048;
  // The 4 is the priority index, shown as "highest" and as the spin's position; the 3 is the slot.
  dialog.UpdateThreadRow(r, 4, 3);
  EXPECT_EQ(Text(VStatisticsDialog::ThreadId(3)), "/big.zip");
  EXPECT_EQ(Text(VStatisticsDialog::PercentId(3)), "50 %");
  EXPECT_EQ(SendDlgItemMessageA(dialog.hwnd(), VStatisticsDialog::ProgressId(3), PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(Text(VStatisticsDialog::SizeId(3)), "100.00 M");
  EXPECT_EQ(Text(VStatisticsDialog::RateId(3)), "2.00 K/sec");
  EXPECT_EQ(Text(VStatisticsDialog::PriorityId(3)), "highest");
  EXPECT_EQ(SendDlgItemMessageA(dialog.hwnd(), VStatisticsDialog::SpinId(3), UDM_GETPOS32, 0, 0), 4);
  EXPECT_EQ(SendDlgItemMessageA(dialog.hwnd(), VStatisticsDialog::ThreadId(3), BM_GETCHECK, 0, 0), BST_CHECKED);

  // No length announced: percent 0, the size is what arrived.
  r.contentLength = 0;
  r.bytesReceived = 3000;
  dialog.UpdateThreadRow(r, 2, 0);
  EXPECT_EQ(Text(VStatisticsDialog::PercentId(0)), "0 %");
  EXPECT_EQ(Text(VStatisticsDialog::SizeId(0)), "2.92 K");
  dialog.ShowPriority(0, 9);  // out of range: left alone
  EXPECT_EQ(Text(VStatisticsDialog::PriorityId(0)), "normal");

  // No task: every row idle.
  dialog.UpdateAllRows(nullptr);
  for (int slot = 0; slot < kStatisticsSlots; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Text(VStatisticsDialog::ThreadId(slot)), "idle");
    EXPECT_EQ(Text(VStatisticsDialog::SizeId(slot)), "0 B");
    EXPECT_EQ(Text(VStatisticsDialog::PercentId(slot)), "0 %");
    EXPECT_EQ(Text(VStatisticsDialog::RateId(slot)), "0 B/sec");
    EXPECT_EQ(Text(VStatisticsDialog::PriorityId(slot)), "normal");
  }
  // The update of slot 3 above had checked this box, so the idle state must clear it.
  EXPECT_EQ(SendDlgItemMessageA(dialog.hwnd(), VStatisticsDialog::ThreadId(3), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(StatisticsTest, SpinsAndCheckBoxesSendTheirCommandsToTheOwner) {
  // Every scroll code with an index below 5 sends 4052; the same index may
  // come twice.
  const struct {
    int slot, code, index;
    bool sent;
  } spins[] = {
      {0, SB_THUMBPOSITION, 3, true}, {2, SB_ENDSCROLL, 1, true}, {2, SB_ENDSCROLL, 1, true},
      {3, SB_LINEUP, 0, true},        {1, SB_THUMBPOSITION, 5, false},
  };
  for (const auto& s : spins) {
    // Emptied for each message, so that the repeated row of slot 2 proves an unchanged index is
    // sent again.
    owner.commands.clear();
    HWND spin = GetDlgItem(dialog.hwnd(), VStatisticsDialog::SpinId(s.slot));
    EXPECT_EQ(SendMessageA(dialog.hwnd(), WM_VSCROLL, MAKEWPARAM(s.code, s.index), reinterpret_cast<LPARAM>(spin)), 0);
    if (s.sent) {
      ASSERT_EQ(owner.commands.size(), 1u);
      EXPECT_EQ(owner.commands[0].first, ID_THREAD_PRIORITY);
      // The slot is the low word and the index the high word: slot 2 with index 1 gives 65538.
      EXPECT_EQ(owner.commands[0].second, MAKELONG(s.slot, s.index));
      EXPECT_EQ(Text(VStatisticsDialog::PriorityId(s.slot)), PriorityName(s.index));
    } else {
      EXPECT_TRUE(owner.commands.empty());
    }
  }
  // A scroll of another control is handled and sends nothing.
  owner.commands.clear();
  EXPECT_EQ(SendMessageA(dialog.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), 0), 0);
  EXPECT_TRUE(owner.commands.empty());

  // The check boxes of threads 2-4 send 4051 with the new state; the
  // owner's answer is the result.
  SendDlgItemMessageA(dialog.hwnd(), VStatisticsDialog::ThreadId(2), BM_CLICK, 0, 0);
  ASSERT_EQ(owner.commands.size(), 1u);
  EXPECT_EQ(owner.commands[0].first, ID_THREAD_SWITCH);
  EXPECT_EQ(owner.commands[0].second, MAKELONG(2, 1));
  SendDlgItemMessageA(dialog.hwnd(), VStatisticsDialog::ThreadId(2), BM_CLICK, 0, 0);
  // The list is not cleared between the clicks, so the second command is entry 1. The box starts
  // unchecked, hence state 1 first and then 0.
  ASSERT_EQ(owner.commands.size(), 2u);
  EXPECT_EQ(owner.commands[1].second, MAKELONG(2, 0));
  EXPECT_EQ(dialog.OnCommand(0, VStatisticsDialog::ThreadId(1), nullptr), 7);
  EXPECT_EQ(dialog.OnCommand(0, VStatisticsDialog::SizeId(1), nullptr), 0);
}

TEST_F(StatisticsTest, ColumnsArePackedAgainstTheRightEdgeOfAtLeast370Pixels) {
  auto layout = [&](int width) {
    // The message alone carries the width; the window itself is not resized.
    SendMessageA(dialog.hwnd(), WM_SIZE, 0, MAKELPARAM(width, 100));
    std::vector<RECT> out;
    for (int slot = 0; slot < kStatisticsSlots; ++slot)
      for (int id : {VStatisticsDialog::SpinId(slot), VStatisticsDialog::PriorityId(slot),
                     VStatisticsDialog::RateId(slot), VStatisticsDialog::PercentId(slot),
                     VStatisticsDialog::ProgressId(slot), VStatisticsDialog::SizeId(slot),
                     VStatisticsDialog::ThreadId(slot)})
        out.push_back(Place(id));
    return out;
  };
  const std::vector<RECT> wide = layout(700);
  for (int slot = 0; slot < kStatisticsSlots; ++slot) {
    SCOPED_TRACE(slot);
    // Each slot has seven rectangles, ordered from the right edge leftwards as layout pushed them,
    // so slot 2 starts at index 14.
    const RECT* row = &wide[static_cast<size_t>(slot) * 7];
    EXPECT_EQ(row[0].right, 700 - 2);                     // the spin
    EXPECT_EQ(row[1].right, row[0].left);                 // priority beside it
    for (int c = 2; c < 6; ++c) EXPECT_EQ(row[c].right, row[c - 1].left - 5) << c;
    EXPECT_EQ(row[6].right, row[5].left - 5);             // the thread column fills what is left
    if (slot > 0) {
      EXPECT_EQ(row[6].left, 0);
    }
    EXPECT_EQ(row[1].top, row[0].top);                    // a row keeps its spin's top
  }
  // Below 370 pixels the columns stay where 370 puts them.
  EXPECT_EQ(layout(300), layout(370));
}

}  // namespace
}  // namespace ov
