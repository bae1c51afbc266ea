#pragma once

#include <string>
#include <string_view>

#include "text/program_version.h"

namespace vestibar {

inline constexpr std::string_view programName = "VESTIBAR.EXE";

// The results of scanOptions.
inline constexpr int kRunConversion = 0;
inline constexpr int kHelpRequested = 1;
inline constexpr int kVersionRequested = 2;
// --help: today's help of its own, not the DOS help text.
inline constexpr int kUsageRequested = 3;
inline constexpr int kInvalidOption = -1;
// A word that begins with "--" and is none of the program's own: answered as GNU programs do.
inline constexpr int kUnknownLongOption = 4;

// The standard flags of today's command lines. Each counts only as the whole command tail, exactly
// as written here, so that every other tail keeps the meaning it has always had.
inline constexpr std::string_view kHelpFlag = "--help";
inline constexpr std::string_view kShortHelpFlag = "-h";
inline constexpr std::string_view kVersionFlag = "--version";

// The DOS original's help text, shown below the banner for /H, /? and an invalid option. The
// tests take it from here.
inline constexpr std::string_view kHelpText[] = {
    "Syntax:      MORVELIN.[EXE] [/H|/?]",
    "",
    "             Translates binary coded VORN log files to ASCII",
    "             coded log file VESTIBAR.DOC. Processed log files:",
    "             v 2.23 : KESTAL.LOG, VORN.LOG                 ",
    "             v 3.00 : VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG  ",
    "             v 3.01 : VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG  ",
    "",
    "             Attention:",
    "             This program needs DOS commands COPY and SORT !",
};

// The banner line: the program's name and version and a short attribution.
std::string banner();

// The one line that --version shows: the program's name without its extension, and the version.
std::string versionLine();

// Decides what the command tail asks for. The whole tail --help or -h asks for today's usage and
// --version for the version; a word that begins with "--" and is none of these two is an unknown
// option, as GNU programs answer it. Otherwise leading blanks go, the tail ends at a carriage
// return or NUL, a to z become A to Z, and one blank is appended: "H " or "? " anywhere asks for
// the DOS help, so /h, /?, -H and a word such as PATH do. An empty or all-blank tail runs the
// conversion; anything else is an invalid option, since the program takes no file names or
// settings (a folder to convert, the one argument that is not a word of the tail, is taken before
// the tail is scanned).
int scanOptions(std::string_view commandTail);

// The first word of the tail that begins with "--" and is none of the program's own, for the
// answer to an unknown option; empty where there is none.
std::string_view firstLongOption(std::string_view commandTail);

}  // namespace vestibar
