#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vestibar {

// The longest command line the command interpreter takes.
inline constexpr std::size_t kMaxCommandLine = 124;

// Carries out one command line in `folder`, in-process and without a shell. Two forms exist:
//   COPY <source> <destination> > NUL   a byte-exact copy; a missing source changes nothing
//   SORT < <input> > <output>           the lines of input, in order, into output
// File names are plain names in `folder`. A longer line, any other command, or a copy or sort
// that cannot be completed is a fatal failure.
void runCommand(std::string_view commandLine, const std::filesystem::path& folder);

// The files of the folder that the caller made, by name, with their identities. An input of the
// command line among them is read only while it is still that very file (another file under the
// name is a fatal failure, before a byte of it is used); each output the command makes is added.
using MadeFiles = std::map<std::string, std::string, std::less<>>;
void runCommand(std::string_view commandLine, const std::filesystem::path& folder, MadeFiles& made);

}  // namespace vestibar
