#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/files/files.h"
#include "run/file_table.h"
#include "run/run_context.h"

namespace vestibar {

// What the conversion run leaves for the document assembly.
struct ConversionResult {
  // The new VESTIBAR.DOC, open and holding the record lines: the document assembly writes the
  // final document through it.
  std::unique_ptr<OutputFile> document;
  // As the record lines left it: the sort reads it again only while it is that very file,
  // unchanged.
  FileFacts documentFacts;
  // Set when VESTIBAR.DOC held what a run that did not finish left there; it was not backed up.
  bool leftoverDocument = false;
  // Whether VESTIBAR.SIK stood then, keeping the last finished document.
  bool backupKept = false;
  // Set when the run found no log with content, of either generation: the document holds the
  // header alone.
  bool foundNoLog = false;
  // The permission bits that no file of the run gets (see Checked::withheld).
  unsigned withheld = 0;
  // What earlier runs set aside to delete and this one found to be another file since: kept, and
  // told of once the run has finished.
  std::vector<std::string> keptAside;
};

// Opens the logs of the folder (into `run.logs`), checks every file it will use, decides the log
// generation, prepares version-3 logs, backs up a non-empty previous document to VESTIBAR.SIK,
// and writes the record lines of the voice log and then the fax log, unsorted, into a new
// VESTIBAR.DOC; then the version-3 working copies go. Shows its progress on the status row. Every
// change is covered by the mark, which it begins before the first one.
ConversionResult runConversion(RunContext& run);

}  // namespace vestibar
