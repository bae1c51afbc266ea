#include "run/conversion_run.h"

#include <cstdint>
#include <string>

#include "host/command_interpreter.h"
#include "host/fatal_error.h"
#include "host/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "run/version3_logs.h"
#include "run/progress.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kVersion3 = "3.00";
constexpr std::string_view kVersion2 = "2.23";

// The version-3 logs count when any of them has content; the empty ones are deleted on the way.
bool version3LogsHaveContent(const FileTable& files) {
  std::int64_t sum = 0;
  for (const Slot slot : {Slot::kVoiceMailLog, Slot::kFaxInLog, Slot::kFaxOutLog}) {
    const std::int64_t size = probeSize(files.path(slot));
    if (size > 0) {
      sum += size;
    } else {
      removeFile(files.path(slot));
    }
  }
  return sum != 0;
}

// A version-3 run writes its working copies under the version-2.23 names and deletes them at the
// end, so version-2.23 logs with content in the same folder would be lost: refuse instead.
void refuseMixedGenerations(const FileTable& files) {
  for (const Slot slot : {Slot::kVoiceLog, Slot::kFaxLog}) {
    if (probeSize(files.path(slot)) > 0) {
      throw FatalError(std::string(FileTable::name(slot)) +
                       ": version 2.23 logs stand beside version 3 logs; move the version 2.23 "
                       "logs KESTAL.LOG and VORN.LOG to another folder first");
    }
  }
}

// The backup name is the document's name up to and including its first "." and then "SIK".
void backUpPreviousDocument(const FileTable& files) {
  const std::string_view document = FileTable::name(Slot::kDocument);
  if (probeSize(files.path(Slot::kDocument)) == 0) return;
  const std::string_view stem = document.substr(0, document.find('.') + 1);
  runCommand("COPY " + std::string(document) + " " + std::string(stem) + "SIK > NUL",
             files.folder());
}

using LogReader = void (*)(ByteSource&, ByteSink&, LineTemplate, std::string_view);

// The busy colours are set with the voice log's message and stay for the fax log's.
void convertLog(const FileTable& files, Slot slot, LogReader reader, OutputFile& document,
                Console& console, Keyboard& keyboard) {
  const std::int64_t size = probeSize(files.path(slot));
  toStatusRow(console);
  if (slot == Slot::kVoiceLog) console.setColours(kBusyForeground, kBackground);
  if (size > 0) {
    reportProcessing(console, FileTable::name(slot));
    InputFile log(files.path(slot));
    reader(log, document, recordTemplate, FileTable::name(slot));
    log.close();
  } else {
    reportMissingLog(console, keyboard, files.path(slot));
  }
  eraseStatusRow(console);
  checkForBreak(keyboard);
}

}  // namespace

ConversionResult runConversion(const FileTable& files, Console& console, Keyboard& keyboard) {
  ConversionResult result;
  const bool version3 = version3LogsHaveContent(files);
  result.logVersion = version3 ? kVersion3 : kVersion2;
  checkForBreak(keyboard);
  if (version3) {
    refuseMixedGenerations(files);
    prepareVersion3Logs(files, console, keyboard);
  }
  backUpPreviousDocument(files);
  checkForBreak(keyboard);

  OutputFile document(files.path(Slot::kDocument));
  convertLog(files, Slot::kVoiceLog, version3 ? readLayoutB : readLayoutA, document, console,
             keyboard);
  convertLog(files, Slot::kFaxLog, readLayoutB, document, console, keyboard);
  document.close();
  return result;
}

}  // namespace vestibar
