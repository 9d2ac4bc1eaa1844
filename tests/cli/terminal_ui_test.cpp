#include "cli/terminal_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/text_helpers.h"
#include "tests/support/fake_clock.h"

namespace ov::cli {
namespace {

// What the UI wrote, read back from a scratch file.
class Output {
 public:
  Output() : file_(std::tmpfile()) {}
  ~Output() {
    if (file_) std::fclose(file_);
  }
  FILE* file() const { return file_; }
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  FILE* file_;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

FetchRecord Progress(Task* task, const char* path, uint32_t received, uint32_t length) {
  FetchRecord r;
  r.task = task;
  CopyField(r.path, path);
  r.bytesReceived = received;
  r.contentLength = length;
  r.bytesPerSecond = 2048;
  return r;
}

TEST(TerminalUi, WithoutATerminalTheFilesInFlightAreWrittenOnRequest) {
  Output out, quiet;
  TerminalUiOptions o;
  o.out = out.file();
  TerminalUi ui(o);
  Task task;
  task.EditSettings([](TaskSettings& s, RunTexts&) { s.threadCount = 2; });
  ui.Watch(&task);
  EXPECT_FALSE(ui.WriteThreadLines());  // nothing in flight yet
  ui.UpdateThreadRow(Progress(&task, "/big.bin", 200, 800), 2, 1);
  EXPECT_TRUE(ui.WriteThreadLines());
  const std::string text = out.Text();
  EXPECT_EQ(Count(text, "\n"), 1u) << text;  // the idle thread has no line
  EXPECT_NE(text.find("  2 /big.bin"), std::string::npos) << text;
  EXPECT_NE(text.find("25 %"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;  // no terminal codes

  o.out = quiet.file();
  o.quiet = true;
  TerminalUi silent(o);
  silent.Watch(&task);
  silent.UpdateThreadRow(Progress(&task, "/big.bin", 200, 800), 2, 0);
  EXPECT_FALSE(silent.WriteThreadLines());
  EXPECT_EQ(quiet.Text(), "");
}

TEST(TerminalUi, WithoutATerminalOneLinePerEventAndQuietKeepsOnlyErrors) {
  Output out;
  TerminalUiOptions o;
  o.out = out.file();
  TerminalUi ui(o);
  Task task;
  ui.Watch(&task);
  ui.LogLineAdded(&task, "/a.htm was stored in /m/a.htm, size=10");
  ui.LogLineAdded(&task, "/b.htm was filtered");
  EXPECT_FALSE(ui.Redraw(true));  // no live block without a terminal
  EXPECT_EQ(out.Text(), "/a.htm was stored in /m/a.htm, size=10\n/b.htm was filtered\n");
  EXPECT_EQ(ui.totals().stored, 1u);
  EXPECT_EQ(ui.totals().bytes, 10u);
  // Filtered and queued are what the task's lists hold: the filtered list
  // also has the links refused without a fetch, which have no log line.
  EXPECT_EQ(ui.totals().filtered, 0u);
  task.filteredList->Add("/b.htm", "", "h", 0, 0);
  task.filteredList->Add("/c.htm", "", "h", 0, 0);
  task.fileQueue->Add("/d.htm", "/m/d.htm", "h", 0, 0);
  EXPECT_EQ(ui.totals().filtered, 2u);
  EXPECT_EQ(ui.totals().queued, 1u);

  Output quietOut;
  o.out = quietOut.file();
  o.quiet = true;
  o.live = true;
  TerminalUi quiet(o);
  quiet.Watch(&task);
  quiet.LogLineAdded(&task, "/a.htm was filtered");
  quiet.Say("summary");
  EXPECT_FALSE(quiet.Redraw(true));
  quiet.Error("it broke");
  EXPECT_EQ(quietOut.Text(), "ottervane: it broke\n");
}

TEST(TerminalUi, LiveBlockIsRedrawnInPlaceAtMostTenTimesASecond) {
  Output out;
  testing::FakeClock clock;
  TerminalUiOptions o;
  o.out = out.file();
  o.live = true;
  o.width = 80;
  TerminalUi ui(o, clock);
  Task task;
  task.EditSettings([](TaskSettings& s, RunTexts&) { s.threadCount = 2; });
  ui.Watch(&task);
  ui.UpdateThreadRow(Progress(&task, "/guide/index.htm", 512, 1024), 2, 0);
  ui.LogLineAdded(&task, "/a.htm was not changed");  // counted, not printed

  ASSERT_TRUE(ui.Redraw());
  const std::string first = out.Text();
  EXPECT_EQ(Count(first, "\n"), 3u);     // two threads and the totals
  EXPECT_EQ(Count(first, "\x1b["), 3u);  // each line cleared to its end, no move up yet
  EXPECT_NE(first.find("  1 /guide/index.htm"), std::string::npos) << first;
  EXPECT_NE(first.find("50 %"), std::string::npos) << first;
  EXPECT_NE(first.find("  2 idle"), std::string::npos) << first;
  // The half of index.htm that has come counts before the file is stored.
  EXPECT_NE(first.find("stored 0  unchanged 1  filtered 0  queued 0  512 B  0:00"), std::string::npos)
      << first;
  for (size_t start = 0, end; (end = first.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = first.substr(start, end - start);
    EXPECT_LE(line.size(), 1 + 79 + 3u) << line;  // "\r", the text, the clearing
  }

  clock.Advance(kRedrawIntervalMs - 1);
  EXPECT_FALSE(ui.Redraw());
  clock.Advance(1);
  ui.UpdateThreadRow(Progress(&task, "/guide/b.htm", 10, 0), 2, 1);
  ASSERT_TRUE(ui.Redraw());
  const std::string second = out.Text().substr(first.size());
  EXPECT_EQ(second.rfind("\x1b[3A", 0), 0u);  // back over the block
  EXPECT_NE(second.find("  2 /guide/b.htm"), std::string::npos) << second;

  // A row switched off reads idle again.
  ui.ShowThreadActive(1, false);
  ASSERT_TRUE(ui.Redraw(true));
  EXPECT_NE(out.Text().rfind("  2 idle"), std::string::npos);

  // An error takes the block away first; the next redraw starts afresh.
  const size_t before = out.Text().size();
  ui.Error("oops");
  const std::string error = out.Text().substr(before);
  EXPECT_EQ(error, "\x1b[3A\r\x1b[Jottervane: oops\n");
  ASSERT_TRUE(ui.Redraw(true));
  EXPECT_EQ(out.Text().substr(before + error.size()).find("\x1b[3A"), std::string::npos);
}

TEST(TerminalUi, RunsImagesQuestionsAndTheSettingsSheet) {
  Output out;
  TerminalUiOptions o;
  o.out = out.file();
  TerminalUi ui(o);
  Task task;
  ui.TaskRowAdded(&task);
  ui.TaskImageChanged(&task, kImageRunning);
  ui.Watch(&task);
  EXPECT_EQ(ui.RunsEnded(&task), 0);
  ui.TaskImageChanged(&task, kImageFinished);
  ui.RunEnded(&task);
  EXPECT_EQ(ui.RunsEnded(&task), 1);
  EXPECT_EQ(ui.ImageOf(&task), kImageFinished);
  ui.TaskRowRemoved(&task);
  EXPECT_EQ(ui.ImageOf(&task), 0);

  // No terminal: every question is answered No without asking.
  EXPECT_FALSE(ui.AskYesNo("Refresh", "Really?"));
  EXPECT_EQ(out.Text(), "");

  // Interactive: the answer typed decides.
  Output answers;
  std::fputs("y\nno\n", answers.file());
  std::rewind(answers.file());
  o.interactive = true;
  o.in = answers.file();
  TerminalUi asking(o);
  EXPECT_TRUE(asking.AskYesNo("Refresh", "This will refresh the selected page.\nDo you wish?"));
  EXPECT_FALSE(asking.AskYesNo("Refresh", "Again?"));
  EXPECT_FALSE(asking.AskYesNo("Refresh", "At the end of the answers?"));
  EXPECT_NE(out.Text().find("Refresh: This will refresh the selected page. Do you wish? [y/N] "),
            std::string::npos);

  // No sheet on a terminal: the reason is told and the task refused.
  task.EditSettings([](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, "http://other/a/");
    CopyField(s.topUrl, "http://h/a/");
  });
  EXPECT_FALSE(ui.EditTaskSettings(&task, "Correct task's settings"));
  EXPECT_NE(out.Text().find("does not lie inside the top URL 'http://h/a/'"), std::string::npos)
      << out.Text();
  task.EditSettings([](TaskSettings& s, RunTexts&) { CopyField(s.startUrl, "http://"); });
  EXPECT_FALSE(ui.EditTaskSettings(&task, "Correct task's settings"));
  EXPECT_NE(out.Text().find("the start URL 'http://' has no host"), std::string::npos) << out.Text();
}

}  // namespace
}  // namespace ov::cli
