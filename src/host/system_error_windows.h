#pragma once

// The one place where a Windows error code becomes the program's words, and the failures built
// on it, through which every Windows file of the host layer reports. What those files share about
// handles and names is in system_handle_windows.h.

#include <windows.h>

#include <string>
#include <string_view>

namespace vestibar {

// The text of a Windows error code in the words the POSIX build reports for the same trouble
// ("No such file or directory", "No space left on device"), so that a report reads the same on
// both systems; "Windows error N" for a code that has no such words.
std::string windowsErrorText(DWORD code);

// Throws the FatalError "<name>: cannot <operation>: <text of the code>". A folder that cannot be
// opened as a file (ERROR_ACCESS_DENIED) is reported as "Is a directory", as POSIX systems do. A
// file that another program holds open is reported as failHeldElsewhere does.
[[noreturn]] void failWindows(std::string_view name, std::string_view operation, DWORD code,
                              const wchar_t* path = nullptr);

// Whether the code says that another program holds the file open without sharing it (a sharing
// or lock violation), as Word holds a document: a cause that only Windows has.
bool isHeldElsewhere(DWORD code);

// The words that say so, and what to do, naming the program that holds such a file most often:
// "VESTIBAR.DOC is open in another program (Word?); close it there and run again", Word for a
// .doc or .docx, Excel for an .xlsx or .csv, in any letter case.
std::string heldElsewhereText(std::string_view name);

// Throws the FatalError of heldElsewhereText.
[[noreturn]] void failHeldElsewhere(std::string_view name);

}  // namespace vestibar
