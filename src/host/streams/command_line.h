#pragma once

#include <string>
#include <vector>

namespace vestibar {

// The words of the command line after the program's name, in UTF-8. POSIX systems give them as
// they are. Windows gives a program's arguments in the ANSI code page, which holds few of the
// characters a name may have: there they are read from the command line as Windows keeps it, in
// UTF-16.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace vestibar
