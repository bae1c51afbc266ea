#include "view/request_checks.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/files/utf8_path.h"
#include "view/word_document.h"

namespace vestibar {
namespace {

// Why -o cannot write into what stands under its name, and what to do; empty where it can.
std::string targetRefusal(const OutputTarget& target) {
  const std::string& name = target.name();
  switch (target.kind()) {
    case FileKind::kAbsent:
    case FileKind::kRegular:
    case FileKind::kCharacterDevice:
    case FileKind::kNamedPipe:
      return {};
    case FileKind::kSymbolicLink:
      return name + ": is a symbolic link; -o follows no link, so name the file it leads to";
    case FileKind::kFolder:
      return name + ": is a folder; -o must name a file";
    case FileKind::kBlockDevice:
      return name + ": is a block device; -o writes no disk, so name a file";
    case FileKind::kSocket:
      return name + ": is a socket; -o writes no socket, so name a file";
    case FileKind::kOther:
      break;
  }
  return name + ": is no file, device or named pipe; -o must name one of these";
}

// Whether the target is a file that the view reads. A device may be both, as a terminal is.
bool readsTarget(const Request& request, const OutputTarget& target) {
  if (target.kind() == FileKind::kCharacterDevice) return false;
  for (const std::string& file : request.files) {
    if (file == "-" ? target.isStandardInput() : target.isFileOf(utf8Path(file))) return true;
  }
  return false;
}

}  // namespace

CreationTime creationTime() {
  CreationTime time;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the view has one thread, and nothing sets variables.
  const char* const fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (fixed != nullptr && *fixed != '\0') {
    if (const std::optional<std::int64_t> seconds = sourceDateEpoch(fixed)) {
      time.seconds = *seconds;
    } else {
      time.refusal = "SOURCE_DATE_EPOCH is \"" + std::string(fixed) +
                     "\", which is no time: it must be the seconds since 1970-01-01 00:00 UTC, "
                     "in digits, up to the year 9999";
    }
    return time;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  time.seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return time;
}

// Why the command line cannot be carried out as it stands, before anything is read; empty when
// it can.
std::string requestRefusal(const Request& request, WorkbookWriter workbooks,
                           const OutputTarget* target) {
  if (request.widths && request.form != Form::kText) {
    return "--widths belongs to the text form, not to " + request.formOption;
  }
  if (request.form == Form::kXlsx && workbooks == nullptr) {
    return "--xlsx is not in this build of vestibar-view, which is made without libxlsxwriter; "
           "--csv gives the calls as CSV";
  }
  if (request.form == Form::kXlsx && !request.output) {
    return "--xlsx writes a spreadsheet file: name it with -o OUT";
  }
  if (request.form == Form::kDocx && !request.output) {
    return "--docx writes a Word document file: name it with -o OUT";
  }
  if (target == nullptr) return {};
  if (std::string refused = targetRefusal(*target); !refused.empty()) return refused;
  // The same file under any name, a hard link's or a symbolic link's, or on standard input:
  // writing it would replace it.
  if (readsTarget(request, *target)) {
    return target->name() + ": is a file to read; -o must name another file";
  }
  return {};
}

}  // namespace vestibar
