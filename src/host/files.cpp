#include "host/files.h"

#include "host/fatal_error.h"

namespace vestibar {

InputFile::InputFile(const std::filesystem::path&) { throw FatalError("not built yet"); }
InputFile::~InputFile() = default;
std::size_t InputFile::read(char*, std::size_t) { throw FatalError("not built yet"); }
void InputFile::close() {}
OutputFile::OutputFile(const std::filesystem::path&) { throw FatalError("not built yet"); }
OutputFile::~OutputFile() = default;
void OutputFile::write(std::string_view) { throw FatalError("not built yet"); }
void OutputFile::close() {}
std::int64_t probeSize(const std::filesystem::path&) { throw FatalError("not built yet"); }
bool fileExists(const std::filesystem::path&) { throw FatalError("not built yet"); }
void removeFile(const std::filesystem::path&) { throw FatalError("not built yet"); }
std::string readWholeFile(const std::filesystem::path&) { throw FatalError("not built yet"); }

}  // namespace vestibar
