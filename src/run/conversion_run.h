#pragma once

#include <string>

#include "host/console.h"
#include "host/keyboard.h"
#include "run/file_table.h"

namespace vestibar {

// What the conversion run leaves for the document assembly.
struct ConversionResult {
  // "2.23" or "3.00": fixed before any log is read.
  std::string logVersion;
  // Set when VESTIBAR.DOC held what a run that did not finish left there; it was not backed up.
  bool leftoverDocument = false;
  // Whether VESTIBAR.SIK stood then, keeping the last finished document.
  bool backupKept = false;
};

// Checks every file it will use, decides the log generation, prepares version-3 logs, backs up a
// non-empty previous document to VESTIBAR.SIK, and writes the record lines of the voice log and
// then the fax log, unsorted, into a new VESTIBAR.DOC. Shows its progress on the status row.
ConversionResult runConversion(const FileTable& files, Console& console, Keyboard& keyboard);

}  // namespace vestibar
