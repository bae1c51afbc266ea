#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vestibar {

// vestibar-view: shows VESTIBAR.DOC documents as UTF-8 text, or exports their calls as CSV.

// Standard input, output and error of a view.
struct ViewStreams {
  std::istream& input;
  std::ostream& output;
  std::ostream& errors;
};

inline constexpr int kViewAllFit = 0;
// A paragraph did not fit the layout, a file was no document or could not be read, or the output
// could not be written.
inline constexpr int kViewTrouble = 1;
inline constexpr int kViewUsage = 2;

// The whole program. `arguments` are the words after the program's name, `version` the version it
// shows for --version. A document's paragraphs are written as they are read, each file in turn; a
// problem is reported on `streams.errors` as one line that names the file (and the paragraph,
// counted from 1 with the header), and the view goes on. Returns the exit status.
int runView(const std::vector<std::string>& arguments, const ViewStreams& streams,
            std::string_view version);

}  // namespace vestibar
