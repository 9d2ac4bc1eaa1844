// The history list in "*History".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

namespace ov {
namespace {

using testing::SettingsTest;
using testing::TaskFor;

std::vector<std::string> HistoryUrls(SettingsFile* file) {
  std::vector<TaskSettings> entries;
  file->LoadHistory(&entries);
  std::vector<std::string> urls;
  for (const TaskSettings& e : entries) urls.push_back(e.startUrl);
  return urls;
}

TEST_F(SettingsTest, EndedRunsBecomeEntriesWithNamesOfTheirOwn) {
  auto file = Open();
  TaskSettings task = TaskFor("http://example.com/");
  task.lastSuccessTime = FILETIME{7, 8};
  CopyField(task.storageName, "example.com1");
  ASSERT_TRUE(file->SaveTaskSettings(&task));
  // Two runs within one millisecond: two entries.
  ASSERT_TRUE(file->AddToHistory(task));
  ASSERT_TRUE(file->AddToHistory(task));
  EXPECT_STREQ(task.storageName, "example.com1");
  file.reset();

  auto again = Open();
  EXPECT_EQ(HistoryUrls(again.get()), (std::vector<std::string>{"http://example.com/", "http://example.com/"}));
  TaskSettings entry;
  ASSERT_TRUE(again->LoadHistoryEntry(1, &entry));
  testing::ExpectSameSettings(entry, task);
  EXPECT_STREQ(entry.storageName, "");
  // Entries have no log; the task's own element is untouched.
  for (const auto& e : OnDisk()) EXPECT_EQ(e.path.find("LogRecords"), std::string::npos) << e.path;
  // Removing the task leaves its history.
  ASSERT_TRUE(again->RemoveTask(task));
  EXPECT_EQ(HistoryUrls(again.get()).size(), 2u);
}

TEST_F(SettingsTest, AnEntryKeepsHowItsRunEndedBesideItsSettings) {
  auto file = Open();
  const TaskSettings task = TaskFor("http://example.com/");
  ASSERT_TRUE(file->AddToHistory(task, "finished: 3 stored, 1 unchanged, 2 filtered, 0 failed"));
  ASSERT_TRUE(file->AddToHistory(task));  // an entry without one
  file.reset();

  auto again = Open();
  std::vector<TaskSettings> entries;
  std::vector<std::string> results;
  ASSERT_EQ(again->LoadHistory(&entries, &results), 2);
  ASSERT_EQ(results.size(), 2u);
  std::sort(results.begin(), results.end());  // the file's order is not the order of adding
  EXPECT_EQ(results, (std::vector<std::string>{"", "finished: 3 stored, 1 unchanged, 2 filtered, 0 failed"}));
  TaskSettings entry;
  ASSERT_TRUE(again->LoadHistoryEntry(0, &entry));
  testing::ExpectSameSettings(entry, task);  // the settings read as before
}

TEST_F(SettingsTest, DeletingEntryZeroShiftsTheRest) {
  auto file = Open();
  // The file orders shorter names first: the entries come in the file's
  // order, not in the order they were added.
  clock_.SetTick(99);
  EXPECT_TRUE(file->AddToHistory(TaskFor("http://c/")));
  clock_.SetTick(5);
  EXPECT_TRUE(file->AddToHistory(TaskFor("http://a/")));
  clock_.SetTick(7);
  EXPECT_TRUE(file->AddToHistory(TaskFor("http://b/")));
  ElementOwner<StorageNode> history = file->OpenStorage(kHistoryName, false);
  ASSERT_NE(history, nullptr);
  history->WriteTextStream("AStream", "streams are not entries");
  history->Close();
  EXPECT_EQ(HistoryUrls(file.get()), (std::vector<std::string>{"http://a/", "http://b/", "http://c/"}));

  TaskSettings entry;
  ASSERT_TRUE(file->DeleteHistoryEntry(0));
  ASSERT_TRUE(file->LoadHistoryEntry(0, &entry));
  EXPECT_STREQ(entry.startUrl, "http://b/");
  ASSERT_TRUE(file->LoadHistoryEntry(1, &entry));
  EXPECT_STREQ(entry.startUrl, "http://c/");
  // Past the end, or below 0: nothing.
  EXPECT_FALSE(file->LoadHistoryEntry(2, &entry));
  EXPECT_FALSE(file->LoadHistoryEntry(-1, &entry));
  EXPECT_FALSE(file->DeleteHistoryEntry(2));
  EXPECT_STREQ(entry.startUrl, "http://c/");
  // Deleting the last entries leaves an empty "*History".
  ASSERT_TRUE(file->DeleteHistoryEntry(1));
  ASSERT_TRUE(file->DeleteHistoryEntry(0));
  file.reset();
  const auto disk = OnDisk();
  ASSERT_EQ(disk.size(), 2u);
  EXPECT_EQ(disk[0].path, "*History");
  EXPECT_EQ(disk[1].path, "*History/AStream");
}

TEST_F(SettingsTest, ClearHistoryThenANewEntry) {
  auto file = Open();
  TaskSettings entry;
  // No history at all: nothing to load or delete.
  EXPECT_FALSE(file->LoadHistoryEntry(0, &entry));
  EXPECT_FALSE(file->DeleteHistoryEntry(0));
  EXPECT_TRUE(file->AddToHistory(TaskFor("http://a/")));
  EXPECT_TRUE(file->AddToHistory(TaskFor("http://b/")));
  EXPECT_TRUE(file->ClearHistory());
  EXPECT_FALSE(file->LoadHistoryEntry(0, &entry));
  EXPECT_TRUE(OnDisk().empty());
  ASSERT_TRUE(file->AddToHistory(TaskFor("http://c/")));
  EXPECT_EQ(HistoryUrls(file.get()), std::vector<std::string>{"http://c/"});
}

}  // namespace
}  // namespace ov
