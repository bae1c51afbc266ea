#pragma once

#include <set>
#include <string>
#include <string_view>

#include "run/file_table.h"

namespace vestibar {

// VESTIBAR.RUN, the mark of a run that has begun to change files and has not finished yet. It
// lists the files whose content the run has put at risk: the version-3 working copies KESTAL.LOG
// and VORN.LOG, made from the version-3 logs, and VESTIBAR.DOC, from the moment the run empties
// it. A name is added before the change it covers and never taken back; the mark is deleted as
// the last step of a finished run. So whatever ends a run (a failure, a keyboard break, a killed
// process), the next run knows which of these files were left by one that did not finish: such a
// document is not backed up over VESTIBAR.SIK, and such working copies are made anew.
class RunMark {
 public:
  // Reads the mark an earlier run left, if any.
  explicit RunMark(const FileTable& files);

  // Whether the mark names this file as put at risk by a run that did not finish, or by this run.
  bool names(Slot slot) const { return named_.count(slot) > 0; }
  // Names the file in the mark on disk before the run changes it.
  void add(Slot slot);

  // Notes, before the backup swaps VESTIBAR.DOC and VESTIBAR.SIK, which file is the document
  // being backed up. A run that finds the note tells from where that file stands now whether the
  // swap took place: once VESTIBAR.SIK is that file, VESTIBAR.DOC counts as named.
  void addBackupOf(const std::string& documentIdentity);

 private:
  void append(std::string_view line);

  const FileTable& files_;
  std::set<Slot> named_;
  bool onDisk_ = false;
};

// Deletes the mark: the run has finished.
void removeRunMark(const FileTable& files);

}  // namespace vestibar
