#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestibar {

// The command line of vestibar-view: what it asks for, its usage lines and its help.

inline constexpr std::string_view kViewProgramName = "vestibar-view";

// The usage lines, which follow the report of a command line that asks for nothing the view does.
inline constexpr std::string_view kViewUsageLines =
    "usage: vestibar-view [--csv | --docx | --html | --summary | --xlsx] [-o OUT]\n"
    "                     [FILE...]\n";

// The help in the words of this system, the CSV form's fields named as call_fields.h has them.
std::string helpText();

// What the view makes of the documents: the text, or the form that its option names.
enum class Form { kText, kCsv, kDocx, kHtml, kSummary, kXlsx };

// What the command line asks for.
struct Request {
  Form form = Form::kText;
  std::string formOption;
  bool widths = false;  // the text with the document's own line widths, blanks kept
  bool help = false;
  bool version = false;
  bool utf8 = false;       // the text for a person in UTF-8 whatever the system writes otherwise
  bool allCopies = false;  // every copy of a call that several documents hold
  std::string usageError;  // what is wrong with the command line, when something is
  bool usageLines = true;  // whether the usage lines follow the report of what is wrong
  std::optional<std::string> output;
  std::vector<std::string> files;
};

// The request of the words after the program's name. Options come before "--"; "-" alone is
// standard input. No FILE leaves `files` empty; a wrong word is said in `usageError`.
Request readArguments(const std::vector<std::string>& arguments);

}  // namespace vestibar
