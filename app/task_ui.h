// What the user sees of task control, as the portable controller reaches
// it: the task list, the statistics rows of the selected task, the command
// states, one Yes/No question and the settings sheet.  The Win32 main
// window implements it with its panes; the command line and the tests
// implement it with text or a recording fake.
//
// Every call comes from the controller while it handles a command or a
// report, one at a time.
#pragma once

#include <cstdint>

#include "engine/fetch_record.h"
#include "engine/task.h"

namespace ov {

class TaskUi {
 public:
  virtual ~TaskUi() = default;

  // --- The task list --------------------------------------------------------
  // A row for `task` was appended (text: its host name).
  virtual void TaskRowAdded(Task* task) = 0;
  virtual void TaskRowRemoved(Task* task) = 0;
  virtual void TaskImageChanged(Task* task, int32_t image) = 0;

  // --- The statistics window (rows of the selected task's threads) ----------
  virtual void UpdateThreadRow(const FetchRecord& record, int32_t priority, int position) = 0;
  virtual void UpdateAllRows(Task* task) = 0;
  virtual void ShowPriority(int position, int32_t priority) = 0;
  virtual void ShowThreadActive(int position, bool active) = 0;

  // --- Commands and questions -----------------------------------------------
  virtual void RefreshCommandStates() = 0;
  // The task's run was stopped and its threads finish their files
  // (`stopping`), or that is over: what the task's row and the status bar
  // say meanwhile.
  virtual void TaskStopping(Task* task, bool stopping) { (void)task, (void)stopping; }
  // A Yes/No question with a question icon; true for Yes.
  virtual bool AskYesNo(const char* caption, const char* text) = 0;
  // Opens the task's settings sheet on its first page with `caption`; true
  // when the user confirmed it (the sheet has written the settings).
  virtual bool EditTaskSettings(Task* task, const char* caption) = 0;

  // --- The settings file --------------------------------------------------
  // A change could not be written to the settings file (`reason` says
  // why); it stays in memory and the next write tries again.  The command
  // line prints it, the window shows it.
  virtual void SettingsNotSaved(const char* reason) { (void)reason; }

  // --- What a run did (the command line prints these; a window may ignore) --
  virtual void LogLineAdded(Task* task, const char* line) { (void)task, (void)line; }
  virtual void RunEnded(Task* task) { (void)task; }
};

}  // namespace ov
