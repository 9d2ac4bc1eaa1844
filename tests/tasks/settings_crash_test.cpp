// A process killed while it saves leaves a settings file that loads with
// the tasks of before or those of after, never a mixture or nothing.  A
// child process saves; the parent kills it at a chosen moment of the
// replace.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "common/text_helpers.h"
#include "platform/atomic_file.h"
#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

namespace ov {
namespace {

using testing::SettingsTest;

// Set in the child before it saves.
int g_signalFd = -1;
AtomicFileStage g_stopAt = AtomicFileStage::kWriting;
uint64_t g_stopAfterBytes = 0;

void StopHere(AtomicFileStage stage, uint64_t written) {
  if (stage != g_stopAt || written < g_stopAfterBytes) return;
  const char c = 'x';
  (void)!::write(g_signalFd, &c, 1);
  for (;;) ::pause();  // until the parent kills us
}

std::set<std::string> SaveSet(const char* prefix, int count, SettingsFile* file) {
  std::set<std::string> names;
  SettingsFile::UpdateScope once(file);
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    TaskSettings t = testing::TaskFor(("http://" + name + "/").c_str());
    CopyField(t.keywords, std::string(500, 'k'));
    EXPECT_TRUE(file->SaveTaskSettings(&t, name.c_str()));
    file->AppendLogLine(("log of " + name).c_str(), name.c_str());
    names.insert(name);
  }
  return names;
}

std::set<std::string> MissionNames(SettingsFile* file) {
  std::vector<TaskSettings> mission;
  file->LoadMission(&mission);
  std::set<std::string> names;
  for (const TaskSettings& t : mission) {
    names.insert(t.storageName);
    // Whole tasks: settings and log belong together.
    EXPECT_EQ(std::string(t.startUrl), "http://" + std::string(t.storageName) + "/");
  }
  return names;
}

TEST_F(SettingsTest, KilledDuringASaveLeavesTheTasksOfBeforeOrAfter) {
  struct Case {
    const char* what;
    AtomicFileStage stage;
    uint64_t afterBytes;
    bool killed;
    bool expectAfter;
  };
  const Case cases[] = {
      {"in the middle of writing the new file", AtomicFileStage::kWriting, 256 * 1024, true, false},
      {"between writing and renaming", AtomicFileStage::kBeforeRename, 0, true, false},
      {"just after renaming", AtomicFileStage::kAfterRename, 0, true, true},
      {"not at all", AtomicFileStage::kWriting, ~0ull, false, true},
  };
  for (const Case& c : cases) {
    std::set<std::string> before;
    {
      auto file = Open();
      std::vector<TaskSettings> old;
      file->LoadMission(&old);
      SettingsFile::UpdateScope once(file.get());
      for (const TaskSettings& t : old) EXPECT_TRUE(file->RemoveTask(t));
      before = SaveSet("before", 30, file.get());
    }
    // The child replaces every task of before by the tasks of after.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      g_signalFd = pipeFds[1];
      g_stopAt = c.stage;
      g_stopAfterBytes = c.afterBytes;
      SetAtomicFileHookForTesting(&StopHere);
      {
        auto file = Open();
        SettingsFile::UpdateScope once(file.get());
        for (const std::string& name : before) {
          TaskSettings t;
          CopyField(t.storageName, name);
          EXPECT_TRUE(file->RemoveTask(t));
        }
        SaveSet("after", 200, file.get());
      }
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    char c1 = 0;
    const ssize_t got = ::read(pipeFds[0], &c1, 1);
    ::close(pipeFds[0]);
    EXPECT_EQ(got == 1, c.killed) << c.what;
    if (got == 1) ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status), c.killed) << c.what;

    auto file = Open();
    EXPECT_EQ(file->openResult(), SettingsOpenResult::kOpened) << c.what;
    const std::set<std::string> names = MissionNames(file.get());
    if (c.expectAfter) {
      EXPECT_EQ(names.size(), 200u) << c.what;
      EXPECT_EQ(names.count("after0"), 1u) << c.what;
    } else {
      EXPECT_EQ(names, before) << c.what;
    }
    // A save after the crash replaces the leftover of the interrupted one.
    TaskSettings t = testing::TaskFor("http://later/");
    EXPECT_TRUE(file->SaveTaskSettings(&t, "later1")) << c.what;
    EXPECT_FALSE(FileExistsAt(Path() + ".new")) << c.what;
  }
}

}  // namespace
}  // namespace ov

#endif  // _WIN32
