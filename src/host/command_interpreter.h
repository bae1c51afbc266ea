#pragma once

#include <filesystem>
#include <string_view>

#include "host/streams.h"

namespace vestibar {

// The longest command line the command interpreter takes.
inline constexpr std::size_t kMaxCommandLine = 124;

// Carries out one command line in `folder`, in-process and without a shell. Two forms exist:
//   COPY <source> <destination> > NUL   a byte-exact copy; a missing source changes nothing
//   SORT < <input> > <output>           the lines of input, in order, into output
// File names are plain names in `folder`. A longer line, any other command, or a copy or sort
// that cannot be completed is a fatal failure.
void runCommand(std::string_view commandLine, const std::filesystem::path& folder);

// The sort of SORT: the lines of `text` (each ended by a carriage return, which takes a line feed
// directly after it along; a last line may lack its end) in ascending unsigned byte order, a line
// that is the beginning of another first and equal lines in their input order, each followed by
// CR LF, written to `sink`. A text of 4 GiB or more is a fatal failure.
void sortLines(std::string_view text, ByteSink& sink);

}  // namespace vestibar
