#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vestibar {

// A file that another program holds open without sharing it, as Word holds a document and Excel
// a workbook, is a cause that only Windows has of a file that cannot be read or replaced. Where
// such a program holds the file under `path`, the words that say so, naming the file as `name`,
// and what to do: "calls.xlsx is open in another program (Excel?); close it there and run again";
// empty where none holds it, and always on POSIX systems.
std::string heldFileReport(const std::filesystem::path& path, std::string_view name);

}  // namespace vestibar
