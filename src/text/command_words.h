#pragma once

#include <string>
#include <string_view>

namespace vestibar {

// Whether a word of vestibar-view's or vestibar-sample-logs's command line asks for the help:
// --help, -h, and /? or /h (/H) as Windows and DOS programs are asked, the converter's /? among
// them.
bool asksForHelp(std::string_view word);

// The report of an option that the program does not know, in the words of GNU programs, without
// the usage lines: "unknown option '--hlep'; see vestibar-view --help".
std::string unknownOptionReport(std::string_view program, std::string_view option);

}  // namespace vestibar
