/*
 * Keeps the interface with empty steps: no thread starts, so none needs joining.
 */
#include "host/file_releaser.h"

namespace vestibar {

FileReleaser::~FileReleaser() = default;

void FileReleaser::hold(const std::filesystem::path&) noexcept {}

void FileReleaser::release() {}

}  // namespace vestibar
