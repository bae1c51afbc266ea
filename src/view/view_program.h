#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams/standard_text.h"
#include "view/workbook.h"

namespace vestibar {

// vestibar-view: shows VESTIBAR.DOC documents as text, exports their calls as CSV or as a
// spreadsheet, and shows them as an HTML page or a summary.

// Standard input, output and error of a view. `text` is standard output for what a person reads
// (the text, the summary, the help), where the system writes that otherwise than the bytes of the
// other forms (in the console's code page on Windows); null where it is `output` itself.
struct ViewStreams {
  std::istream& input;
  std::ostream& output;
  std::ostream& errors;
  std::ostream* text = nullptr;
  // Standard output for what a person reads in UTF-8 (--utf8), where the system writes that
  // otherwise than `output` (with CR LF on Windows); null where it is `output` itself.
  std::ostream* utf8Text = nullptr;
  // How what a person reads goes into the file of -o: as the system writes it into a file (">"),
  // in its code page and with its line ends; --utf8 keeps the UTF-8.
  FileTextForm fileText = {};
  // Whether standard output is a terminal (on Windows a console): the view then ends with one
  // line that repeats what its reports said, which the calls may have scrolled away.
  bool terminalOutput = false;
};

inline constexpr int kViewAllFit = 0;
// A paragraph did not fit the layout, a file was no finished document or could not be read, the
// output could not be written, or the view ran out of memory.
inline constexpr int kViewTrouble = 1;
// A bad option, or a form this build does not have; nothing is read.
inline constexpr int kViewUsage = 2;
// The reader of standard output went before all was written (| head): the view ends quietly, with
// the status a shell gives a program that SIGPIPE ended, 128 + 13.
inline constexpr int kViewReaderGone = 141;

// The whole program. `arguments` are the words after the program's name, `version` the version it
// shows for --version, `workbooks` the build's writer of --xlsx (null where it has none). The text
// and CSV forms are written as the paragraphs are read, each file in turn; the page, the summary
// and the spreadsheet once every file is read. A problem is reported on `streams.errors` as one
// line that names the file (and the paragraph, counted from 1 with the header), and the view goes
// on. With no FILE it reads `streams.input`; where that is a terminal, VESTIBAR.DOC of the
// current folder instead, and says so, or shows its usage where there is none. What stands under
// the name of -o is looked at before anything is read: it must not be a file that the view reads,
// and "-" reads the file of the process's own standard input, whatever `streams.input` is.
// Whatever else ends the view early (memory that runs out, say) is one line on `streams.errors`
// and kViewTrouble. Every report shows the control characters of a name as escapes. Returns the
// exit status.
int runView(const std::vector<std::string>& arguments, const ViewStreams& streams,
            std::string_view version, WorkbookWriter workbooks = nullptr);

// What vestibar-view shows in a window of its own, which Explorer opens for a double-click and for
// documents dropped onto the program: the documents named, as text (page by page, as the caller
// pages `streams`), or where none is named, the VESTIBAR.DOC of the current folder (Explorer's is
// the program's own); without one, a few lines that say what to do, and kViewUsage. Returns the
// exit status.
int runViewInOwnWindow(const std::vector<std::string>& arguments, const ViewStreams& streams,
                       std::string_view version, WorkbookWriter workbooks = nullptr);

}  // namespace vestibar
