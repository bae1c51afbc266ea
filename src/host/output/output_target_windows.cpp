#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>

#include "host/fatal_error.h"
#include "host/files/change_hook.h"
#include "host/files/system_file.h"
#include "host/files/system_handle_windows.h"
#include "host/files/utf8_path.h"
#include "host/output/output_target_system.h"
#include "host/system_error_windows.h"

// What output_target.cpp asks of the system, on Windows.

namespace vestibar {
namespace {

// The largest piece one WriteFile call takes.
constexpr std::size_t kLargestPiece = 1u << 30;

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// A name of the pipe file system, \\.\pipe\NAME. Such a pipe is known by its name alone: opening
// it to look at it would take the place of its writer.
bool isPipeName(const std::filesystem::path& path) {
  std::wstring prefix = path.native().substr(0, 9);
  for (wchar_t& c : prefix) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  return prefix == L"\\\\.\\pipe\\";
}

// One of the names that Windows keeps for its devices in every folder (CON, NUL, COM1 and so on,
// with or without an extension). A console cannot be opened only to be looked at, so such a name
// is known by the name alone.
bool isDeviceName(const std::filesystem::path& path) {
  std::wstring stem = path.filename().native();
  stem = stem.substr(0, stem.find(L'.'));
  for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
      stem == L"CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

// The identity of a file on a disk; none for what has none (a device, a pipe).
FileIdentity identityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    return {};
  }
  return identityOf(info);
}

unsigned permissionsOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return 0666;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

}  // namespace

void TargetFile::writeAll(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    DWORD count = 0;
    const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
    if (!WriteFile(handleOf(handle_), data, piece, &count, nullptr)) {
      failWindows(name_, "write", GetLastError());
    }
    if (count == 0) failWindows(name_, "write", ERROR_DISK_FULL);
    data += count;
    size -= count;
  }
}

void TargetFile::syncToDisk() {
  beforeChange(Change::kSync, utf8Path(name_));
  flushThrough(handle_, name_);
}

FileKind TargetFile::kind() const { return kindOfHandle(handleOf(handle_)); }

void TargetFile::close() {
  if (!handle_.close()) failWindows(name_, "close", GetLastError());
}

TargetFacts examineTarget(const std::filesystem::path& path, const std::string& name) {
  if (isPipeName(path)) return TargetFacts{FileKind::kNamedPipe, {}, 0666, -1, -1};
  if (isDeviceName(path)) return TargetFacts{FileKind::kCharacterDevice, {}, 0666, -1, -1};
  const SystemHandle handle = openToExamine(path.c_str(), false);
  if (!handle.isOpen()) {
    const DWORD code = GetLastError();
    if (isMissing(code)) return {};
    failWindows(name, "examine", code, path.c_str());
  }
  TargetFacts facts;
  facts.kind = kindOfHandle(handleOf(handle));
  facts.identity = identityOfHandle(handleOf(handle));
  facts.permissions = permissionsOfHandle(handleOf(handle));
  return facts;
}

FileIdentity identityOfFileToRead(const std::filesystem::path& path) {
  if (isPipeName(path)) return {};
  const SystemHandle handle = openToExamine(path.c_str(), true);
  return handle.isOpen() ? identityOfHandle(handleOf(handle)) : FileIdentity();
}

FileIdentity identityOfStandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return {};
  return identityOfHandle(input);
}

// CREATE_NEW never opens what stands under the name, a link least of all. A read-only file is
// made read-only at once: the handle that made it may write all the same.
std::optional<TargetFile> createScratchFile(const std::filesystem::path& path,
                                            const std::string& name, const TargetFacts& old) {
  const bool readOnly = old.kind == FileKind::kRegular && (old.permissions & 0200) == 0;
  SystemHandle handle = systemHandleOf(
      CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                  readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.isOpen()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return std::nullopt;
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) {
      const std::filesystem::path folder = path.parent_path();
      failFileOperation(shownFolder(folder.empty() ? "." : folder), "write in this folder",
                        windowsErrorText(code) + std::string(kUnwritableFolderHint));
    }
    failWindows(name, "create", code);
  }
  return TargetFile(std::move(handle), name);
}

TargetFile openAsItStands(const std::filesystem::path& path, const std::string& name) {
  SystemHandle handle =
      systemHandleOf(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isOpen()) failWindows(name, "open for writing", GetLastError(), path.c_str());
  return TargetFile(std::move(handle), name);
}

// The name is replaced in one step, a read-only file under it too, as POSIX replaces it. Windows
// denies the access to a file that another program holds open, as Excel holds a workbook: that
// is said in words of its own.
void putInPlace(const std::filesystem::path& scratch, const std::filesystem::path& path,
                const std::string& name) {
  const DWORD code = renameReplacing(scratch.c_str(), path.c_str());
  if (code == 0) return;
  if ((isHeldElsewhere(code) || code == ERROR_ACCESS_DENIED) && isHeld(path.c_str())) {
    failHeldElsewhere(name);
  }
  failWindows(name, "replace", code, path.c_str());
}

void removeScratchFile(const std::filesystem::path& scratch) noexcept {
  deleteName(scratch.c_str());
}

}  // namespace vestibar
