#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vestibar {

// A failure that ends the run at once. Its message is the one-line report the user sees: it names
// the file, the 1-based record where one applies, and what is wrong, for example
// "VORN.LOG, record 3: speed code 14 has no name".
// Thrown where the failure is found and caught only by the program's entry function.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's text for an errno value, such as "No space left on device".
std::string errnoText(int errorNumber);

// Throws the FatalError "<fileName>: cannot <operation>: <errno text>".
[[noreturn]] void failFileOperation(std::string_view fileName, std::string_view operation,
                                    int errorNumber);

// Throws the FatalError "<fileName>: cannot <operation>: <reason>", for a reason that is no
// errno value (a Windows error, say) in the words of the errno texts.
[[noreturn]] void failFileOperation(std::string_view fileName, std::string_view operation,
                                    std::string_view reason);

}  // namespace vestibar
