/*
 * Turns the words after the program's name into a Request and builds the help text. Parsing is one
 * pass from left to right: each word is tried as "--", then as a form option, then as the other
 * options, and what is left over is a FILE. Nothing is printed or opened here; a wrong word only
 * leaves its message in the Request, and the caller decides what to do with it. The form options
 * are matched in one helper, while the help describes them in a separate string, so a new option
 * has to be added to both.
 */
#include "view/view_request.h"

#include <utility>

#include "host/system_words.h"
#include "text/command_words.h"
#include "view/streamed_forms.h"

namespace vestibar {
namespace {

// %text and %fields are placeholders that helpText() fills in. Each has to stay in the string,
// because replace() throws std::out_of_range when find() returns npos.
constexpr std::string_view kHelp =
    "usage: vestibar-view [--csv | --docx | --html | --summary | --xlsx] [-o OUT]\n"
    "                     [FILE...]\n"
    "Shows VESTIBAR.DOC documents, written in DOS code page 437, as %text: each\n"
    "line of a paragraph on a line of its own, the byte 0xFF as a blank. It reads the\n"
    "unsorted record lines that an unfinished vestibar run leaves there too, and\n"
    "documents whose line ends became LF or that were converted to UTF-8. With -\n"
    "or no FILE it reads standard input; with no FILE on a terminal, VESTIBAR.DOC.\n"
    "Several FILEs are one archive: a call counts as often as the FILE that holds it\n"
    "most often holds it, and CSV and the spreadsheet name the document of each row.\n"
    "\n"
    "  --all      with several FILEs, every copy of a call that several of them hold\n"
    "  --csv      one CSV row per call (RFC 4180: UTF-8, CR LF), after the header\n"
    "             row %fields\n"
    "  --docx     a Word document of the calls, laid out as in VESTIBAR.DOC, into\n"
    "             the file that -o names: Word and LibreOffice open it as meant,\n"
    "             unlike the .DOC itself, whose code page, line breaks and 80\n"
    "             columns they no longer read as the DOS word processor did\n"
    "  --html     one self-contained HTML page: counts, a chart of the calls per\n"
    "             month, the summary and the table of every call\n"
    "  --summary  calls and minutes by kind and result, and the ten remote\n"
    "             stations with the most calls, as text\n"
    "  --widths   the text with every line as wide as the document has it; without\n"
    "             it the blanks at the lines' ends are left out\n"
    "  --xlsx     a spreadsheet with typed cells, into the file that -o names;\n"
    "             unlike CSV it keeps +49 30 8812345 from turning into a formula\n"
    "  -o OUT     write into OUT instead of standard output: a file is replaced\n"
    "             whole once all is written, a device or a named pipe written as\n"
    "             it stands; a symbolic link, a folder or a file read is refused\n"
    "  --utf8     write the text, the summary and the help in UTF-8 even where\n"
    "             the system writes them otherwise for a pipe or a file\n"
    "  -h, --help show this help and exit (/? and /h ask for it too)\n"
    "  --version  show the version and exit\n"
    "\n"
    "A paragraph that does not fit the document layout is reported on standard\n"
    "error with its file and paragraph number, and its text is still written.\n"
    "Exit status: 0 when every paragraph fit; 1 when one did not, a file was no\n"
    "finished document or could not be read, or the output could not be written;\n"
    "2 for a bad option; 141 when the reader of the output went before its end.\n";

// Form::kText has no option of its own: nullopt means "not a form option", and the text form
// remains the Request's default.
std::optional<Form> formOf(std::string_view option) {
  if (option == "--csv") return Form::kCsv;
  if (option == "--docx") return Form::kDocx;
  if (option == "--html") return Form::kHtml;
  if (option == "--summary") return Form::kSummary;
  if (option == "--xlsx") return Form::kXlsx;
  return std::nullopt;
}

}  // namespace

std::string helpText() {
  std::string help(kHelp);
  // The 5 is the length of "%text", as the 7 below is that of "%fields"; a renamed placeholder
  // needs its count changed too.
  help.replace(help.find("%text"), 5, systemWords().viewText);
  help.replace(help.find("%fields"), 7, csvFieldNames(false));
  return help;
}

Request readArguments(const std::vector<std::string>& arguments) {
  Request request;
  // Keeps the first complaint and drops later ones. Parsing goes on after it, so a --help or
  // --version further along is still recorded beside the error.
  const auto wrong = [&](std::string message, bool usageLines = true) {
    if (!request.usageError.empty()) return;
    request.usageError = std::move(message);
    request.usageLines = usageLines;
  };
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options && argument == "--") {
      options = false;
    } else if (const auto form = options ? formOf(argument) : std::nullopt) {
      // The same form twice is accepted; two different ones are not: "--csv --html" gives "--csv
      // and --html exclude each other".
      if (!request.formOption.empty() && request.formOption != argument) {
        wrong(request.formOption + " and " + argument + " exclude each other");
      }
      request.form = *form;
      request.formOption = argument;
    } else if (options && argument == "--widths") {
      request.widths = true;
    } else if (options && argument == "--all") {
      request.allCopies = true;
    } else if (options && argument == "-o") {
      // An empty name counts as a missing one.
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        wrong("-o needs the name of the file to write");
      } else {
        // Takes the next word whatever it looks like, so "-o --csv" names a file "--csv", and
        // steps past it so that it is not read again. A later -o replaces an earlier one.
        request.output = arguments[++i];
      }
    } else if (options && asksForHelp(argument)) {
      request.help = true;
    } else if (options && argument == "--utf8") {
      request.utf8 = true;
    } else if (options && argument == "--version") {
      request.version = true;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      // The length test above lets a lone "-" through to the files. This branch has to follow the
      // known options, which start with a dash as well.
      wrong(unknownOptionReport(kViewProgramName, argument), false);
    } else {
      // After "--" every word lands here, even "--csv" or a second "--".
      request.files.push_back(argument);
    }
  }
  return request;
}

}  // namespace vestibar
